/*
 * Runs the two wall pollings on a timer each and keeps them from running together. A start first
 * asks for the other polling, then for the ticked entries, and only then fills the optional poll
 * list; that list being set is what counts as running, and the stop clears it. A timer round takes
 * the next entry from the list, submits a plan for it and hands the ticket back to the timer.
 * Session flags and change signals go with a real change only, so repeated starts and stops
 * announce nothing.
 */
#include "core/app/polling.h"

#include "core/scenes/livescene.h"

#include <utility>

namespace tessara::app {

namespace {
// What a timer holds until its polling starts and sets the interval.
constexpr std::chrono::milliseconds kIntervalBeforePolling{10000};
} // namespace

QString refusalReason(PollKind kind, PollRefusal refusal)
{
    const bool scenes = kind == PollKind::Scenes;
    switch (refusal) {
    case PollRefusal::None:
        return {};
    case PollRefusal::OtherPollingRuns:
        return scenes ? QStringLiteral("scene roll polling was not switched on: matrix roll polling is running; stop "
                                       "matrix roll polling first")
                      : QStringLiteral("matrix roll polling was not switched on: scene roll polling is running; stop "
                                       "scene roll polling first");
    case PollRefusal::NothingTicked:
        return scenes ? QStringLiteral("no scene is ticked in the scene polling list")
                      : QStringLiteral("no roll group is ticked for matrix roll polling");
    }
    return {};
}

Polling::Polling(session::Session& session, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_sceneTimer(new session::PollingTimer(session.runner(), QStringLiteral("TimerSense"), this))
    , m_rollTimer(new session::PollingTimer(session.runner(), QStringLiteral("TimerMatrixRoll"), this))
    , m_groups(matrix::loadRollGroups(session.settings()))
{
    m_sceneTimer->timer().setInterval(kIntervalBeforePolling);
    m_rollTimer->timer().setInterval(kIntervalBeforePolling);
}

PollRefusal Polling::startScenes(const scenes::SceneTicks& ticks, const QString& intervalText)
{
    if (rollRunning())
        return PollRefusal::OtherPollingRuns;
    std::optional<scenes::ScenePoll> poll = scenes::ScenePoll::ofTicks(ticks);
    if (!poll)
        return PollRefusal::NothingTicked;
    // The ticks are looked at before this, so a second start with nothing ticked answers
    // NothingTicked although the first one's polling goes on.
    if (scenesRunning())
        return PollRefusal::None; // the list in force stays until polling is switched off
    m_scenePoll = std::move(poll);
    m_sceneSeconds = scenes::pollSeconds(intervalText);
    m_sceneInterval = scenes::pollInterval(intervalText);
    // The flag is set before the signal goes out, so a slot that asks the session on
    // scenePollingChanged already reads the new state.
    m_session.setScenePollingRunning(true);
    m_sceneTimer->start(m_sceneInterval, [this] { return sceneRound(); });
    Q_EMIT scenePollingChanged(true);
    return PollRefusal::None;
}

PollRefusal Polling::startStoredScenes()
{
    const scenes::PresetSettings stored = scenes::readPresetSettings(m_session.settings());
    return startScenes(stored.ticked, stored.intervalText);
}

void Polling::stopScenes()
{
    m_sceneTimer->stop();
    // The timer is stopped either way, but a stop without a running list ends here and emits no
    // signal.
    if (!std::exchange(m_scenePoll, std::nullopt))
        return;
    m_session.setScenePollingRunning(false);
    Q_EMIT scenePollingChanged(false);
}

std::vector<int> Polling::polledScenes() const
{
    return m_scenePoll ? m_scenePoll->scenes() : std::vector<int>();
}

quint64 Polling::sceneRound()
{
    // The list is read without a check: a round may run only between startScenes() and
    // stopScenes(), which stops the timer before it clears the list.
    const int v = m_scenePoll->next();
    Q_EMIT sceneRecalled(v);
    return m_session.submit(scenes::recallLiveScene(m_session, v, scenes::DelayIndex::Keep),
        session::Cause(QStringLiteral("场景轮询：场景 %1 调入"), QStringLiteral("Scene polling: scene %1 recall"))
            .arg(v + 1));
}

PollRefusal Polling::startRoll(const QString& intervalText)
{
    if (scenesRunning())
        return PollRefusal::OtherPollingRuns;
    std::optional<matrix::RollPoll> poll = matrix::RollPoll::ofGroups(m_groups);
    if (!poll)
        return PollRefusal::NothingTicked;
    if (rollRunning())
        return PollRefusal::None;
    m_rollPoll = std::move(poll);
    m_rollSeconds = matrix::rollSeconds(intervalText);
    m_rollInterval = matrix::rollInterval(intervalText);
    m_session.setRollPollingRunning(true);
    m_rollTimer->start(m_rollInterval, [this] { return TimerMatrixRollTimer(); });
    Q_EMIT rollPollingChanged(true);
    return PollRefusal::None;
}

PollRefusal Polling::startStoredRoll()
{
    return startRoll(matrix::storedRollInterval(m_session.settings()));
}

void Polling::stopRoll()
{
    m_rollTimer->stop();
    // The exchange forgets the ticket along with cancelling it, so a second stop passes 0 instead
    // of cancelling an old round again.
    m_session.runner().cancel(std::exchange(m_lastRollTicket, 0));
    if (!std::exchange(m_rollPoll, std::nullopt))
        return;
    m_session.setRollPollingRunning(false);
    Q_EMIT rollPollingChanged(false);
}

std::vector<int> Polling::polledGroups() const
{
    return m_rollPoll ? m_rollPoll->groups() : std::vector<int>();
}

quint64 Polling::TimerMatrixRollTimer()
{
    const int g = m_rollPoll->next();
    link::PlanBuilder plan = m_session.newPlan();
    const files::WallScene& wall = m_session.wall();
    // The group's contents and the wall's size are read anew in each round, so an edit made while
    // polling runs shows from the group's next turn; a wall of 3 rows and 4 columns passes 12
    // panels.
    matrix::planRollRound(
        m_groups[static_cast<std::size_t>(g)], m_session.matrixContext(), wall.rows * wall.columns, plan);
    m_lastRollTicket = m_session.submit(plan.take(),
        session::Cause(QStringLiteral("矩阵轮询第 %1 组"), QStringLiteral("Roll polling group %1")).arg(g + 1));
    return m_lastRollTicket;
}

void Polling::stop()
{
    stopScenes();
    stopRoll();
}

std::chrono::milliseconds Polling::roundInterval(PollKind kind) const
{
    return kind == PollKind::Scenes ? m_sceneInterval : m_rollInterval;
}

} // namespace tessara::app
