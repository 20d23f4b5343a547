/*
 * Edits the events of an iCalendar file one at a time: a VEVENT is shown as a plain Entry, and a
 * change goes back into the parsed calendar, so that properties an Entry does not hold survive.
 * read() keeps the file's bytes, their load result and the entries; an entry's index is the
 * position of its VEVENT, which replace() and remove() rely on. add(), replace() and remove() hand
 * a callback to changeAndWrite(), which compares the disk with the kept bytes, parses them afresh,
 * applies the callback, loads the result as a check and writes it. write() then calls read()
 * again, so that bytes and entries follow the file. An empty QString means success, a text says
 * why nothing was done.
 */
#include "core/schedule/scheduleeditor.h"

#include "core/files/atomicfile.h"

#include <libical/ical.h>

#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tessara::schedule {

namespace {

constexpr const char* kActionProperty = "X-TESSARA-ACTION";
constexpr const char* kProductId = "-//Tessara//Schedule//EN";
// RFC 5545 day names, Monday first as Entry::weekdays.
constexpr std::array<const char*, 7> kDayNames{"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// Freeing a component frees the components and properties inside it, so the root alone needs an
// owner. Whatever is detached from the tree must be freed by hand or added back.
struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8 ? utf8 : "");
}

// The events are gathered before use because libical keeps the position of such a walk inside the
// parent component: a second walk or a removal half way would disturb it. The order is the file's,
// so positions here match m_entries.
std::vector<icalcomponent*> eventsOf(icalcomponent* calendar)
{
    std::vector<icalcomponent*> events;
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        events.push_back(e);
    return events;
}

// A snapshot for the same reason as eventsOf(): removeProperties() frees properties while it goes
// through the list.
std::vector<icalproperty*> propertiesOf(icalcomponent* component, icalproperty_kind kind)
{
    std::vector<icalproperty*> found;
    for (icalproperty* p = icalcomponent_get_first_property(component, kind); p;
         p = icalcomponent_get_next_property(component, kind))
        found.push_back(p);
    return found;
}

// iCalendar property names ignore case, so "x-tessara-action" counts too.
bool isActionProperty(icalproperty* p)
{
    return qstricmp(icalproperty_get_x_name(p), kActionProperty) == 0;
}

// ICAL_X_PROPERTY stands for all X- properties at once. Of these only the action goes; those of
// other programs stay on the event.
void removeProperties(icalcomponent* component, icalproperty_kind kind)
{
    for (icalproperty* p : propertiesOf(component, kind)) {
        if (kind != ICAL_X_PROPERTY || isActionProperty(p)) {
            icalcomponent_remove_property(component, p);
            icalproperty_free(p);
        }
    }
}

// The zone a time is given in, as Entry::zone says it.
QByteArray zoneOf(icalproperty* p, const icaltimetype& t)
{
    // The TZID decides first, then a trailing Z; an empty result means a floating time.
    if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
        return QByteArray(icalparameter_get_tzid(tzid));
    return icaltime_is_utc(t) ? QByteArray("Z") : QByteArray();
}

// The machine's zone by the name libical knows it, or empty (its times are then floating).
QByteArray machineZoneName()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return icaltimezone_get_builtin_timezone(id.constData()) ? id : QByteArray();
}

// Null when the zone is not known; callers then leave the time unconverted. The file's own
// VTIMEZONE goes before the system's zone of the same name, because the file's times were written
// against it. A zone taken from the calendar belongs to it and must not outlive it.
icaltimezone* zoneNamed(icalcomponent* calendar, const QByteArray& zone)
{
    if (zone == "Z")
        return icaltimezone_get_utc_timezone();
    // A floating time is the machine's local time, so it is converted with the machine's zone.
    const QByteArray name = zone.isEmpty() ? machineZoneName() : zone;
    if (name.isEmpty())
        return nullptr;
    if (icaltimezone* own = icalcomponent_get_timezone(calendar, name.constData()))
        return own;
    if (icaltimezone* system = icaltimezone_get_builtin_timezone(name.constData()))
        return system;
    // The last try is for names that carry libical's own prefix, which the plain lookup does not
    // find.
    return icaltimezone_get_builtin_timezone_from_tzid(name.constData());
}

// The result carries no zone: the same clock reading can be written with a TZID, in UTC or
// floating, as timeProperty() decides.
icaltimetype wallTime(const QDate& day, const QTime& time)
{
    icaltimetype t = icaltime_null_time();
    t.year = day.year();
    t.month = day.month();
    t.day = day.day();
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    return t;
}

QDate dayOf(const icaltimetype& t)
{
    return QDate(t.year, t.month, t.day);
}

// The day of a time given in `given` as seen in the entry's zone.
QDate dayIn(icalcomponent* calendar, icaltimetype t, const QByteArray& given, const QByteArray& entryZone)
{
    // A date without a time has no instant to convert, and its day is taken as it stands.
    // Otherwise the day can change: 20250701T223000Z is already 2 July in a zone two hours ahead
    // of UTC. If either zone is unknown, the day as written is used.
    if (t.is_date || given == entryZone)
        return dayOf(t);
    icaltimezone* from = zoneNamed(calendar, given);
    icaltimezone* to = zoneNamed(calendar, entryZone);
    t.zone = nullptr;
    if (from && to)
        icaltimezone_convert_time(&t, from, to);
    return dayOf(t);
}

// A property of a time in the entry's zone, as a calendar program writes it: with its TZID,
// in UTC with a Z, or floating.
template <typename Make> icalproperty* timeProperty(Make make, icaltimetype t, const QByteArray& zone)
{
    // libical writes the Z from the time's zone, but the TZID is a parameter of the property and
    // has to be added apart.
    t.zone = zone == "Z" ? icaltimezone_get_utc_timezone() : nullptr;
    icalproperty* p = make(t);
    if (!zone.isEmpty() && zone != "Z")
        icalproperty_add_parameter(p, icalparameter_new_tzid(zone.constData()));
    return p;
}

// libical ends its BY... arrays with this marker, so a marker in the first place means that the
// rule lacks that part.
bool noneIn(const short* values)
{
    return values[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// A rule an entry holds: daily or weekly on plain days, every day or week, ended by a day.
bool isEntryRule(const icalrecurrencetype& r)
{
    // Whatever passes here must be expressible by ruleOf(), since an edit replaces the RRULE as a
    // whole: a part let through but not held by Entry would be lost on the next write. WKST needs
    // no test, as it makes no difference to a weekly rule with interval 1.
    if ((r.freq != ICAL_DAILY_RECURRENCE && r.freq != ICAL_WEEKLY_RECURRENCE) || r.interval > 1 || r.count > 0)
        return false;
    for (const short* other :
        {r.by_second, r.by_minute, r.by_hour, r.by_month_day, r.by_year_day, r.by_week_no, r.by_month, r.by_set_pos}) {
        if (!noneIn(other))
            return false;
    }
    if (r.freq == ICAL_DAILY_RECURRENCE)
        return noneIn(r.by_day);
    // "MO" has position 0 and is plain; "2MO", the second Monday, has position 2 and makes the
    // rule foreign. The size is tested as well as the marker, so that a full array is not read
    // past its end.
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (icalrecurrencetype_day_position(r.by_day[i]) != 0)
            return false;
    }
    return true;
}

// Needs entry.first and entry.zone already set: the first gives the weekday of a rule without
// BYDAY, the second the day on which UNTIL falls.
void readRule(icalcomponent* calendar, icalproperty* p, Entry& entry)
{
    const icalrecurrencetype r = icalproperty_get_rrule(p);
    if (!isEntryRule(r)) {
        entry.foreign = true;
        return;
    }
    entry.repeat = r.freq == ICAL_DAILY_RECURRENCE ? Repeat::Daily : Repeat::Weekdays;
    if (entry.repeat == Repeat::Weekdays) {
        for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            // libical counts Sunday 1 ... Saturday 7.
            const int sundayFirst = icalrecurrencetype_day_day_of_week(r.by_day[i]);
            // Turns libical's count into a Monday-first index: Monday 2 gives 7 % 7 = 0, Saturday
            // 7 gives 12 % 7 = 5, Sunday 1 gives 6.
            entry.weekdays[static_cast<std::size_t>((sundayFirst + 5) % 7)] = true;
        }
        // FREQ=WEEKLY without BYDAY repeats on the weekday of DTSTART. Qt counts Monday as 1, so a
        // Wednesday start (3) sets index 2.
        if (std::none_of(entry.weekdays.begin(), entry.weekdays.end(), [](bool on) { return on; }))
            entry.weekdays[static_cast<std::size_t>(entry.first.dayOfWeek() - 1)] = true; // DTSTART's day
    }
    if (!icaltime_is_null_time(r.until))
        entry.last = dayIn(calendar, r.until, icaltime_is_utc(r.until) ? "Z" : entry.zone, entry.zone);
}

// Reads what an Entry can hold and marks the rest as foreign instead of dropping it silently. A
// foreign entry can still be shown and removed, but replace() refuses it.
Entry entryOf(icalcomponent* calendar, icalcomponent* event)
{
    Entry entry;
    entry.uid = text(icalcomponent_get_uid(event));
    if (icalproperty* summary = icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY))
        entry.summary = text(icalproperty_get_summary(summary));
    for (icalproperty* p : propertiesOf(event, ICAL_X_PROPERTY)) {
        if (isActionProperty(p))
            entry.action = text(icalproperty_get_x(p)).simplified();
    }
    icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    const std::vector<icalproperty*> rules = propertiesOf(event, ICAL_RRULE_PROPERTY);
    // Without a start, with several rules, with extra dates or as a moved repetition, the event
    // does not fit one time and one simple rule.
    entry.foreign = !start || rules.size() > 1 || icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY)
        || icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
    if (!start)
        return entry;
    const icaltimetype t = icalproperty_get_dtstart(start);
    entry.zone = zoneOf(start, t);
    entry.first = dayOf(t);
    // iCalendar allows second 60 for a leap second; QTime would be invalid with it.
    entry.time = QTime(t.hour, t.minute, std::min(t.second, 59));
    // Comes after zone and first day are set, as readRule() uses both.
    if (rules.size() == 1)
        readRule(calendar, rules.front(), entry);
    // An EXDATE may be given in another zone than DTSTART, so its own zone is read and its day
    // brought to the entry's zone.
    for (icalproperty* p : propertiesOf(event, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype day = icalproperty_get_exdate(p);
        entry.exceptions.push_back(dayIn(calendar, day, zoneOf(p, day), entry.zone));
    }
    // Sorted first because std::unique drops only neighbouring duplicates.
    std::sort(entry.exceptions.begin(), entry.exceptions.end());
    entry.exceptions.erase(std::unique(entry.exceptions.begin(), entry.exceptions.end()), entry.exceptions.end());
    return entry;
}

// The first day the entry fires: a weekly rule fires on DTSTART even off its days.
QDate firstFiringDay(const Entry& entry)
{
    // With a first day of Wednesday 1 January 2025 and Monday and Friday chosen, two steps lead to
    // Friday 3 January. The limit of seven steps ends the search even if no weekday is set, a case
    // entryFault() reports before it calls this.
    if (entry.repeat != Repeat::Weekdays)
        return entry.first;
    QDate day = entry.first;
    for (int i = 0; i < 7 && !entry.weekdays[static_cast<std::size_t>(day.dayOfWeek() - 1)]; ++i)
        day = day.addDays(1);
    return day;
}

// For repeating entries only; the caller leaves out Repeat::Once, which would otherwise come out
// as a weekly rule. Monday and Friday give "FREQ=WEEKLY;BYDAY=MO,FR".
QByteArray ruleOf(icalcomponent* calendar, const Entry& entry)
{
    QByteArray rule = entry.repeat == Repeat::Daily ? "FREQ=DAILY" : "FREQ=WEEKLY;BYDAY=";
    if (entry.repeat == Repeat::Weekdays) {
        QByteArrayList days;
        for (std::size_t i = 0; i < kDayNames.size(); ++i) {
            if (entry.weekdays[i])
                days << kDayNames[i];
        }
        rule += days.join(',');
    }
    if (entry.last.isValid()) {
        // RFC 5545: UNTIL is in UTC when DTSTART has a zone, floating when DTSTART is.
        icaltimetype until = wallTime(entry.last, QTime(23, 59, 59));
        icaltimezone* zone = zoneNamed(calendar, entry.zone);
        // In a zone two hours ahead of UTC, a last day of 1 July 2025 becomes 20250701T215959Z,
        // and dayIn() reads it back as 1 July. The end of the day is used so that a firing at any
        // time of the last day still counts. A floating entry keeps a floating UNTIL, although
        // zoneNamed() gives the machine's zone for it.
        if (zone && !entry.zone.isEmpty()) {
            icaltimezone_convert_time(&until, zone, icaltimezone_get_utc_timezone());
            until.zone = icaltimezone_get_utc_timezone();
        }
        rule += ";UNTIL=" + QByteArray(icaltime_as_ical_string(until));
    }
    return rule;
}

// Clock readings counted as if in UTC. The number is no real instant and serves only for the
// difference of two readings, which a daylight-saving change then cannot stretch or shrink.
qint64 wallSeconds(const icaltimetype& t)
{
    return QDateTime(dayOf(t), QTime(t.hour, t.minute, std::min(t.second, 59)), Qt::UTC).toSecsSinceEpoch();
}

// Sets what the entry holds on the event and keeps every other property it has. A DTEND keeps
// the length the event had, so that a calendar program shows it as before.
void writeEntry(icalcomponent* calendar, icalcomponent* event, const Entry& entry)
{
    // Measured before the removal below, which frees both properties. An event without DTEND gets
    // none.
    std::optional<qint64> length;
    icalproperty* oldStart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    icalproperty* oldEnd = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
    if (oldStart && oldEnd)
        length = wallSeconds(icalproperty_get_dtend(oldEnd)) - wallSeconds(icalproperty_get_dtstart(oldStart));
    for (icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_RRULE_PROPERTY,
             ICAL_EXDATE_PROPERTY, ICAL_DTSTAMP_PROPERTY, ICAL_X_PROPERTY})
        removeProperties(event, kind);

    // DTSTART is moved to a chosen weekday because it counts as a repetition itself: left on a
    // Wednesday, a rule for Fridays would fire once on that Wednesday.
    const icaltimetype start = wallTime(firstFiringDay(entry), entry.time);
    icalcomponent_add_property(
        event, icalproperty_new_dtstamp(icaltime_current_time_with_zone(icaltimezone_get_utc_timezone())));
    icalcomponent_add_property(event, timeProperty(icalproperty_new_dtstart, start, entry.zone));
    if (length) {
        icaltimetype end = start;
        // The adjustment carries over midnight: 23:45 with a length of 1800 seconds ends at 00:15
        // the next day.
        icaltime_adjust(&end, 0, 0, 0, static_cast<int>(*length));
        icalcomponent_add_property(event, timeProperty(icalproperty_new_dtend, end, entry.zone));
    }
    if (entry.repeat != Repeat::Once) {
        const QByteArray rule = ruleOf(calendar, entry);
        icalcomponent_add_property(event, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.constData())));
    }
    // An EXDATE cancels a repetition only if it names its exact start. The days are therefore
    // written with the entry's present time; with the old time they would cancel nothing after the
    // time was changed.
    for (const QDate& day : entry.exceptions)
        icalcomponent_add_property(event, timeProperty(icalproperty_new_exdate, wallTime(day, entry.time), entry.zone));
    // A blank summary is filled with the action, so that the event has a title in a calendar
    // program.
    const QString summary = entry.summary.trimmed().isEmpty() ? entry.action.simplified() : entry.summary.trimmed();
    // The summary keeps its parameters (a LANGUAGE) as a calendar program wrote them.
    if (icalproperty* old = icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY))
        icalproperty_set_summary(old, summary.toUtf8().constData());
    else
        icalcomponent_add_property(event, icalproperty_new_summary(summary.toUtf8().constData()));
    // libical's constructor for X- properties takes only the value; without the name set next,
    // isActionProperty() would not find it again.
    icalproperty* action = icalproperty_new_x(entry.action.simplified().toUtf8().constData());
    icalproperty_set_x_name(action, kActionProperty);
    icalcomponent_add_property(event, action);
    // What calendar programs go by to take a changed event for the newer one.
    if (icalcomponent_get_first_property(event, ICAL_SEQUENCE_PROPERTY))
        icalcomponent_set_sequence(event, icalcomponent_get_sequence(event) + 1);
    // Like SEQUENCE, brought up to date only where the event already has it.
    if (icalproperty* modified = icalcomponent_get_first_property(event, ICAL_LASTMODIFIED_PROPERTY))
        icalproperty_set_lastmodified(modified, icaltime_current_time_with_zone(icaltimezone_get_utc_timezone()));
}

// libical turns a property with an empty text ("LOCATION:", as calendar programs write it) into
// an error note of its own; written back, the note would stand in the file. The empty property
// said nothing and is left out.
void removeErrorNotes(icalcomponent* component)
{
    // This kind is not ICAL_X_PROPERTY, so removeProperties() takes all of them, whatever their
    // name. The recursion does not disturb the walk below, as each component keeps its own
    // position.
    removeProperties(component, ICAL_XLICERROR_PROPERTY);
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        removeErrorNotes(child);
}

// RFC 5545 asks for a VTIMEZONE for each TZID a file names; calendar programs put them before
// the events. The definition is the system zone database's, as libical reads it, under the
// zone's plain name (libical's own carries a prefix).
void defineZone(icalcomponent* calendar, const QByteArray& zone)
{
    // Floating and UTC times need no definition, and one already in the file is kept as it is. A
    // zone the system does not know is left undefined.
    if (zone.isEmpty() || zone == "Z" || icalcomponent_get_timezone(calendar, zone.constData()))
        return;
    icaltimezone* system = icaltimezone_get_builtin_timezone(zone.constData());
    icalcomponent* known = system ? icaltimezone_get_component(system) : nullptr;
    if (!known)
        return;
    // The built-in definition belongs to libical's shared zone. A copy can be renamed and later
    // freed with the calendar without touching it.
    icalcomponent* definition = icalcomponent_new_clone(known);
    if (icalproperty* tzid = icalcomponent_get_first_property(definition, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(tzid, zone.constData());
    // libical adds components at the end. To get the definition in front of the events, the others
    // are detached, which does not free them, and added again in their old order.
    std::vector<icalcomponent*> after;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
        if (icalcomponent_isa(c) != ICAL_VTIMEZONE_COMPONENT)
            after.push_back(c);
    }
    for (icalcomponent* c : after)
        icalcomponent_remove_component(calendar, c);
    icalcomponent_add_component(calendar, definition);
    for (icalcomponent* c : after)
        icalcomponent_add_component(calendar, c);
}

// PRODID and VERSION are the two properties RFC 5545 requires of a calendar.
Component newCalendar()
{
    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(kProductId));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    return calendar;
}

// The _r form returns a buffer that the caller owns; it is copied and then freed.
QByteArray bytesOf(icalcomponent* calendar)
{
    char* text = icalcomponent_as_ical_string_r(calendar);
    QByteArray bytes(text);
    std::free(text);
    return bytes;
}

QString faultText(EntryFault fault)
{
    switch (fault) {
    case EntryFault::NoAction:
        return QStringLiteral("the entry has no action");
    case EntryFault::NoTime:
        return QStringLiteral("the entry has no time or first day");
    case EntryFault::NoWeekday:
        return QStringLiteral("no day of the week is chosen");
    case EntryFault::EndsBeforeItStarts:
        return QStringLiteral("the last day comes before the first");
    case EntryFault::Foreign:
        return QStringLiteral("the entry holds more than can be changed here; change it in a calendar program");
    case EntryFault::None:
        break;
    }
    return {};
}

} // namespace

// The parsed tree for one change. Callbacks of changeAndWrite() work on pointers into it, which
// must not be kept after the change.
struct ScheduleEditor::Calendar {
    Component root;
};

// The order matters: weekdays are checked before firstFiringDay() is asked, which needs one to be
// set.
EntryFault entryFault(const Entry& entry)
{
    if (entry.foreign)
        return EntryFault::Foreign;
    if (entry.action.simplified().isEmpty())
        return EntryFault::NoAction;
    if (!entry.time.isValid() || !entry.first.isValid())
        return EntryFault::NoTime;
    const bool anyDay = std::any_of(entry.weekdays.begin(), entry.weekdays.end(), [](bool on) { return on; });
    if (entry.repeat == Repeat::Weekdays && !anyDay)
        return EntryFault::NoWeekday;
    // Compared with the first firing, not the first day: from Wednesday 1 January 2025, Fridays
    // only, a last day of 2 January is refused, since the first firing would be on the 3rd. An
    // entry that fires once ignores its last day.
    if (entry.repeat != Repeat::Once && entry.last.isValid() && entry.last < firstFiringDay(entry))
        return EntryFault::EndsBeforeItStarts;
    return EntryFault::None;
}

ScheduleEditor::ScheduleEditor(QString path, ActionCheck check)
    : m_path(std::move(path))
    , m_check(std::move(check))
{
    // Until the first read() the editor stands for an empty schedule, not for a refused one.
    m_loaded.schedule = Schedule();
}

ScheduleEditor::~ScheduleEditor() = default;

// A missing file counts as an empty schedule and gives true. A file that cannot be read or is
// refused gives false, leaves the reason in m_loaded and has no entries.
bool ScheduleEditor::read()
{
    m_entries.clear();
    const files::ReadResult file = files::readFile(m_path);
    m_bytes = file.bytes;
    m_exists = file.exists;
    if (!file) {
        m_loaded = {std::nullopt, 0, file.error};
        return false;
    }
    m_loaded = file.exists ? load(file.bytes, m_check) : LoadResult{Schedule(), 0, {}};
    if (!m_loaded || !file.exists)
        return bool(m_loaded);
    // Parsed here a second time, as load() gives firings and not the events' properties. One entry
    // is made for each VEVENT, foreign ones included, so that indices stay in step with the file.
    const Component calendar(icalparser_parse_string(m_bytes.constData()));
    for (icalcomponent* event : eventsOf(calendar.get()))
        m_entries.push_back(entryOf(calendar.get(), event));
    return true;
}

QString ScheduleEditor::changedOnDisk() const
{
    // Compares contents and existence, so a file that appeared or vanished counts as changed,
    // while one saved again with the same bytes does not.
    const files::ReadResult now = files::readFile(m_path);
    if (now.exists == m_exists && now.bytes == m_bytes)
        return {};
    return QStringLiteral("%1 was changed by another program since it was read; it is shown anew").arg(m_path);
}

QString ScheduleEditor::changeAndWrite(const std::function<QString(Calendar&)>& change)
{
    if (refused())
        return QStringLiteral("%1 is refused (%2); it is not written over").arg(m_path, m_loaded.message());
    // The wanted change is dropped, not merged: after read() the same index may mean another
    // event, so the caller has to start from the new entries.
    if (const QString changed = changedOnDisk(); !changed.isEmpty()) {
        read();
        return changed;
    }
    // Works on a tree of its own made from the kept bytes. A change that fails half way is thrown
    // away with it and leaves file and entries as they were.
    Calendar calendar{m_exists ? Component(icalparser_parse_string(m_bytes.constData())) : newCalendar()};
    removeErrorNotes(calendar.root.get());
    if (const QString problem = change(calendar); !problem.isEmpty())
        return problem;
    const QByteArray bytes = bytesOf(calendar.root.get());
    // Never a file the running program would refuse.
    if (const LoadResult back = load(bytes, m_check); !back)
        return QStringLiteral("the changed schedule would be refused: %1").arg(back.message());
    return write(bytes);
}

// On failure the kept bytes and entries stay. On success they are read anew, so indices and
// references into the old entries no longer hold.
QString ScheduleEditor::write(const QByteArray& bytes)
{
    if (const files::WriteResult written = files::replaceFile(m_path, bytes); !written)
        return written.error;
    read();
    return {};
}

QString ScheduleEditor::add(const Entry& entry)
{
    if (const EntryFault fault = entryFault(entry); fault != EntryFault::None)
        return faultText(fault);
    // The references caught here and in the callbacks below stay valid because changeAndWrite()
    // calls them before it returns.
    return changeAndWrite([&entry](Calendar& calendar) {
        Entry made = entry;
        made.uid = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@tessara");
        // A new entry is tied to the machine's zone by name, so that it keeps its clock time there
        // through daylight-saving changes. If libical does not know that zone, the time stays
        // floating.
        if (made.zone.isEmpty())
            made.zone = machineZoneName();
        icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(event, icalproperty_new_uid(made.uid.toUtf8().constData()));
        defineZone(calendar.root.get(), made.zone);
        writeEntry(calendar.root.get(), event, made);
        // From here on the calendar owns the event and frees it.
        icalcomponent_add_component(calendar.root.get(), event);
        return QString();
    });
}

QString ScheduleEditor::replace(int index, const Entry& entry)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return QStringLiteral("no entry %1").arg(index + 1);
    // The stored entry is asked as well as the given one, whose own flag need not match: writing
    // over a foreign event would replace a rule that Entry cannot express.
    if (m_entries[static_cast<std::size_t>(index)].foreign)
        return faultText(EntryFault::Foreign);
    if (const EntryFault fault = entryFault(entry); fault != EntryFault::None)
        return faultText(fault);
    return changeAndWrite([&](Calendar& calendar) {
        Entry changed = entry;
        // The event stays in its zone whatever the given entry says, so the entry's time is a
        // clock reading in that zone. The UID stays too, as writeEntry() does not touch it.
        changed.zone = m_entries[static_cast<std::size_t>(index)].zone;
        defineZone(calendar.root.get(), changed.zone);
        writeEntry(calendar.root.get(), eventsOf(calendar.root.get()).at(static_cast<std::size_t>(index)), changed);
        return QString();
    });
}

// Foreign entries may be removed, since nothing of them has to be rewritten.
QString ScheduleEditor::remove(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return QStringLiteral("no entry %1").arg(index + 1);
    return changeAndWrite([index](Calendar& calendar) {
        const std::vector<icalcomponent*> events = eventsOf(calendar.root.get());
        icalcomponent* removed = events.at(static_cast<std::size_t>(index));
        // Copied because the event that holds the text is freed in the loop, while later events
        // are still compared with it.
        const QByteArray uid(icalcomponent_get_uid(removed) ? icalcomponent_get_uid(removed) : "");
        const bool master = !icalcomponent_get_first_property(removed, ICAL_RECURRENCEID_PROPERTY);
        for (icalcomponent* event : events) {
            // Removing the main event also takes its moved or cancelled repetitions, which share
            // its UID and would be left without it. Removing one such repetition takes that one
            // alone. Events without a UID are not matched with each other.
            const bool repetition = master && !uid.isEmpty() && icalcomponent_get_uid(event) == uid
                && icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
            if (event == removed || repetition) {
                // Removal only detaches the event, so it is freed separately.
                icalcomponent_remove_component(calendar.root.get(), event);
                icalcomponent_free(event);
            }
        }
        return QString();
    });
}

// The way past a refused file, which changeAndWrite() will not write over. The old bytes are put
// aside first, and if that fails the file is not replaced.
QString ScheduleEditor::startAnew()
{
    if (m_exists) {
        if (const files::WriteResult kept = files::replaceFile(m_path + QStringLiteral(".refused"), m_bytes); !kept)
            return kept.error;
    }
    return write(bytesOf(newCalendar().get()));
}

} // namespace tessara::schedule
