#pragma once

// Scene roll polling and matrix roll polling of the running program, with or without windows.
// Scene polling recalls the ticked scenes in turn; roll polling switches the ticked roll groups
// onto the wall in turn through the AV switcher. Each runs on its own polling timer
// ("TimerSense", "TimerMatrixRoll"), whose next round is counted from the end of the previous
// round's plan. The two exclude each other: one does not start while the other runs. The
// session's flags follow them, so that the windows that must not change the wall while roll
// polling runs can ask it.
//
//     app::Polling polling(session); // the roll groups as the settings file holds them
//     if (polling.startStoredScenes() != app::PollRefusal::None) ...  // as a request does
//     polling.stop();                                                 // both

#include "core/matrix/rollgroups.h"
#include "core/scenes/scenepolling.h"
#include "core/session/pollingtimer.h"
#include "core/session/session.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace tessara::app {

enum class PollKind {
    Scenes,
    Roll,
};

// Why a polling did not start.
enum class PollRefusal {
    None,
    OtherPollingRuns,
    NothingTicked,
};

// The refusal in words, for an answer to another program; the windows have their own texts.
QString refusalReason(PollKind kind, PollRefusal refusal);

class Polling : public QObject {
    Q_OBJECT
public:
    // parent: the owner of the two polling timers (the main window finds them by name).
    explicit Polling(session::Session& session, QObject* parent = nullptr);

    // Scene polling of the ticked scenes, one interval (the box's seconds plus 2) apart; the
    // first recall comes one interval after the start.
    PollRefusal startScenes(const scenes::SceneTicks& ticks, const QString& intervalText);
    // With the polling list and interval as the settings file holds them.
    PollRefusal startStoredScenes();
    void stopScenes();
    [[nodiscard]] bool scenesRunning() const { return m_scenePoll.has_value(); }
    // The scenes (0 ... 15) the running scene polling recalls, in order; empty while it is off.
    [[nodiscard]] std::vector<int> polledScenes() const;
    // The interval box's seconds of the running scene polling.
    [[nodiscard]] int sceneSeconds() const { return m_sceneSeconds; }

    // The 25 roll groups, read from the settings file at construction; the roll window edits
    // them, and its Save stores them.
    [[nodiscard]] matrix::RollGroups& rollGroups() { return m_groups; }
    [[nodiscard]] const matrix::RollGroups& rollGroups() const { return m_groups; }
    // Roll polling of the ticked groups; the first group goes out one interval later.
    PollRefusal startRoll(const QString& intervalText);
    // With the interval as the settings file holds it.
    PollRefusal startStoredRoll();
    // At once: what the running round has not sent yet is dropped.
    void stopRoll();
    [[nodiscard]] bool rollRunning() const { return m_rollPoll.has_value(); }
    [[nodiscard]] std::vector<int> polledGroups() const;
    [[nodiscard]] int rollSeconds() const { return m_rollSeconds; }

    // Both.
    void stop();
    // The time from the end of one round to the next, as the last start of that kind set it.
    [[nodiscard]] std::chrono::milliseconds roundInterval(PollKind kind) const;

Q_SIGNALS:
    void scenePollingChanged(bool running);
    void rollPollingChanged(bool running);
    // A round of scene polling recalled scene v + 1 (v = 0 ... 15).
    void sceneRecalled(int v);

private:
    quint64 sceneRound();
    quint64 TimerMatrixRollTimer(); // named as in the behaviour tables

    session::Session& m_session;
    session::PollingTimer* m_sceneTimer;
    session::PollingTimer* m_rollTimer;
    std::optional<scenes::ScenePoll> m_scenePoll;
    int m_sceneSeconds = 0;
    std::chrono::milliseconds m_sceneInterval{};
    matrix::RollGroups m_groups;
    std::optional<matrix::RollPoll> m_rollPoll;
    int m_rollSeconds = 0;
    std::chrono::milliseconds m_rollInterval{};
    quint64 m_lastRollTicket = 0;
};

} // namespace tessara::app
