#pragma once

// The timer of a polling feature (scene roll polling, matrix roll polling). Each tick runs one
// round, whose plans the round submits to the runner. The next round is counted from the end
// of the previous round's plans: while they are on the wire the timer waits with a long
// interval, and when the runner reports the round's last plan finished the count-down starts
// anew with the configured interval. A tick that comes while a round still runs is skipped.

#include "core/link/planrunner.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace tessara::session {

class PollingTimer : public QObject {
    Q_OBJECT
public:
    // A round returns the ticket of the last plan it submitted, or 0 when it submitted none.
    using Round = std::function<quint64()>;

    // The long interval a round runs under: long enough that no tick comes while it runs.
    static constexpr std::chrono::milliseconds kWhileRunning{100000};

    PollingTimer(link::PlanRunner& runner, const QString& objectName, QObject* parent = nullptr);

    void start(std::chrono::milliseconds interval, Round round);
    void stop();
    [[nodiscard]] bool isActive() const { return m_timer.isActive(); }
    [[nodiscard]] bool roundRunning() const { return m_roundTicket != 0; }
    // The timer itself, so that a test can shorten the interval of a running poll.
    [[nodiscard]] QTimer& timer() { return m_timer; }

private:
    void tick();
    void planFinished(quint64 ticket);
    void restartCountDown();

    QTimer m_timer;
    Round m_round;
    std::chrono::milliseconds m_interval{};
    quint64 m_roundTicket = 0;
};

} // namespace tessara::session
