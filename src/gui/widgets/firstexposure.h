#pragma once

// Tells once that the program is up: its first window (the main window, or a message that
// start-up shows before it) is on the screen and the event loop runs. Whoever drives the
// program waits for this instead of guessing how long a start takes.

#include <QObject>

namespace tessara::gui {

class FirstExposure : public QObject {
    Q_OBJECT
public:
    // Watches every window of the application from now on.
    explicit FirstExposure(QObject* parent = nullptr);

Q_SIGNALS:
    void ready();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_seen = false;
};

} // namespace tessara::gui
