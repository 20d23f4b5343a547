#pragma once

// The main window over a session of its own, as the program starts it: the session is loaded
// before the window is built and outlives it, whose destructor saves the last state through it.

#include "core/session/session.h"
#include "gui/app/unitmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QTest>

namespace tessara::test {

// Uses a menu item or a button as the operator does, also one the role leaves disabled: a test
// reaches a window whatever the role (the rule itself is tested on the control). False when
// there is no such control.
inline bool use(QObject* control)
{
    if (auto* action = qobject_cast<QAction*>(control)) {
        const bool enabled = action->isEnabled();
        action->setEnabled(true);
        action->trigger();
        action->setEnabled(enabled);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        const bool enabled = button->isEnabled();
        button->setEnabled(true);
        button->click();
        button->setEnabled(enabled);
        return true;
    }
    return false;
}

// Opens a window by the main window's control of that name, and returns it, found by its type
// and, when given, its name: the main window builds a window the first time it is opened.
// Null when there is no such control or it opens no such window.
template <typename Window = QDialog>
Window* openWindow(QWidget& main, const char* control, const char* window = nullptr)
{
    if (!use(main.findChild<QObject*>(QString::fromLatin1(control))))
        return nullptr;
    return main.findChild<Window*>(window ? QString::fromLatin1(window) : QString());
}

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
