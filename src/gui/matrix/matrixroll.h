#pragma once

// Matrix roll polling of the main window: the 25 roll groups (read at start-up) and the
// polling timer "TimerMatrixRoll". Each tick switches the next ticked group onto the wall
// through the AV switcher as one plan; the next tick is counted from the end of that plan.
// Polling goes on while the roll window is closed; it and scene roll polling exclude each
// other (the windows that start them ask the session).

#include "core/matrix/rollgroups.h"
#include "core/session/pollingtimer.h"
#include "core/session/session.h"

#include <QObject>

#include <chrono>
#include <optional>

namespace tessara::gui {

// The timer handler's name follows the behaviour tables.
class MatrixRoll : public QObject {
    Q_OBJECT
public:
    // parent: the owner of the polling timer "TimerMatrixRoll".
    MatrixRoll(session::Session& session, QObject& parent);

    [[nodiscard]] matrix::RollGroups& groups() { return m_groups; }
    [[nodiscard]] const matrix::RollGroups& groups() const { return m_groups; }

    // Sets the roll polling flag of the session; the first group goes out one interval later.
    void startPolling(matrix::RollPoll poll, std::chrono::milliseconds interval);
    // At once: the flag falls and what the running tick has not sent yet is dropped.
    void stopPolling();
    [[nodiscard]] bool isPolling() const { return m_poll.has_value(); }

Q_SIGNALS:
    // Roll polling started or stopped (by whichever window).
    void pollingChanged(bool running);

private:
    quint64 TimerMatrixRollTimer();

    session::Session& m_session;
    matrix::RollGroups m_groups;
    session::PollingTimer* m_polling = nullptr;
    std::optional<matrix::RollPoll> m_poll;
    quint64 m_lastTicket = 0;
};

} // namespace tessara::gui
