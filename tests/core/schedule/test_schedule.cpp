// The schedule file: expansion with its time zones, refusals with their lines, conflicts and
// what a start catches up on.

#include "core/schedule/schedule.h"

#include <QFile>
#include <QTest>

#include <ctime>

using namespace tessara::schedule;
using namespace Qt::StringLiterals;

namespace {

// The macro has to expand to a string literal, since it is joined with the folder name at compile
// time.
const QString kFixtures = QStringLiteral(TESSARA_TEST_DATA "/schedule/");

// Events may be written with plain \n. The first replace turns every \n into \r\n, which makes
// \r\r\n out of endings that were already complete, and the second puts those right.
QByteArray calendar(const QByteArray& events)
{
    QByteArray text
        = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tessara tests//EN\r\n" + events + "END:VCALENDAR\r\n";
    return text.replace("\n", "\r\n").replace("\r\r\n", "\r\n");
}

// The UID is made from the text, so events that differ in their lines or action get different UIDs
// without the tests numbering them. The given lines begin with the fourth line of the event and
// the action follows them, an order the expected line numbers in refused_data() count on.
QByteArray vevent(const QByteArray& lines, const QByteArray& action = "power on")
{
    return "BEGIN:VEVENT\nUID:" + QByteArray::number(qHash(lines + action)) + "\nSUMMARY:Test\n" + lines
        + "\nX-TESSARA-ACTION:" + action + "\nEND:VEVENT\n";
}

// An offset in the text is honoured, so 2027-03-02T21:00:00+01:00 gives 20:00 UTC.
QDateTime utc(const char* iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    return t.toUTC();
}

// Stops the whole program when a file is refused: QVERIFY returns without a value, which a
// function with a result cannot do. The schedule is copied out, so it outlives the LoadResult.
Schedule loaded(const QByteArray& bytes)
{
    const LoadResult result = load(bytes);
    if (!result)
        qFatal("refused: %s", qPrintable(result.message()));
    return *result.schedule;
}

QStringList utcTimes(const std::vector<Firing>& firings)
{
    QStringList times;
    for (const Firing& f : firings)
        times << f.utc.toString(Qt::ISODate);
    return times;
}

} // namespace

// The tests build small calendars with vevent() and calendar(), load them, and compare firings in
// UTC, so that an error in a zone rule shows as a shifted hour. Refusals are compared by line
// number and a part of the reason.
class TestSchedule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void expansion_data();
    void expansion();
    void localTimeCarriesItsOffset();
    void calendarProgramExports();
    void refused_data();
    void refused();
    void actionsPassTheGivenCheck();
    void defaultActionCheck_data();
    void defaultActionCheck();
    void conflicts_data();
    void conflicts();
    void catchUp_data();
    void catchUp();
};

// Runs once before the first test. tzset() makes the C library take up the changed variable;
// floating times, local times and catchUp() results below are all expected in this zone.
void TestSchedule::initTestCase()
{
    // Floating times and the local times shown are the machine's: make it a known zone.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
}

void TestSchedule::expansion_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("expected"); // UTC

    const QString y2027 = QStringLiteral("2027-01-01T00:00:00Z");
    const QString y2028 = QStringLiteral("2028-01-01T00:00:00Z");
    // The event keeps 07:30 on the wall clock. Berlin goes from +01:00 to +02:00 on 28 March, so
    // the UTC time moves from 06:30 to 05:30 that day.
    QTest::newRow("Berlin spring change")
        << vevent("DTSTART;TZID=Europe/Berlin:20270326T073000\nRRULE:FREQ=DAILY;COUNT=4") << y2027 << y2028
        << QStringList{u"2027-03-26T06:30:00Z"_s, u"2027-03-27T06:30:00Z"_s, u"2027-03-28T05:30:00Z"_s,
               u"2027-03-29T05:30:00Z"_s};
    // The reverse on 31 October: 07:30 is 05:30 UTC at +02:00 and 06:30 UTC at +01:00.
    QTest::newRow("Berlin autumn change")
        << vevent("DTSTART;TZID=Europe/Berlin:20271029T073000\nRRULE:FREQ=DAILY;COUNT=4") << y2027 << y2028
        << QStringList{u"2027-10-29T05:30:00Z"_s, u"2027-10-30T05:30:00Z"_s, u"2027-10-31T06:30:00Z"_s,
               u"2027-11-01T06:30:00Z"_s};
    // New York changes on 14 March, two weeks before Berlin, so the event's own zone has to be
    // used and not the machine's: 07:30 is 12:30 UTC at -05:00 and 11:30 at -04:00.
    QTest::newRow("New York spring change")
        << vevent("DTSTART;TZID=America/New_York:20270313T073000\nRRULE:FREQ=DAILY;COUNT=3") << y2027 << y2028
        << QStringList{u"2027-03-13T12:30:00Z"_s, u"2027-03-14T11:30:00Z"_s, u"2027-03-15T11:30:00Z"_s};
    QTest::newRow("New York autumn change")
        << vevent("DTSTART;TZID=America/New_York:20271106T073000\nRRULE:FREQ=DAILY;COUNT=3") << y2027 << y2028
        << QStringList{u"2027-11-06T11:30:00Z"_s, u"2027-11-07T12:30:00Z"_s, u"2027-11-08T12:30:00Z"_s};
    // On 28 March the Berlin clock jumps from 02:00 to 03:00, so 02:30 does not exist. Read with
    // the earlier +01:00 it is 01:30 UTC, which the clock then shows as 03:30; the day is not
    // dropped.
    QTest::newRow("a skipped time takes the offset before the change")
        << vevent("DTSTART;TZID=Europe/Berlin:20270327T023000\nRRULE:FREQ=DAILY;COUNT=3") << y2027 << y2028
        << QStringList{u"2027-03-27T01:30:00Z"_s, u"2027-03-28T01:30:00Z"_s, u"2027-03-29T00:30:00Z"_s};
    // On 31 October 02:30 comes twice, at 00:30 UTC and again at 01:30 UTC. Only the first counts,
    // so an action is not sent twice.
    QTest::newRow("a repeated time fires once, at its first occurrence")
        << vevent("DTSTART;TZID=Europe/Berlin:20271030T023000\nRRULE:FREQ=DAILY;COUNT=3") << y2027 << y2028
        << QStringList{u"2027-10-30T00:30:00Z"_s, u"2027-10-31T00:30:00Z"_s, u"2027-11-01T01:30:00Z"_s};
    // The limit is late on Wednesday 10 March, so that day's firing is still in and Friday the
    // 12th is out.
    QTest::newRow("weekly BYDAY until a UTC time")
        << vevent("DTSTART;TZID=Europe/Berlin:20270301T073000\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;UNTIL=20270310T235959Z")
        << y2027 << y2028
        << QStringList{u"2027-03-01T06:30:00Z"_s, u"2027-03-03T06:30:00Z"_s, u"2027-03-05T06:30:00Z"_s,
               u"2027-03-08T06:30:00Z"_s, u"2027-03-10T06:30:00Z"_s};
    // 06:30 UTC is exactly 07:30 in Berlin on 3 March, so the limit itself belongs to the rule.
    QTest::newRow("UNTIL on a firing includes it")
        << vevent("DTSTART;TZID=Europe/Berlin:20270301T073000\nRRULE:FREQ=DAILY;UNTIL=20270303T063000Z") << y2027
        << y2028 << QStringList{u"2027-03-01T06:30:00Z"_s, u"2027-03-02T06:30:00Z"_s, u"2027-03-03T06:30:00Z"_s};
    // The firing is at 22:00 on the last day; taking the date as its midnight would lose it.
    QTest::newRow("UNTIL as a date includes that day")
        << vevent("DTSTART;TZID=Europe/Berlin:20270301T220000\nRRULE:FREQ=DAILY;UNTIL=20270302") << y2027 << y2028
        << QStringList{u"2027-03-01T21:00:00Z"_s, u"2027-03-02T21:00:00Z"_s};
    // 24 December is a Friday and would otherwise fire. The window ends at the start of the 28th,
    // which makes Monday the 27th the last one.
    QTest::newRow("EXDATE skips a holiday")
        << vevent("DTSTART;TZID=Europe/Berlin:20271220T073000\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\n"
                  "EXDATE;TZID=Europe/Berlin:20271224T073000")
        << y2027 << QStringLiteral("2027-12-28T00:00:00Z")
        << QStringList{u"2027-12-20T06:30:00Z"_s, u"2027-12-21T06:30:00Z"_s, u"2027-12-22T06:30:00Z"_s,
               u"2027-12-23T06:30:00Z"_s, u"2027-12-27T06:30:00Z"_s};
    // COUNT is used up before the exceptions are taken out: the rule gives the 22nd to the 26th,
    // and removing two days leaves three firings instead of adding later ones.
    QTest::newRow("EXDATE as dates, two on one line") << vevent(
        "DTSTART;TZID=Europe/Berlin:20271222T073000\nRRULE:FREQ=DAILY;COUNT=5\nEXDATE;VALUE=DATE:20271224,20271225")
                                                      << y2027 << y2028
                                                      << QStringList{u"2027-12-22T06:30:00Z"_s,
                                                             u"2027-12-23T06:30:00Z"_s, u"2027-12-26T06:30:00Z"_s};
    // 11:00 UTC is 12:00 in Berlin, so the exception is matched as a moment in time and not by its
    // written digits.
    QTest::newRow("EXDATE in UTC") << vevent(
        "DTSTART;TZID=Europe/Berlin:20270101T120000\nRRULE:FREQ=DAILY;COUNT=3\nEXDATE:20270102T110000Z")
                                   << y2027 << y2028
                                   << QStringList{u"2027-01-01T11:00:00Z"_s, u"2027-01-03T11:00:00Z"_s};
    // The added time is sorted in between the two weekly firings and does not count towards
    // COUNT=2.
    QTest::newRow("RDATE adds a firing") << vevent(
        "DTSTART;TZID=Europe/Berlin:20270301T073000\nRRULE:FREQ=WEEKLY;COUNT=2\n"
        "RDATE;TZID=Europe/Berlin:20270303T120000")
                                         << y2027 << y2028
                                         << QStringList{u"2027-03-01T06:30:00Z"_s, u"2027-03-03T11:00:00Z"_s,
                                                u"2027-03-08T06:30:00Z"_s};
    // A date without a time takes 07:30 from DTSTART, and the offset of its own day: in July that
    // is +02:00, hence 05:30 UTC.
    QTest::newRow("RDATE as a date at the event's time")
        << vevent("DTSTART;TZID=Europe/Berlin:20270301T073000\nRDATE;VALUE=DATE:20270704") << y2027 << y2028
        << QStringList{u"2027-03-01T06:30:00Z"_s, u"2027-07-04T05:30:00Z"_s};
    QTest::newRow("once, in UTC") << vevent("DTSTART:20270615T180000Z") << y2027 << y2028
                                  << QStringList{u"2027-06-15T18:00:00Z"_s};
    // With neither a Z nor a TZID the time is read in the zone set by initTestCase(), at +02:00 on
    // that day.
    QTest::newRow("floating time is the machine's")
        << vevent("DTSTART:20270329T073000") << y2027 << y2028 << QStringList{u"2027-03-29T05:30:00Z"_s};
    // The rules for skipped and repeated times hold for floating times too: 02:30 on 28 March
    // gives 01:30 UTC, and on 31 October the first 02:30 gives 00:30 UTC.
    QTest::newRow("floating times across the machine's changes")
        << vevent("DTSTART:20270327T023000\nRRULE:FREQ=DAILY;COUNT=2") + vevent("DTSTART:20271031T023000") << y2027
        << y2028 << QStringList{u"2027-03-27T01:30:00Z"_s, u"2027-03-28T01:30:00Z"_s, u"2027-10-31T00:30:00Z"_s};
    // Both ends of the window fall on a firing. Windows that follow one another therefore give
    // each firing once.
    QTest::newRow("the window: from included, to excluded")
        << vevent("DTSTART:20270101T100000Z\nRRULE:FREQ=DAILY") << QStringLiteral("2027-05-02T10:00:00Z")
        << QStringLiteral("2027-05-04T10:00:00Z") << QStringList{u"2027-05-02T10:00:00Z"_s, u"2027-05-03T10:00:00Z"_s};
    // The step of two weeks has to be counted from the start: 12 March 2027 is 1940 weeks after 5
    // January 1990, an even number, so it fires and the 5th and 19th do not.
    QTest::newRow("a rule begun long ago")
        << vevent("DTSTART;TZID=Europe/Berlin:19900105T220000\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=FR")
        << QStringLiteral("2027-03-01T00:00:00Z") << QStringLiteral("2027-04-01T00:00:00Z")
        << QStringList{u"2027-03-12T21:00:00Z"_s, u"2027-03-26T21:00:00Z"_s};
    // Five does not divide 24, so the hours differ from day to day and the phase cannot be had
    // from the date alone. The first expected firing is 238105 hours after the start, which is
    // 47621 steps of five.
    QTest::newRow("an hourly rule begun long ago keeps its step")
        << vevent("DTSTART;TZID=Europe/Berlin:20000101T000500\nRRULE:FREQ=HOURLY;INTERVAL=5")
        << QStringLiteral("2027-03-01T00:00:00Z") << QStringLiteral("2027-03-01T12:00:00Z")
        << QStringList{u"2027-03-01T00:05:00Z"_s, u"2027-03-01T05:05:00Z"_s, u"2027-03-01T10:05:00Z"_s};
    // The later event stands first in the file; the result is ordered by time, not by position.
    QTest::newRow("two events in time order")
        << vevent("DTSTART:20270301T120000Z", "scene recall 2") + vevent("DTSTART:20270301T080000Z") << y2027 << y2028
        << QStringList{u"2027-03-01T08:00:00Z"_s, u"2027-03-01T12:00:00Z"_s};
    // The event is accepted and loads without an error, but adds no firings.
    QTest::newRow("a cancelled event fires nothing")
        << vevent("DTSTART:20270301T120000Z\nSTATUS:CANCELLED") << y2027 << y2028 << QStringList{};
}

void TestSchedule::expansion()
{
    QFETCH(QByteArray, events);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, expected);
    const Schedule schedule = loaded(calendar(events));
    QCOMPARE(utcTimes(schedule.firings(utc(from.toLatin1()), utc(to.toLatin1()))), expected);
}

void TestSchedule::localTimeCarriesItsOffset()
{
    const Schedule schedule = loaded(calendar(vevent("DTSTART;TZID=America/New_York:20270329T013000\nSUMMARY:Early")));
    const std::vector<Firing> firings = schedule.firings(utc("2027-03-01T00:00:00Z"), utc("2027-04-01T00:00:00Z"));
    QCOMPARE(firings.size(), 1U);
    // 01:30 in New York is 05:30 UTC on that day, shown as 07:30 in the machine's zone and not in
    // the event's.
    QCOMPARE(firings[0].local.toString(Qt::ISODate), QStringLiteral("2027-03-29T07:30:00+02:00"));
    QCOMPARE(firings[0].action, QStringLiteral("power on"));
}

void TestSchedule::calendarProgramExports()
{
    QFile google(kFixtures + QStringLiteral("google-export.ics"));
    QVERIFY(google.open(QIODevice::ReadOnly));
    const Schedule lobby = loaded(google.readAll());
    // The bounds have different offsets because the clock changes in between: local midnight is
    // +01:00 on 22 March and +02:00 on 1 April.
    const std::vector<Firing> week = lobby.firings(utc("2027-03-22T00:00:00+01:00"), utc("2027-04-01T00:00:00+02:00"));
    QStringList mornings;
    int noons = 0;
    int nights = 0;
    for (const Firing& f : week) {
        QVERIFY(!f.conflict);
        if (f.action == QLatin1String("power on"))
            mornings << f.local.toString(QStringLiteral("MM-dd HH:mm ")) + f.summary;
        noons += f.action == QLatin1String("scene recall 3");
        nights += f.action == QLatin1String("power off");
    }
    // Good Friday left out; the moved Wednesday at its new time, with its own summary.
    QCOMPARE(mornings,
        (QStringList{u"03-22 07:30 Morning"_s, u"03-23 07:30 Morning"_s, u"03-24 07:30 Morning"_s,
            u"03-25 07:30 Morning"_s, u"03-29 07:30 Morning"_s, u"03-30 07:30 Morning"_s,
            u"03-31 08:15 Morning (late delivery)"_s}));
    // The window covers ten local days, 22 to 31 March, with one noon and one night firing on
    // each, weekends included.
    QCOMPARE(noons, 10);
    QCOMPARE(nights, 10);

    // A zone the system does not know by that name, defined in the file.
    QFile outlook(kFixtures + QStringLiteral("outlook-export.ics"));
    QVERIFY(outlook.open(QIODevice::ReadOnly));
    // The expected moments are those of the Berlin autumn change above, so the zone's definition
    // in the file must give the same offsets on both sides of 31 October.
    QCOMPARE(utcTimes(loaded(outlook.readAll()).firings(utc("2027-01-01T00:00:00Z"), utc("2028-01-01T00:00:00Z"))),
        (QStringList{u"2027-10-29T05:30:00Z"_s, u"2027-10-30T05:30:00Z"_s, u"2027-10-31T06:30:00Z"_s,
            u"2027-11-01T06:30:00Z"_s}));
}

void TestSchedule::refused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    // calendar() puts the first event line at line 4; vevent() adds UID and SUMMARY before the lines.
    const QByteArray start = "DTSTART;TZID=Europe/Berlin:20270301T073000";
    // A missing property has no line of its own, so the line where the event begins is reported.
    QTest::newRow("no DTSTART") << calendar(vevent("DESCRIPTION:x")) << 4 << u"no DTSTART"_s;
    QTest::newRow("a date that is none") << calendar(vevent("DTSTART:20271345T250000")) << 7
                                         << u"DTSTART: no such date"_s;
    QTest::newRow("an all-day event") << calendar(vevent("DTSTART;VALUE=DATE:20270301")) << 7 << u"time of day"_s;
    QTest::newRow("unknown time zone") << calendar(vevent("DTSTART;TZID=Mars/Olympus:20270301T073000")) << 7
                                       << "unknown time zone \"Mars/Olympus\"";
    QTest::newRow("unknown RRULE frequency") << calendar(vevent(start + "\nRRULE:FREQ=SOMETIMES")) << 8 << u"RRULE"_s;
    QTest::newRow("unknown RRULE day") << calendar(vevent(start + "\nRRULE:FREQ=WEEKLY;BYDAY=XX")) << 8 << u"RRULE"_s;
    QTest::newRow("COUNT and UNTIL") << calendar(vevent(start + "\nRRULE:FREQ=DAILY;COUNT=3;UNTIL=20270501T000000Z"))
                                     << 8 << u"RRULE"_s;
    // The frequency is a known one, but nothing finer than hourly is taken.
    QTest::newRow("every minute") << calendar(vevent(start + "\nRRULE:FREQ=MINUTELY")) << 8 << u"hourly"_s;
    QTest::newRow("unknown STATUS") << calendar(vevent(start + "\nSTATUS:MAYBE")) << 8 << u"STATUS"_s;
    QTest::newRow("bad EXDATE zone") << calendar(vevent(start + "\nEXDATE;TZID=Nowhere:20270302T073000")) << 8
                                     << u"unknown time zone"_s;
    // Written out without vevent(), which would always add an action.
    QTest::newRow("no action") << calendar("BEGIN:VEVENT\nUID:a\n" + start + "\nEND:VEVENT\n") << 4
                               << u"no X-TESSARA-ACTION"_s;
    QTest::newRow("an empty action") << calendar(vevent(start, "")) << 8 << u"empty"_s;
    QTest::newRow("a scene that is none") << calendar(vevent(start, "scene recall 17")) << 8 << u"scene number"_s;
    QTest::newRow("a request a schedule cannot make") << calendar(vevent(start, "reboot now")) << 8 << "\"reboot\"";
    // The numbers are whole and within range, but the first, 3, is greater than the third, 2.
    QTest::newRow("a block upside down") << calendar(vevent(start, "power off 3,1,2,2")) << 8 << u"no block"_s;
    QTest::newRow("two actions") << calendar(vevent(start + "\nX-TESSARA-ACTION:power off")) << 8 + 1 << u"second"_s;
    QTest::newRow("a line without a colon") << calendar(vevent(start + "\nGARBAGE")) << 8 << u"NAME:VALUE"_s;
    QTest::newRow("a folded line counts from its start")
        << calendar(vevent(start + "\nRRULE:FREQ=WEEKLY;BY\n DAY=XX")) << 8 << u"RRULE"_s;
    QTest::newRow("END that does not match")
        << calendar("BEGIN:VEVENT\nDTSTART:20270301T073000Z\nEND:VTODO\n") << 6 << u"END:VTODO where END:VEVENT"_s;
    QTest::newRow("no END:VCALENDAR") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n") << 1 << u"no END:VCALENDAR"_s;
    // A complete event inside does not help: nothing is loaded from a calendar that is not closed,
    // and the line is that of its BEGIN.
    QTest::newRow("no END:VCALENDAR, an event with a zone") << QByteArray(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20270313T023000\r\n"
        "X-TESSARA-ACTION:power on\r\nEND:VEVENT\r\n") << 1 << u"no END:VCALENDAR"_s;
    QTest::newRow("text before the calendar")
        << QByteArray("hello\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n") << 1 << u"NAME:VALUE"_s;
    // There is no line to point at, so the number is 0 and refused() does not look for a line in
    // the message.
    QTest::newRow("an empty file") << QByteArray() << 0 << u"no BEGIN:VCALENDAR"_s;
    // The _qba literal keeps its full length, so the NUL gets into the file; as a plain C string
    // the text would end there.
    QTest::newRow("a NUL byte") << calendar(vevent(start + "\nSUMMARY:a\0b"_qba)) << 8 << u"NUL"_s;
}

void TestSchedule::refused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QString, reason);
    const LoadResult result = load(file);
    QVERIFY2(!result, qPrintable(QString::fromUtf8(file)));
    // Only a part of the reason is compared, so the rest of the wording may change without
    // touching the rows.
    QVERIFY2(result.reason.contains(reason), qPrintable(result.message()));
    QCOMPARE(result.line, line);
    if (line > 0)
        QVERIFY(result.message().startsWith(QStringLiteral("line %1: ").arg(line)));
}

void TestSchedule::actionsPassTheGivenCheck()
{
    QStringList seen;
    // A check returns an empty string to accept an action and the reason to refuse it. Every text
    // it is given is recorded, so the test also proves what form the action has by then.
    const ActionCheck onlyScenes = [&](const QString& action) {
        seen << action;
        return action.startsWith(QLatin1String("scene")) ? QString() : QStringLiteral("not allowed here");
    };
    const QByteArray start = "DTSTART:20270301T073000Z";
    QVERIFY(load(calendar(vevent(start, "scene recall 3")), onlyScenes));
    // The file holds a backslash before each comma; the check must get the text with the
    // backslashes removed.
    const LoadResult refused = load(calendar(vevent(start, "power on 1\\,1\\,2\\,2")), onlyScenes);
    QVERIFY(!refused);
    QCOMPARE(refused.line, 8);
    QVERIFY(refused.reason.contains(QLatin1String("not allowed here")));
    // Escaped as calendar programs escape text.
    QCOMPARE(seen, (QStringList{u"scene recall 3"_s, u"power on 1,1,2,2"_s}));
}

void TestSchedule::defaultActionCheck_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("fault"); // empty: taken
    QTest::newRow("scene") << u"scene recall 16"_s << QString();
    QTest::newRow("power on the whole wall") << u"power on"_s << QString();
    // Block numbers run from 1, so 16 is still taken here while the 0 further down is refused.
    QTest::newRow("power off a block") << u"power off 1,1,16,16"_s << QString();
    QTest::newRow("merge with a matrix input") << u"merge 1,1,2,2 HDMI --input 7"_s << QString();
    QTest::newRow("source") << u"source 2,2,2,2 VGA"_s << QString();
    QTest::newRow("unmerge") << u"unmerge 1,1,2,2"_s << QString();
    QTest::newRow("scene polling") << u"scene-polling off"_s << QString();
    QTest::newRow("roll polling") << u"roll-polling on"_s << QString();
    // The words are well formed, but a schedule may only recall scenes; the reason names the form
    // that is accepted.
    QTest::newRow("scene save is no schedule's") << u"scene save 3"_s << u"scene recall N"_s;
    QTest::newRow("scene 0") << u"scene recall 0"_s << u"scene number"_s;
    QTest::newRow("power sideways") << u"power sideways"_s << u"power on|off"_s;
    QTest::newRow("a block outside the wall") << u"power on 0,1,2,2"_s << u"no block"_s;
    QTest::newRow("a block of three numbers") << u"unmerge 1,1,2"_s << u"no block"_s;
    QTest::newRow("merge without a source") << u"merge 1,1,2,2"_s << u"merge BLOCK SOURCE"_s;
    QTest::newRow("a matrix input too high") << u"merge 1,1,2,2 HDMI --input 1024"_s << u"matrix input"_s;
    QTest::newRow("polling maybe") << u"roll-polling maybe"_s << u"roll-polling on|off"_s;
    QTest::newRow("a raw frame") << u"send E0 10"_s << u"\"send\""_s;
}

void TestSchedule::defaultActionCheck()
{
    QFETCH(QString, action);
    QFETCH(QString, fault);
    const QString found = checkActionWords(action);
    // An accepted action needs its own test, because every text contains the empty string and
    // contains() would pass whatever was found.
    QVERIFY2(fault.isEmpty() ? found.isEmpty() : found.contains(fault), qPrintable(found));
}

void TestSchedule::conflicts_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    // Given as hours, minutes and seconds in UTC, and put into the second event's DTSTART on 2
    // March.
    QTest::addColumn<QByteArray>("secondStart");
    QTest::addColumn<bool>("conflict");

    QTest::newRow("power on and off") << QByteArray("power on") << QByteArray("power off") << QByteArray("073000")
                                      << true;
    // 07:30:45 falls in the same minute as 07:30:00 and conflicts with it; 07:31:00 in the next
    // row does not.
    QTest::newRow("within the same minute")
        << QByteArray("power off") << QByteArray("power on") << QByteArray("073045") << true;
    QTest::newRow("the next minute") << QByteArray("power off") << QByteArray("power on") << QByteArray("073100")
                                     << false;
    // A power request without a block stands for the whole wall, so it overlaps any block.
    QTest::newRow("the wall and a block")
        << QByteArray("power on") << QByteArray("power off 2,2,3,3") << QByteArray("073000") << true;
    // The blocks meet only at 2,2, and one shared panel is enough.
    QTest::newRow("blocks sharing a panel")
        << QByteArray("power on 1,1,2,2") << QByteArray("power off 2,2,3,3") << QByteArray("073000") << true;
    QTest::newRow("blocks apart") << QByteArray("power on 1,1,2,2") << QByteArray("power off 3,3,4,4")
                                  << QByteArray("073000") << false;
    // Asking for the same thing twice is harmless; a conflict needs requests that contradict each
    // other.
    QTest::newRow("two power on") << QByteArray("power on") << QByteArray("power on") << QByteArray("073000") << false;
    QTest::newRow("different scenes") << QByteArray("scene recall 3") << QByteArray("scene recall 4")
                                      << QByteArray("073000") << true;
    QTest::newRow("the same scene") << QByteArray("scene recall 3") << QByteArray("scene recall 3")
                                    << QByteArray("073000") << false;
    // Power and scenes are different kinds of request and are not held against each other.
    QTest::newRow("power and a scene") << QByteArray("power on") << QByteArray("scene recall 4") << QByteArray("073000")
                                       << false;
}

void TestSchedule::conflicts()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, secondStart);
    QFETCH(bool, conflict);
    // The first event fires on 1 and 2 March and the second only on the 2nd, so the 1st serves as
    // a day without conflict. The third event, in the same minute, belongs to neither kind and
    // must stay unmarked.
    const Schedule schedule = loaded(calendar(vevent("DTSTART:20270301T073000Z\nRRULE:FREQ=DAILY;COUNT=2", first)
        + vevent("DTSTART:20270302T" + secondStart + "Z", second)
        + vevent("DTSTART:20270302T073000Z", "roll-polling on")));
    const std::vector<Firing> day = schedule.firings(utc("2027-03-02T00:00:00Z"), utc("2027-03-03T00:00:00Z"));
    QCOMPARE(day.size(), 3U);
    for (const Firing& f : day) {
        // Only the two events under test may be marked, and both of them, not just the later one.
        const bool party = f.action != QLatin1String("roll-polling on");
        QCOMPARE(f.conflict, party && conflict);
    }
    // A window that starts inside the minute still sees the other party.
    const std::vector<Firing> late = schedule.firings(utc("2027-03-02T07:30:30Z"), utc("2027-03-03T00:00:00Z"));
    // The window opens at 07:30:30, so the firing at 07:30:45 is the only one left in it. It must
    // still be marked because of a firing at 07:30:00 that the window does not return.
    if (conflict && secondStart == "073045")
        QVERIFY(late.size() == 1 && late[0].conflict);
    // The day before has no second party.
    QVERIFY(!schedule.firings(utc("2027-03-01T00:00:00Z"), utc("2027-03-02T00:00:00Z")).at(0).conflict);
}

void TestSchedule::catchUp_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("lastRun");
    QTest::addColumn<QString>("now");
    // How far back from now a missed firing may lie and still be applied.
    QTest::addColumn<int>("hours");
    QTest::addColumn<QStringList>("applied"); // local time and action

    // Every day: 07:30 power on, 12:00 scene 3, 18:00 scene 5, 22:00 power off (Berlin).
    QTest::newRow("down overnight, twelve hours")
        << QByteArray() << u"2027-03-02T21:00:00+01:00"_s << u"2027-03-03T13:00:00+01:00"_s << 12
        << QStringList{u"07:30 power on"_s, u"12:00 scene recall 3"_s};
    // Six firings were missed, all within 36 hours. Of the power requests the 07:30 on 3 March is
    // the last, and of the scenes the 12:00 on that day; the earlier ones have been overtaken and
    // are left out.
    QTest::newRow("a day back, only the latest of each kind")
        << QByteArray() << u"2027-03-02T06:00:00+01:00"_s << u"2027-03-03T13:00:00+01:00"_s << 36
        << QStringList{u"07:30 power on"_s, u"12:00 scene recall 3"_s};
    // Three hours before 13:00 is 10:00, so the 07:30 request is too old, while the scene at 12:00
    // is still in reach.
    QTest::newRow("the power request too long ago")
        << QByteArray() << u"2027-03-02T21:00:00+01:00"_s << u"2027-03-03T13:00:00+01:00"_s << 3
        << QStringList{u"12:00 scene recall 3"_s};
    // Scene and power are chosen separately, and what is left is applied in time order: the scene
    // of 18:00 first, then the power off of 22:00.
    QTest::newRow("down in the evening: the night")
        << QByteArray() << u"2027-03-03T17:00:00+01:00"_s << u"2027-03-03T23:00:00+01:00"_s << 12
        << QStringList{u"18:00 scene recall 5"_s, u"22:00 power off"_s};
    QTest::newRow("zero hours: nothing") << QByteArray() << u"2027-03-02T21:00:00+01:00"_s
                                         << u"2027-03-03T13:00:00+01:00"_s << 0 << QStringList{};
    QTest::newRow("nothing missed") << QByteArray() << u"2027-03-03T12:30:00+01:00"_s << u"2027-03-03T13:00:00+01:00"_s
                                    << 12 << QStringList{};
    // The minute of the last run is left out and, in the next row, the minute of the start is
    // included. That is the reverse of the window used by firings().
    QTest::newRow("a firing at the minute of the stop was not missed")
        << QByteArray() << u"2027-03-03T12:00:00+01:00"_s << u"2027-03-03T13:00:00+01:00"_s << 12 << QStringList{};
    QTest::newRow("a firing at the minute of the start is caught up")
        << QByteArray() << u"2027-03-03T11:00:00+01:00"_s << u"2027-03-03T12:00:00+01:00"_s << 12
        << QStringList{u"12:00 scene recall 3"_s};
    // The added power off meets the daily power on at 07:30. Neither can be preferred, so no power
    // request is applied, while the scene is not affected.
    QTest::newRow("the latest power request in conflict: no power request")
        << vevent("DTSTART;TZID=Europe/Berlin:20270303T073000", "power off") << u"2027-03-02T21:00:00+01:00"_s
        << u"2027-03-03T13:00:00+01:00"_s << 12 << QStringList{u"12:00 scene recall 3"_s};
}

void TestSchedule::catchUp()
{
    QFETCH(QByteArray, extra);
    QFETCH(QString, lastRun);
    QFETCH(QString, now);
    QFETCH(int, hours);
    QFETCH(QStringList, applied);
    // Ends at the T so that each event below can add its own time of day.
    const QByteArray daily = "DTSTART;TZID=Europe/Berlin:20270301T";
    const Schedule schedule = loaded(calendar(vevent(daily + "073000\nRRULE:FREQ=DAILY", "power on")
        + vevent(daily + "120000\nRRULE:FREQ=DAILY", "scene recall 3")
        + vevent(daily + "180000\nRRULE:FREQ=DAILY", "scene recall 5")
        + vevent(daily + "220000\nRRULE:FREQ=DAILY", "power off") + extra));
    QStringList got;
    // The times are shown in the machine's zone, which is Berlin here, so the expected texts match
    // the times in the daily events.
    for (const Firing& f : schedule.catchUp(utc(lastRun.toLatin1()), utc(now.toLatin1()), hours))
        got << f.local.toString(QStringLiteral("HH:mm ")) + f.action;
    QCOMPARE(got, applied);
}

QTEST_GUILESS_MAIN(TestSchedule)
#include "test_schedule.moc"
