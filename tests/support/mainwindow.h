#pragma once

// The main window over a session of its own, as the program starts it: the session outlives
// the window, whose destructor saves the last state through it.

#include "core/session/session.h"
#include "gui/app/unitmain.h"

namespace tessara::test {

struct MainWindow {
    explicit MainWindow(const QString& dataDir)
        : session(dataDir)
        , window(session)
    {
    }
    session::Session session;
    gui::TFormMain window;
};

} // namespace tessara::test
