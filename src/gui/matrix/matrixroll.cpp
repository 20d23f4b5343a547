/*
 * Runs the roll groups over the wall on a timer. startPolling keeps the poll and starts the timer;
 * each tick takes the next group from the poll, submits it as one plan and hands the ticket back
 * to the timer. stopPolling uses the last ticket to cancel what is still waiting.
 */
#include "gui/matrix/matrixroll.h"

#include "gui/matrix/rolltexts.h"

namespace tessara::gui {

namespace {
// What the timer holds until polling starts and sets the roll window's interval.
constexpr std::chrono::milliseconds kIntervalBeforePolling{10000};
} // namespace

MatrixRoll::MatrixRoll(session::Session& session, QObject& parent)
    : QObject(&parent)
    , m_session(session)
    , m_groups(matrix::loadRollGroups(session.settings()))
    , m_polling(new session::PollingTimer(session.runner(), QStringLiteral("TimerMatrixRoll"), &parent))
{
    m_polling->timer().setInterval(kIntervalBeforePolling);
}

void MatrixRoll::startPolling(matrix::RollPoll poll, std::chrono::milliseconds interval)
{
    // Set before the timer starts, since the tick dereferences it unchecked.
    m_poll = std::move(poll);
    m_session.setRollPollingRunning(true);
    m_polling->start(interval, [this] { return TimerMatrixRollTimer(); });
    Q_EMIT pollingChanged(true);
}

void MatrixRoll::stopPolling()
{
    // Read before the reset, so that a stop without a running poll emits no pollingChanged.
    const bool wasRunning = m_poll.has_value();
    m_polling->stop();
    m_poll.reset();
    m_session.setRollPollingRunning(false);
    m_session.runner().cancel(m_lastTicket);
    m_lastTicket = 0;
    if (wasRunning)
        Q_EMIT pollingChanged(false);
}

quint64 MatrixRoll::TimerMatrixRollTimer()
{
    const int g = m_poll->next();
    link::PlanBuilder plan = m_session.newPlan();
    const files::WallScene& wall = m_session.wall();
    matrix::planRollRound(
        m_groups[static_cast<std::size_t>(g)], m_session.matrixContext(), wall.rows * wall.columns, plan);
    m_lastTicket = m_session.submit(plan.take(), rolltexts::kCauseGroup.both().arg(g + 1));
    return m_lastTicket;
}

} // namespace tessara::gui
