#include "core/schedule/schedule.h"

#include "core/files/atomicfile.h"
#include "core/schedule/icslines.h"

#include <libical/ical.h>

#include <QDir>
#include <QTimeZone>

#include <algorithm>
#include <map>

namespace tessara::schedule {

namespace {

using Seconds = qint64; // since the epoch

// A local time that a daylight-saving change makes ambiguous lies within a day of it; no zone
// changes its offset twice in that span.
constexpr Seconds kDay = 24 * 3600;

struct Refusal {
    int line;
    QString reason;
};

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

struct IteratorFree {
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8 ? utf8 : "");
}

// The wall-clock fields as if they were UTC.
Seconds wallSeconds(const icaltimetype& t)
{
    const QDateTime wall(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, std::min(t.second, 59)), Qt::UTC);
    return wall.toSecsSinceEpoch();
}

int offsetAt(const icaltimezone* zone, Seconds utc)
{
    icaltimetype t = icaltime_from_timet_with_zone(static_cast<time_t>(utc), 0, icaltimezone_get_utc_timezone());
    int daylight = 0;
    return icaltimezone_get_utc_offset_of_utc_time(const_cast<icaltimezone*>(zone), &t, &daylight);
}

// The machine's own zone as libical knows it, so that its local times follow the same rules as
// a TZID's; nullptr where libical does not know its name, and Qt converts them instead.
const icaltimezone* machineZone()
{
    static const icaltimezone* const zone
        = icaltimezone_get_builtin_timezone(QTimeZone::systemTimeZoneId().constData());
    return zone;
}

// The instant of a local time in `zone` (nullptr: the machine's local time). libical's own
// conversion takes a skipped time with the later offset and a repeated one at its second
// occurrence; RFC 5545 asks for the offset before the change and the first occurrence.
Seconds toUtc(const icaltimetype& t, const icaltimezone* zone)
{
    if (zone == nullptr && machineZone() != nullptr)
        return toUtc(t, machineZone());
    if (zone == nullptr) {
        const QDateTime local(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, std::min(t.second, 59)));
        return local.toSecsSinceEpoch();
    }
    const Seconds wall = wallSeconds(t);
    if (zone == icaltimezone_get_utc_timezone())
        return wall;
    const int before = offsetAt(zone, wall - kDay);
    const int after = offsetAt(zone, wall + kDay);
    const Seconds early = wall - before;
    const Seconds late = wall - after;
    const bool earlyHolds = offsetAt(zone, early) == before;
    const bool lateHolds = offsetAt(zone, late) == after;
    if (earlyHolds && lateHolds)
        return std::min(early, late);
    if (lateHolds)
        return late;
    return early; // holds, or the time is skipped: the offset before the change
}

QDate localDate(Seconds utc, const icaltimezone* zone)
{
    if (zone == nullptr)
        zone = machineZone();
    if (zone == nullptr)
        return QDateTime::fromSecsSinceEpoch(utc).date();
    return QDateTime::fromSecsSinceEpoch(utc + offsetAt(zone, utc), Qt::UTC).date();
}

// Property values as calendars escape TEXT: "\," "\;" "\\" "\n".
QString unescaped(const QByteArray& raw)
{
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const char next = raw[++i];
        out += (next == 'n' || next == 'N') ? ' ' : next;
    }
    return QString::fromUtf8(out);
}

// libical's note on a line it could not read, without its remark on what it dropped.
QString errorNote(icalproperty* error)
{
    QString note = text(icalproperty_get_xlicerror(error));
    note.replace(QStringLiteral(". Removing entire property"), QString());
    note.replace(QStringLiteral(" Removing entire property"), QString());
    return note.trimmed();
}

icalproperty* firstError(icalcomponent* component)
{
    if (icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY))
        return error;
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        if (icalproperty* error = firstError(child))
            return error;
    }
    return nullptr;
}

// A time with its zone as the property gives it; the zone is resolved by the event, which may
// meet its DTSTART after its EXDATEs.
struct Stamp {
    icaltimetype time{};
    const icaltimezone* zone = nullptr;
    bool floating = false; // no TZID, no Z: the event's own zone applies
};

struct Event {
    int line = 0;
    icaltimetype start{};
    const icaltimezone* zone = nullptr; // nullptr: the machine's local time
    QByteArray rule;                    // RRULE text, UNTIL taken out into `until`
    std::optional<Seconds> until;
    std::vector<Seconds> rdates;
    std::vector<Seconds> exdates;
    std::vector<QDate> exdays;
    QString uid;
    std::optional<Seconds> recurrenceId;
    bool cancelled = false;
    QString action;
    QString summary;
    int actionLine = 0;

    [[nodiscard]] bool excluded(Seconds u) const
    {
        return std::find(exdates.begin(), exdates.end(), u) != exdates.end()
            || std::find(exdays.begin(), exdays.end(), localDate(u, zone)) != exdays.end();
    }

    // Where to walk the rule from: DTSTART moved on by whole periods to shortly before `from`,
    // which gives the same repetitions after it without walking through years of them.
    // libical's own icalrecur_iterator_set_start loses the phase of an hourly INTERVAL. Not
    // for COUNT, which counts from DTSTART, nor for months and years, whose lengths differ.
    [[nodiscard]] icaltimetype iterationStart(const icalrecurrencetype& recurrence, Seconds from) const
    {
        icaltimetype wall = start;
        wall.zone = nullptr;
        const Seconds unit = recurrence.freq == ICAL_HOURLY_RECURRENCE ? 3600
            : recurrence.freq == ICAL_DAILY_RECURRENCE                 ? kDay
            : recurrence.freq == ICAL_WEEKLY_RECURRENCE                ? 7 * kDay
                                                                       : 0;
        const Seconds period = unit * std::max<Seconds>(recurrence.interval, 1);
        const Seconds ahead = from - 2 * kDay - wallSeconds(start); // a day for any zone's offset, and one more
        if (period == 0 || recurrence.count > 0 || ahead < period)
            return wall;
        const QDateTime moved = QDateTime::fromSecsSinceEpoch(wallSeconds(start) + ahead / period * period, Qt::UTC);
        wall.year = moved.date().year();
        wall.month = moved.date().month();
        wall.day = moved.date().day();
        wall.hour = moved.time().hour();
        wall.minute = moved.time().minute();
        wall.second = moved.time().second();
        return wall;
    }

    // Its firings at or after `from` and before `to`.
    [[nodiscard]] std::vector<Seconds> occurrences(Seconds from, Seconds to) const
    {
        std::vector<Seconds> found;
        const auto take = [&](Seconds u) {
            if (u >= from && u < to && !excluded(u))
                found.push_back(u);
        };
        // DTSTART is the first firing even when it does not fall on the rule, as calendars show it.
        take(toUtc(start, zone));
        if (!rule.isEmpty()) {
            const icalrecurrencetype recurrence = icalrecurrencetype_from_string(rule.constData());
            const std::unique_ptr<icalrecur_iterator, IteratorFree> it(
                icalrecur_iterator_new(recurrence, iterationStart(recurrence, from)));
            for (icaltimetype t = icalrecur_iterator_next(it.get()); !icaltime_is_null_time(t);
                 t = icalrecur_iterator_next(it.get())) {
                const Seconds u = toUtc(t, zone);
                if ((until && u > *until) || u >= to + kDay)
                    break;
                take(u);
            }
        }
        for (Seconds u : rdates)
            take(u);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }
};

// Reads one VEVENT, one content line at a time.
class EventReader {
public:
    EventReader(icalcomponent* calendar, const ActionCheck& check, int line)
        : m_calendar(calendar)
        , m_check(check)
    {
        m_event.line = line;
    }

    // `parsed` holds the properties libical read from the line (several for "EXDATE:a,b").
    void take(const ContentLine& line, icalcomponent* parsed)
    {
        const auto each = [&](icalproperty_kind kind, auto&& use) {
            for (icalproperty* p = icalcomponent_get_first_property(parsed, kind); p;
                 p = icalcomponent_get_next_property(parsed, kind))
                use(p);
        };
        const QByteArray& name = line.name;
        if (name == "DTSTART")
            each(ICAL_DTSTART_PROPERTY, [&](icalproperty* p) { takeStart(line, p); });
        else if (name == "RRULE")
            each(ICAL_RRULE_PROPERTY, [&](icalproperty* p) { takeRule(line, p); });
        else if (name == "EXDATE")
            each(ICAL_EXDATE_PROPERTY,
                [&](icalproperty* p) { m_exdates.push_back(stamp(line, p, icalproperty_get_exdate(p))); });
        else if (name == "RDATE")
            each(ICAL_RDATE_PROPERTY, [&](icalproperty* p) { m_rdates.push_back(stamp(line, p, rdateTime(p))); });
        else if (name == "RECURRENCE-ID")
            each(ICAL_RECURRENCEID_PROPERTY,
                [&](icalproperty* p) { m_recurrenceId = stamp(line, p, icalproperty_get_recurrenceid(p)); });
        else if (name == "UID")
            each(ICAL_UID_PROPERTY, [&](icalproperty* p) { m_event.uid = text(icalproperty_get_uid(p)); });
        else if (name == "SUMMARY")
            each(ICAL_SUMMARY_PROPERTY, [&](icalproperty* p) { m_event.summary = text(icalproperty_get_summary(p)); });
        else if (name == "STATUS")
            each(ICAL_STATUS_PROPERTY, [&](icalproperty* p) { takeStatus(line, p); });
        else if (name == "X-TESSARA-ACTION")
            takeAction(line);
    }

    Event finish()
    {
        if (!m_start)
            throw Refusal{m_event.line, QStringLiteral("the event has no DTSTART")};
        m_event.zone = m_start->zone;
        const auto instant = [&](const Stamp& s) { return toUtc(s.time, s.floating ? m_event.zone : s.zone); };
        if (m_until)
            m_event.until = instant(*m_until);
        for (const Stamp& s : m_exdates) {
            if (s.time.is_date)
                m_event.exdays.push_back(QDate(s.time.year, s.time.month, s.time.day));
            else
                m_event.exdates.push_back(instant(s));
        }
        for (Stamp s : m_rdates) {
            if (s.time.is_date) { // that day at the event's time of day
                s.time.is_date = 0;
                s.time.hour = m_event.start.hour;
                s.time.minute = m_event.start.minute;
                s.time.second = m_event.start.second;
            }
            m_event.rdates.push_back(instant(s));
        }
        if (m_recurrenceId)
            m_event.recurrenceId = instant(*m_recurrenceId);
        return m_event;
    }

private:
    const icaltimezone* zoneNamed(const ContentLine& line, const char* tzid) const
    {
        if (m_calendar != nullptr) {
            if (const icaltimezone* own = icalcomponent_get_timezone(m_calendar, tzid))
                return own;
        }
        if (const icaltimezone* system = icaltimezone_get_builtin_timezone(tzid))
            return system;
        if (const icaltimezone* prefixed = icaltimezone_get_builtin_timezone_from_tzid(tzid))
            return prefixed;
        throw Refusal{line.line,
            QStringLiteral("unknown time zone \"%1\": no VTIMEZONE in the file and none on the system")
                .arg(text(tzid))};
    }

    Stamp stamp(const ContentLine& line, icalproperty* p, icaltimetype t) const
    {
        // libical takes a month 13 or an hour 25 as they stand.
        if (!QDate::isValid(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 60)
            throw Refusal{line.line, QStringLiteral("%1: no such date or time").arg(QString::fromUtf8(line.name))};
        Stamp s;
        s.time = t;
        if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
            s.zone = zoneNamed(line, icalparameter_get_tzid(tzid));
        else if (icaltime_is_utc(t))
            s.zone = icaltimezone_get_utc_timezone();
        else
            s.floating = true;
        s.time.zone = nullptr;
        return s;
    }

    static icaltimetype rdateTime(icalproperty* p)
    {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
        return icaltime_is_null_time(value.time) ? value.period.start : value.time;
    }

    void takeStart(const ContentLine& line, icalproperty* p)
    {
        if (m_start)
            throw Refusal{line.line, QStringLiteral("a second DTSTART in one event")};
        const icaltimetype t = icalproperty_get_dtstart(p);
        if (t.is_date)
            throw Refusal{
                line.line, QStringLiteral("DTSTART is a date without a time: an event fires at a time of day")};
        Stamp s = stamp(line, p, t);
        if (s.floating)
            s.zone = nullptr;
        m_start = s;
        m_event.start = s.time;
    }

    void takeRule(const ContentLine& line, icalproperty* p)
    {
        if (!m_event.rule.isEmpty())
            throw Refusal{line.line, QStringLiteral("a second RRULE in one event")};
        icalrecurrencetype rule = icalproperty_get_rrule(p);
        if (rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE)
            throw Refusal{line.line, QStringLiteral("RRULE repeats more often than hourly")};
        if (!icaltime_is_null_time(rule.until)) {
            Stamp until;
            until.time = rule.until;
            until.floating = !icaltime_is_utc(rule.until);
            if (until.time.is_date) { // the whole of that day
                until.time.is_date = 0;
                until.time.hour = 23;
                until.time.minute = 59;
                until.time.second = 59;
            }
            if (!until.floating)
                until.zone = icaltimezone_get_utc_timezone();
            until.time.zone = nullptr;
            m_until = until;
            rule.until = icaltime_null_time();
        }
        m_event.rule = QByteArray(icalrecurrencetype_as_string(&rule));
        const std::unique_ptr<icalrecur_iterator, IteratorFree> it(
            icalrecur_iterator_new(rule, icaltime_from_string("20000101T000000")));
        if (!it)
            throw Refusal{
                line.line, QStringLiteral("RRULE cannot be expanded: %1").arg(QString::fromUtf8(line.rawValue()))};
    }

    void takeStatus(const ContentLine& line, icalproperty* p)
    {
        const icalproperty_status status = icalproperty_get_status(p);
        if (status != ICAL_STATUS_TENTATIVE && status != ICAL_STATUS_CONFIRMED && status != ICAL_STATUS_CANCELLED)
            throw Refusal{line.line,
                QStringLiteral("unknown STATUS \"%1\" (TENTATIVE, CONFIRMED or CANCELLED)")
                    .arg(QString::fromUtf8(line.rawValue()))};
        m_event.cancelled = status == ICAL_STATUS_CANCELLED;
    }

    void takeAction(const ContentLine& line)
    {
        if (m_event.actionLine != 0)
            throw Refusal{line.line, QStringLiteral("a second X-TESSARA-ACTION in one event")};
        m_event.action = unescaped(line.rawValue()).simplified();
        m_event.actionLine = line.line;
        if (m_event.action.isEmpty())
            throw Refusal{line.line, QStringLiteral("X-TESSARA-ACTION is empty")};
        const QString fault = m_check(m_event.action);
        if (!fault.isEmpty())
            throw Refusal{line.line, QStringLiteral("X-TESSARA-ACTION \"%1\": %2").arg(m_event.action, fault)};
    }

    icalcomponent* m_calendar;
    const ActionCheck& m_check;
    Event m_event;
    std::optional<Stamp> m_start;
    std::optional<Stamp> m_until;
    std::optional<Stamp> m_recurrenceId;
    std::vector<Stamp> m_exdates;
    std::vector<Stamp> m_rdates;
};

QByteArray wrapped(const std::vector<QByteArray>& open, const QByteArray& line)
{
    QByteArray text;
    for (const QByteArray& name : open)
        text += "BEGIN:" + name + "\r\n";
    text += line + "\r\n";
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        text += "END:" + *it + "\r\n";
    return text;
}

// The innermost component of a parse of wrapped(open, line).
icalcomponent* innermost(icalcomponent* root, std::size_t depth)
{
    icalcomponent* component = root;
    for (std::size_t i = 1; i < depth && component; ++i)
        component = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
    return component;
}

// RFC 5545 lets a text be empty, and calendar programs write "LOCATION:"; libical calls that an
// error. It stands for the properties a schedule does not read through libical (the action is
// read and checked here).
bool isEmptyText(icalproperty* error)
{
    return text(icalproperty_get_xlicerror(error)).startsWith(QLatin1String("No value for"));
}

bool isReadThroughLibical(const ContentLine& line)
{
    for (const char* name : {"DTSTART", "RRULE", "EXDATE", "RDATE", "RECURRENCE-ID", "UID", "STATUS"}) {
        if (line.name == name)
            return true;
    }
    return false;
}

bool hasColon(const ContentLine& line)
{
    return line.text.contains(':');
}

} // namespace

struct Schedule::Data {
    Component calendar; // owns the file's own time zones, which the events point into
    std::vector<Event> events;
};

// Reads the whole file: the nesting of its components, then each line through libical on its
// own, so that any fault has its line.
struct Loader {
    explicit Loader(const ActionCheck& actionCheck)
        : check(actionCheck)
    {
    }

    const ActionCheck& check;
    std::vector<Event> events;
    icalcomponent* calendar = nullptr;
    std::vector<QByteArray> open; // the components around the current line, outermost first
    std::vector<int> openedAt;
    bool calendarSeen = false;
    std::optional<EventReader> event;

    Schedule build(const QByteArray& bytes)
    {
        Schedule schedule;
        schedule.m_data = read(bytes);
        return schedule;
    }

    std::shared_ptr<Schedule::Data> read(const QByteArray& bytes)
    {
        if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
            throw Refusal{
                static_cast<int>(bytes.left(nul).count('\n')) + 1, QStringLiteral("the file holds a NUL byte")};
        auto data = std::make_shared<Schedule::Data>();
        data->calendar.reset(icalparser_parse_string(bytes.constData()));
        // A file that is no whole calendar (no END:VCALENDAR, several of them) is refused by the
        // scan below; until then its zones are not looked up, which libical cannot do on it.
        if (data->calendar && icalcomponent_isa(data->calendar.get()) == ICAL_VCALENDAR_COMPONENT)
            calendar = data->calendar.get();
        for (const ContentLine& line : contentLines(bytes)) {
            if (!hasColon(line))
                throw Refusal{line.line, QStringLiteral("not a property line (NAME:VALUE)")};
            if (line.name == "BEGIN")
                begin(line);
            else if (open.empty())
                throw Refusal{line.line, QStringLiteral("content outside BEGIN:VCALENDAR ... END:VCALENDAR")};
            else if (line.name == "END")
                end(line);
            else
                property(line);
        }
        if (!open.empty())
            throw Refusal{
                openedAt.back(), QStringLiteral("BEGIN:%1 has no END:%1").arg(QString::fromUtf8(open.back()))};
        if (!calendarSeen || calendar == nullptr)
            throw Refusal{0, QStringLiteral("not an iCalendar file: no BEGIN:VCALENDAR")};
        inheritActions();
        data->events = std::move(events);
        return data;
    }

    static QByteArray componentName(const ContentLine& line) { return line.rawValue().trimmed().toUpper(); }

    void begin(const ContentLine& line)
    {
        const QByteArray name = componentName(line);
        if (open.empty() && (name != "VCALENDAR" || calendarSeen))
            throw Refusal{line.line, QStringLiteral("only one VCALENDAR, and nothing outside it")};
        calendarSeen = true;
        if (open.size() == 1 && name == "VEVENT")
            event.emplace(calendar, check, line.line);
        open.push_back(name);
        openedAt.push_back(line.line);
    }

    void end(const ContentLine& line)
    {
        const QByteArray name = componentName(line);
        if (name != open.back())
            throw Refusal{line.line,
                QStringLiteral("END:%1 where END:%2 belongs")
                    .arg(QString::fromUtf8(name), QString::fromUtf8(open.back()))};
        if (open.size() == 2 && event) {
            events.push_back(event->finish());
            event.reset();
        }
        open.pop_back();
        openedAt.pop_back();
    }

    // Read by libical on its own, inside the components around it, so that a fault has its line.
    void property(const ContentLine& line)
    {
        const Component parsed(icalparser_parse_string(wrapped(open, line.text).constData()));
        icalcomponent* holder = parsed ? innermost(parsed.get(), open.size()) : nullptr;
        if (!holder)
            throw Refusal{line.line, QStringLiteral("cannot be read")};
        if (icalproperty* error = firstError(parsed.get());
            error && !(isEmptyText(error) && !isReadThroughLibical(line)))
            throw Refusal{line.line, errorNote(error)};
        if (event && open.size() == 2)
            event->take(line, holder);
    }

    // A moved repetition that calendar programs wrote without the property they do not know
    // keeps the action of its event.
    void inheritActions()
    {
        std::map<QString, const Event*> masters;
        for (const Event& e : events) {
            if (!e.recurrenceId)
                masters.emplace(e.uid, &e);
        }
        for (Event& e : events) {
            if (e.actionLine != 0 || (e.recurrenceId && e.cancelled))
                continue;
            const auto master = e.recurrenceId ? masters.find(e.uid) : masters.end();
            if (master == masters.end() || master->second->actionLine == 0)
                throw Refusal{e.line, QStringLiteral("the event has no X-TESSARA-ACTION")};
            e.action = master->second->action;
            if (e.summary.isEmpty())
                e.summary = master->second->summary;
        }
    }
};

Schedule::Schedule()
    : m_data(std::make_shared<Data>())
{
}

int Schedule::eventCount() const
{
    return static_cast<int>(m_data->events.size());
}

std::vector<Firing> Schedule::firings(const QDateTime& from, const QDateTime& to) const
{
    // Whole minutes, so that every firing of a minute is seen when conflicts are looked for.
    const Seconds first = from.toSecsSinceEpoch() - ((from.toSecsSinceEpoch() % 60) + 60) % 60;
    const Seconds last = to.toSecsSinceEpoch() - ((to.toSecsSinceEpoch() % 60) + 60) % 60 + 60;
    std::map<std::pair<QString, Seconds>, bool> replaced; // (uid, repetition) moved or cancelled
    for (const Event& e : m_data->events) {
        if (e.recurrenceId)
            replaced[{e.uid, *e.recurrenceId}] = true;
    }
    struct Due {
        Seconds at;
        const Event* event;
        ActionShape shape;
        bool conflict = false;
    };
    std::vector<Due> due;
    for (const Event& e : m_data->events) {
        if (e.cancelled)
            continue;
        for (Seconds u : e.occurrences(first, last)) {
            if (!e.recurrenceId && replaced.count({e.uid, u}))
                continue;
            due.push_back({u, &e, actionShape(e.action)});
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
    for (std::size_t i = 0; i < due.size(); ++i) {
        for (std::size_t j = i + 1; j < due.size() && due[j].at / 60 == due[i].at / 60; ++j) {
            if (contradicts(due[i].shape, due[j].shape))
                due[i].conflict = due[j].conflict = true;
        }
    }
    std::vector<Firing> result;
    for (const Due& d : due) {
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(d.at, Qt::UTC);
        if (utc < from || utc >= to)
            continue;
        const QDateTime local = utc.toOffsetFromUtc(utc.toLocalTime().offsetFromUtc());
        const int event = static_cast<int>(d.event - m_data->events.data());
        result.push_back({utc, local, d.event->action, d.event->summary, event, d.conflict});
    }
    return result;
}

std::vector<Firing> Schedule::catchUp(const QDateTime& lastRun, const QDateTime& now, int hours) const
{
    if (hours <= 0 || !lastRun.isValid() || lastRun >= now)
        return {};
    const QDateTime from = std::max(lastRun.addSecs(1), now.addSecs(-3600LL * hours));
    std::optional<Firing> power;
    std::optional<Firing> scene;
    for (const Firing& f : firings(from, now.addSecs(1))) {
        const ActionKind kind = actionShape(f.action).kind;
        if (kind == ActionKind::Power)
            power = f;
        else if (kind == ActionKind::Scene)
            scene = f;
    }
    std::vector<Firing> chosen;
    for (const std::optional<Firing>& f : {power, scene}) {
        if (f && !f->conflict)
            chosen.push_back(*f);
    }
    std::sort(chosen.begin(), chosen.end(), [](const Firing& a, const Firing& b) { return a.utc < b.utc; });
    return chosen;
}

QString LoadResult::message() const
{
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(reason) : reason;
}

QString scheduleFile(const files::DataDir& data)
{
    return QDir(data.path()).filePath(QStringLiteral("schedule.ics"));
}

LoadResult load(const QByteArray& bytes, const ActionCheck& check)
{
    Loader loader(check);
    try {
        return {loader.build(bytes), 0, {}};
    } catch (const Refusal& refusal) {
        return {std::nullopt, refusal.line, refusal.reason};
    }
}

LoadResult loadFile(const QString& path, const ActionCheck& check)
{
    const files::ReadResult file = files::readFile(path);
    if (!file)
        return {std::nullopt, 0, file.error};
    if (!file.exists)
        return {std::nullopt, 0, path + QStringLiteral(": No such file or directory")};
    return load(file.bytes, check);
}

} // namespace tessara::schedule
