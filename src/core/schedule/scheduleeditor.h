#pragma once

// schedule.ics as the operator edits it: its events as entries (an action at a time of day,
// once, daily or on chosen weekdays, from a first to a last day, less the exception days),
// changed one entry at a time and written back whole, with libical, by atomic replace. What
// an entry does not hold is kept as the file had it: the other VEVENTs, their properties, the
// VTIMEZONEs and the calendar's own properties, so that a file a calendar program exported
// keeps everything it put there (but for properties with an empty text, which say nothing and
// which libical cannot keep). Times are written with the TZID of the entry's zone, the machine's
// for a new entry (an IANA name, defined in a VTIMEZONE from the system's zone database). A file that is refused when
// read is never written over unless the operator starts anew, and then the refused file is kept beside it.
//
//     schedule::ScheduleEditor editor(scheduleFile(data), check);
//     if (!editor.read())
//         show(editor.loaded().message());   // "line 12: ..."
//     if (const QString problem = editor.add(entry); !problem.isEmpty()) ...

#include "core/schedule/action.h"
#include "core/schedule/schedule.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <array>
#include <functional>
#include <vector>

namespace tessara::schedule {

enum class Repeat {
    Once,
    Daily,
    Weekdays, // on the chosen days of the week
};

struct Entry {
    QString summary; // empty: the action names the entry
    QString action;  // one request line
    QTime time;      // of day, in the entry's zone
    Repeat repeat = Repeat::Once;
    std::array<bool, 7> weekdays{}; // Monday first
    // The day of the first firing; with Repeat::Weekdays the first chosen weekday on or after it.
    QDate first;
    QDate last; // repeating: the last day it may fire; invalid: no end
    std::vector<QDate> exceptions;

    // Kept from the file: the zone its times are in (a TZID; "Z": UTC; empty: the machine's
    // local time) and its UID. A new entry takes the machine's zone and a new UID.
    QByteArray zone;
    QString uid;
    // The file's event holds more than an entry can (another kind of rule, a count, added dates,
    // a moved repetition): it can be removed here, and changed in a calendar program.
    bool foreign = false;

    bool operator==(const Entry&) const = default;
};

// What keeps an entry from being written.
enum class EntryFault {
    None,
    NoAction,  // the action is refused by the check (its reason comes from the check)
    NoTime,    // no valid time or first day
    NoWeekday, // Repeat::Weekdays without a day
    EndsBeforeItStarts,
    Foreign, // it cannot be written back without losing what the file holds
};
EntryFault entryFault(const Entry& entry);

class ScheduleEditor {
public:
    ScheduleEditor(QString path, ActionCheck check);
    ~ScheduleEditor();
    ScheduleEditor(const ScheduleEditor&) = delete;
    ScheduleEditor& operator=(const ScheduleEditor&) = delete;

    // Reads the file again (none: no entries). False when it is refused: loaded() says where
    // and why, and nothing can be changed until it reads or the operator starts anew.
    bool read();
    [[nodiscard]] const LoadResult& loaded() const { return m_loaded; }
    [[nodiscard]] bool refused() const { return !m_loaded; }
    [[nodiscard]] const QString& path() const { return m_path; }
    // The file's events in its order, as Firing::event counts them.
    [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }

    // Each writes the file at once and reads it back; the reason it was not written, or empty.
    // A file changed by another program since it was read is not written over: it is read anew
    // and the change must be made again.
    QString add(const Entry& entry);
    QString replace(int index, const Entry& entry);
    // Also removes the moved or cancelled repetitions of the event (those with its UID).
    QString remove(int index);
    // For a refused file: keeps it as PATH.refused and writes an empty schedule.
    QString startAnew();

    struct Calendar;

private:
    QString changeAndWrite(const std::function<QString(Calendar&)>& change);
    QString write(const QByteArray& bytes);
    [[nodiscard]] QString changedOnDisk() const;

    QString m_path;
    ActionCheck m_check;
    QByteArray m_bytes; // as read; empty when there was no file
    bool m_exists = false;
    LoadResult m_loaded;
    std::vector<Entry> m_entries;
};

} // namespace tessara::schedule
