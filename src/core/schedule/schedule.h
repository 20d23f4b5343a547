#pragma once

// The schedule: timed requests kept as an iCalendar file (RFC 5545), schedule.ics in the data
// directory, so that any calendar program can write or read one. Each event (VEVENT) fires
// the request in its X-TESSARA-ACTION at its DTSTART and at each repetition its RRULE and
// RDATEs give, less its EXDATEs; a moved or cancelled repetition (RECURRENCE-ID) is honoured.
// Times with a TZID are converted with that zone (the file's VTIMEZONE, else the system's zone
// database), times without one are the machine's local time, and a time that a daylight-saving
// change skips or repeats is read as RFC 5545 says: the skipped one with the offset before the
// change, the repeated one at its first occurrence. An event fires at a time of day (no all-day
// events) and repeats at most hourly.
//
//     const schedule::LoadResult loaded = schedule::loadFile(path);
//     if (!loaded)
//         report(loaded.message()); // "line 12: ..."; the schedule in force stays
//     for (const schedule::Firing& f : loaded.schedule->firings(now, now.addDays(7))) ...
//
// Whoever fires the requests also honours the settings SchedulePaused (no firing at all) and
// ScheduleCatchUpHours (default 12, for catchUp). The time zones are libical's, which is not
// thread-safe: use one thread for all schedules.

#include "core/files/datadir.h"
#include "core/schedule/action.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessara::schedule {

struct Firing {
    QDateTime utc;
    QDateTime local; // the same instant in the machine's local time, with its offset from UTC
    QString action;  // one request line
    QString summary;
    int event = -1; // which VEVENT of the file, counted from 0 in the file's order
    // Another firing of the same minute contradicts this one (see contradicts()): neither is
    // applied, both are shown so.
    bool conflict = false;
};

class Schedule {
public:
    Schedule(); // no events

    [[nodiscard]] int eventCount() const;

    // Every firing at or after `from` and before `to`, in time order (entries of one minute in
    // the file's order), conflicts marked.
    [[nodiscard]] std::vector<Firing> firings(const QDateTime& from, const QDateTime& to) const;

    // What a start at `now` applies for the time the program did not run since `lastRun`: of the
    // power and of the scene requests that fell due after lastRun and at most `hours` before
    // now, the latest of each, in time order. When that latest one was a conflict, nothing of its
    // kind is applied: the earlier state it replaced is no better a guess. hours = 0: nothing.
    [[nodiscard]] std::vector<Firing> catchUp(const QDateTime& lastRun, const QDateTime& now, int hours) const;

    struct Data;

private:
    friend struct Loader;
    std::shared_ptr<const Data> m_data;
};

struct LoadResult {
    std::optional<Schedule> schedule; // set when the file was taken
    int line = 0;                     // where it was refused; 0 for the file as a whole
    QString reason;
    explicit operator bool() const { return schedule.has_value(); }
    // "line 12: ..." (or the reason alone for line 0).
    [[nodiscard]] QString message() const;
};

// schedule.ics in the data directory.
QString scheduleFile(const files::DataDir& data);

// Reads and checks a whole file; the first fault refuses it. Each action passes `check`.
LoadResult load(const QByteArray& bytes, const ActionCheck& check = checkActionWords);
// The same for a file, which must exist and be a regular file.
LoadResult loadFile(const QString& path, const ActionCheck& check = checkActionWords);

} // namespace tessara::schedule
