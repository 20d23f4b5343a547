#pragma once

// Turns SIGTERM and SIGINT into an orderly close: the signal handler only writes a byte to a
// socket pair (all a handler may safely do); the event loop reads it and emits requested(),
// on which the program closes its main window exactly as the operator would.

#include <QObject>

class QSocketNotifier;

namespace tessara::gui {

class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;

Q_SIGNALS:
    void requested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tessara::gui
