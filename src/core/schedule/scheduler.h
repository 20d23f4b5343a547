#pragma once

// Fires the entries of schedule.ics in the running program (with or without windows): each at
// its minute, as the control request it holds, through the same queue as a click, so that a
// firing while a plan runs waits behind it; the command monitor names it "Schedule: SUMMARY".
// A timer wakes at the next firing and is set again after each wake, after a reload and after
// the system clock is set. Entries of one minute that contradict each other are skipped.
//
// The time of the last wake is kept in schedule.lastrun in the data directory, so that a start
// applies what a stop missed (Schedule::catchUp within [Schedule] CatchUpHours). While
// [Schedule] Paused is 1 nothing fires and nothing is caught up on. A firing that falls due
// while the window waits for the answer to a message is held and goes out once it is answered.
//
//     schedule::Scheduler scheduler(session, protocol);
//     scheduler.start(); // loads the file, catches up, arms the timer; adds "schedule ..." requests

#include "core/control/controlprotocol.h"
#include "core/schedule/schedule.h"
#include "core/session/session.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace tessara::schedule {

// The time now (UTC). Tests give their own.
using Clock = std::function<QDateTime()>;

class Scheduler : public QObject {
    Q_OBJECT
public:
    Scheduler(
        session::Session& session, control::ControlProtocol& protocol, Clock clock = {}, QObject* parent = nullptr);
    ~Scheduler() override; // keeps the last run time

    // Loads the file (none: no entries), applies what the time since the last run missed and
    // arms the timer. The refusal of a broken file (refused() too), or empty.
    QString start();
    // Reads the file again; a broken one is refused (the message returned and refused()) and
    // the schedule in force stays.
    QString reload();
    // Stores [Schedule] Paused; resuming fires nothing that fell due while paused.
    void setPaused(bool paused);
    [[nodiscard]] bool paused() const;

    [[nodiscard]] const Schedule& schedule() const { return m_schedule; }
    // Why the request cannot be an entry's action (the schedule's own shapes, then the control
    // grammar's check with the product's sources), or empty when it can.
    [[nodiscard]] QString checkAction(const QString& action) const;
    // The firing the timer waits for; invalid when none is due within the look-ahead.
    [[nodiscard]] QDateTime nextFiring() const { return m_next; }
    // Fires what is due by the clock's now and arms the timer again (the timer calls it).
    void wake();
    // Arms the timer anew from the clock's now.
    void rearm();

Q_SIGNALS:
    // A firing was sent as a request; answer is its answer line.
    void fired(const QString& action, const QString& summary, const QByteArray& answer);
    // A file was refused, or a firing was or is held; message says which and why.
    void refused(const QString& message);
    // The file was read again and taken.
    void reloaded();
    // [Schedule] Paused was stored.
    void pausedChanged(bool paused);

private:
    void fire(const Firing& firing);
    void fireHeld();
    [[nodiscard]] QJsonObject request(const QStringList& words);
    void keepLastRun(const QDateTime& when);
    [[nodiscard]] QString lastRunFile() const;

    session::Session& m_session;
    control::ControlProtocol& m_protocol;
    Clock m_clock;
    Schedule m_schedule;
    QTimer m_timer;
    // Firings held while the window waits for an answer, and the timer that looks again.
    std::vector<Firing> m_held;
    QTimer m_heldTimer;
    QDateTime m_lastRun; // firings at or before it are done
    QDateTime m_next;
    class ClockWatch;
    std::unique_ptr<ClockWatch> m_clockWatch;
};

} // namespace tessara::schedule
