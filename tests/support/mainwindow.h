#pragma once

// The main window over a session of its own, as the program starts it: the session is loaded
// before the window is built and outlives it, whose destructor saves the last state through it.

#include "core/session/session.h"
#include "gui/app/unitmain.h"

namespace tessara::test {

struct MainWindow {
    explicit MainWindow(const QString& dataDir)
        : session(dataDir)
        , window(loaded(session))
    {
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
