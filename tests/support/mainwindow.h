#pragma once

// The main window over a session of its own, as the program starts it: the session is loaded
// before the window is built and outlives it, whose destructor saves the last state through it.

#include "core/session/session.h"
#include "gui/app/unitmain.h"

#include <QTest>

namespace tessara::test {

struct MainWindow {
    explicit MainWindow(const QString& dataDir)
        : session(dataDir)
        , window(loaded(session))
    {
        waitForPorts(); // the auto-open
    }
    // Until every opening begun (at start or by a click) has ended; ports open off the
    // window's thread.
    bool waitForPorts()
    {
        return QTest::qWaitFor(
            [this] {
                for (int role = 0; role < link::kPortRoleCount; ++role) {
                    if (session.isOpening(static_cast<link::PortRole>(role)))
                        return false;
                }
                return true;
            },
            10000);
    }
    static session::Session& loaded(session::Session& fresh)
    {
        fresh.load();
        return fresh;
    }
    session::Session session;
    gui::TFormMain window;
};

} // namespace tessara::test
