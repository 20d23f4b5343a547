// Entries of schedule.ics edited and written back: what is written reads back as it was entered
// and fires as it says, a calendar program's file keeps what the editor does not hold, and a
// refused or meanwhile changed file is not written over.

#include "core/schedule/scheduleeditor.h"
#include "support/tempdatadir.h"

#include <QFile>
#include <QTest>

#include <ctime>

using namespace tessara;
using namespace tessara::schedule;
using namespace Qt::StringLiterals;

// Runs the schedule editor on a real schedule.ics in a temporary directory that Editor gives each
// test. A change goes through add, replace, remove or startAnew, which return an empty string on
// success and the reason otherwise. The outcome is then checked in the bytes on disk, in the
// editor's entries() and in the firings of its loaded schedule. A test that writes the file itself
// has to call read() before changing an entry, or the editor takes the file as changed by another
// program. Local times are right only after initTestCase has set the time zone.
Q_DECLARE_METATYPE(tessara::schedule::Entry)

namespace {

// The compiler joins the two adjacent literals, so the macro has to be a string literal itself.
// The closing slash lets fixture() append a bare file name.
const QString kFixtures = QStringLiteral(TESSARA_TEST_DATA "/schedule/");

// A file that cannot be opened gives an empty array and no failure here. Each caller counts the
// entries afterwards, so a missing fixture shows there at the latest.
QByteArray fixture(const QString& name)
{
    QFile file(kFixtures + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ISO text without an offset is taken as local time, so the result depends on TZ:
// "2027-03-22T00:00:00" is midnight in Berlin, 23:00 UTC on the day before.
QDateTime local(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Zone, UID, weekdays, last day and exceptions keep the defaults of Entry. A Weekdays entry made
// here therefore has no day chosen until the caller sets one.
Entry entry(const QString& action, Repeat repeat, const QDate& first, const QTime& time)
{
    Entry e;
    e.action = action;
    e.summary = u"Test "_s + action;
    e.repeat = repeat;
    e.first = first;
    e.time = time;
    return e;
}

// The local times (yyyy-MM-dd HH:mm) of the firings from `from` for 14 days.
QStringList firingTimes(const Schedule& schedule, const QDateTime& from, int event = -1)
{
    QStringList times;
    // A negative `event` takes the firings of all events. Otherwise it is the event's index, which
    // the tests use alike for entries() and for Firing::event.
    for (const Firing& f : schedule.firings(from, from.addDays(14))) {
        if (event < 0 || f.event == event)
            times << f.local.toString(u"yyyy-MM-dd HH:mm"_s);
    }
    return times;
}

// The constructor reads before any file exists, and that has to succeed: a missing schedule.ics is
// an empty schedule, not an error. `dir` must stay declared before `editor`, whose initializer
// asks it for the path.
struct Editor {
    Editor() { QVERIFY(editor.read()); }
    test::TempDataDir dir;
    ScheduleEditor editor{dir.file(u"schedule.ics"_s), checkActionWords};
};

} // namespace

class TestScheduleEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void writtenEntryReadsBackAndFires_data();
    void writtenEntryReadsBackAndFires();
    void entryFaultsAreRefused_data();
    void entryFaultsAreRefused();
    void calendarProgramFileKeepsWhatTheEntryDoesNotHold();
    void changedEventKeepsItsSummaryParametersAndCountsUp();
    void removingAnEventRemovesItsMovedRepetitions();
    void refusedFileIsKeptUntilStartedAnew();
    void fileChangedMeanwhileIsNotWrittenOver();
};

void TestScheduleEditor::initTestCase()
{
    // The zone is set before any test or data function runs, and tzset() makes the C library take
    // it up. The expected zone name, the VTIMEZONE check and the summer time rows all need Berlin,
    // whatever the machine is set to.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
}

void TestScheduleEditor::writtenEntryReadsBackAndFires_data()
{
    QTest::addColumn<Entry>("written");
    QTest::addColumn<QDate>("firstRead"); // where the first day moves to
    QTest::addColumn<QStringList>("firings");

    // 2027-03-01 is a Monday; summer time starts on 2027-03-28.
    Entry weekdays = entry(u"power on 1,1,2,2"_s, Repeat::Weekdays, QDate(2027, 3, 2), QTime(7, 30));
    // Index 0 is Monday. The first day given, 2 March, is a Tuesday, so the entry starts on
    // Wednesday the 3rd. Monday the 8th is an exception, and Wednesday the 10th, the last day,
    // still fires, which leaves two firings.
    weekdays.weekdays = {true, false, true, false, false, false, false}; // Monday, Wednesday
    weekdays.last = QDate(2027, 3, 10);
    weekdays.exceptions = {QDate(2027, 3, 8)};
    QTest::newRow("weekdays, first moved to a chosen day, last day, exception")
        << weekdays << QDate(2027, 3, 3) << QStringList{u"2027-03-03 07:30"_s, u"2027-03-10 07:30"_s};

    const Entry once = entry(u"scene recall 3"_s, Repeat::Once, QDate(2027, 3, 4), QTime(12, 0));
    QTest::newRow("once") << once << QDate(2027, 3, 4) << QStringList{u"2027-03-04 12:00"_s};

    // Five days, the 26th to the 30th, less two exceptions leave the 26th, 28th and 30th. The
    // clock goes forward on the 28th, and the firing has to stay at 22:15 local time instead of
    // moving to 23:15.
    Entry daily = entry(u"roll-polling off"_s, Repeat::Daily, QDate(2027, 3, 26), QTime(22, 15));
    daily.exceptions = {QDate(2027, 3, 27), QDate(2027, 3, 29)};
    daily.last = QDate(2027, 3, 30);
    QTest::newRow("daily across the change to summer time")
        << daily << QDate(2027, 3, 26)
        << QStringList{u"2027-03-26 22:15"_s, u"2027-03-28 22:15"_s, u"2027-03-30 22:15"_s};
}

void TestScheduleEditor::writtenEntryReadsBackAndFires()
{
    QFETCH(Entry, written);
    QFETCH(QDate, firstRead);
    QFETCH(QStringList, firings);
    Editor e;
    QCOMPARE(e.editor.add(written), QString());

    // A second editor reads the file from disk, so nothing the first one still holds in memory can
    // make the comparison pass.
    ScheduleEditor again(e.dir.file(u"schedule.ics"_s), checkActionWords);
    QVERIFY2(again.read(), qPrintable(again.loaded().message()));
    QCOMPARE(again.entries().size(), std::size_t(1));
    Entry read = again.entries().front();
    QCOMPARE(read.zone, QByteArray("Europe/Berlin"));
    QVERIFY(e.dir.read(u"schedule.ics"_s).contains("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"));
    QVERIFY(!read.uid.isEmpty());
    QCOMPARE(read.first, firstRead);
    // Only the values that writing fills in or moves are taken over: first day, zone and UID.
    // Everything else in the comparison has to come back as it was entered.
    Entry expected = written;
    expected.first = firstRead;
    expected.zone = read.zone;
    expected.uid = read.uid;
    QVERIFY(read == expected);
    // The 14 days counted from here reach past the last day of each row, so a firing after the
    // last day would show up as an extra one.
    const QDateTime dayBefore(written.first.addDays(-1), QTime(0, 0));
    QCOMPARE(firingTimes(*again.loaded().schedule, dayBefore), firings);

    // Changed and written again, it keeps its UID and fires as changed.
    read.time = QTime(9, 0);
    QCOMPARE(again.replace(0, read), QString());
    QCOMPARE(again.entries().front().uid, read.uid);
    QCOMPARE(again.entries().front().time, QTime(9, 0));
    QVERIFY(firingTimes(*again.loaded().schedule, dayBefore).first().endsWith(u"09:00"_s));
}

void TestScheduleEditor::entryFaultsAreRefused_data()
{
    QTest::addColumn<Entry>("bad");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("reason");
    // Valid but for the weekdays: none is chosen, which is already the first fault. The later rows
    // set Monday, so that each one fails for its own reason alone.
    const Entry good = entry(u"power off"_s, Repeat::Weekdays, QDate(2027, 3, 1), QTime(22, 0));
    QTest::newRow("no weekday") << good << int(EntryFault::NoWeekday) << u"day of the week"_s;
    Entry ends = good;
    ends.weekdays[0] = true;
    ends.last = QDate(2027, 2, 28);
    QTest::newRow("ends before it starts") << ends << int(EntryFault::EndsBeforeItStarts) << u"before the first"_s;
    // entryFault() looks at the shape of an entry and finds nothing wrong here. The refusal comes
    // from checkActionWords, which the editor was given, and its text names the words allowed.
    Entry wrong = good;
    wrong.weekdays[0] = true;
    wrong.action = u"power sideways"_s;
    QTest::newRow("action the check refuses") << wrong << int(EntryFault::None) << u"power on|off"_s;
    Entry none = wrong;
    none.action.clear();
    QTest::newRow("no action") << none << int(EntryFault::NoAction) << u"no action"_s;
}

void TestScheduleEditor::entryFaultsAreRefused()
{
    QFETCH(Entry, bad);
    QFETCH(int, fault);
    QFETCH(QString, reason);
    Editor e;
    QCOMPARE(int(entryFault(bad)), fault);
    const QString refused = e.editor.add(bad);
    QVERIFY2(refused.contains(reason), qPrintable(refused));
    // The directory starts without a schedule.ics, so its absence shows that a refused entry
    // writes nothing at all.
    QVERIFY(!QFile::exists(e.editor.path()));
}

// An event of a calendar program changed: the calendar's and the other events' properties, the
// event's own other properties and the time zone stay, and the other events fire as before.
void TestScheduleEditor::calendarProgramFileKeepsWhatTheEntryDoesNotHold()
{
    Editor e;
    QVERIFY(e.dir.write(u"schedule.ics"_s, fixture(u"google-export.ics"_s)));
    // Read again, because the Editor constructor read the directory while it was still empty.
    QVERIFY(e.editor.read());
    const QDateTime from = local("2027-03-22T00:00:00");
    // A copy, since replace() leaves the editor with a newly loaded schedule and the old firings
    // are still needed for the comparison below.
    const Schedule before = *e.editor.loaded().schedule;
    const std::vector<Entry> entries = e.editor.entries();
    QCOMPARE(entries.size(), std::size_t(4));
    QVERIFY(entries[1].foreign); // a moved repetition
    Entry noon = entries[2];
    QVERIFY(!noon.foreign);
    QCOMPARE(noon.repeat, Repeat::Daily);
    QCOMPARE(noon.last, QDate(2027, 3, 31));
    noon.time = QTime(12, 30);
    noon.action = u"scene recall 4"_s;
    QCOMPARE(e.editor.replace(2, noon), QString());

    const QByteArray written = e.dir.read(u"schedule.ics"_s);
    // These are looked for in the raw bytes, because Entry has no field for most of them and
    // reading the entries back would not show their loss.
    for (const QByteArray kept : {"X-WR-CALNAME:Lobby wall", "METHOD:PUBLISH", "CALSCALE:GREGORIAN",
             "PRODID:-//Google Inc//Google Calendar 70.9054//EN", "TZID:Europe/Berlin", "This is an event reminder",
             "TRANSP:TRANSPARENT", "SEQUENCE:1", "DTEND;TZID=Europe/Berlin:20270322T124500",
             "RECURRENCE-ID;TZID=Europe/Berlin:20270331T073000"})
        QVERIFY2(written.contains(kept), kept.constData());
    QVERIFY(written.contains("Switches the wall on before the shop opens"));
    // libical adds X-LIC-ERROR properties for lines it could not parse. None of them may end up in
    // the user's file.
    QVERIFY(!written.contains("X-LIC-ERROR"));
    const Schedule after = *e.editor.loaded().schedule;
    for (const int other : {0, 1, 3})
        QCOMPARE(firingTimes(after, from, other), firingTimes(before, from, other));
    // The window runs to 5 April, so it is the last day, 31 March, that ends the list at ten
    // firings and not the end of the window.
    const QStringList noonFirings = firingTimes(after, from, 2);
    QCOMPARE(noonFirings.size(), 10); // 22 ... 31 March
    QCOMPARE(noonFirings.last(), u"2027-03-31 12:30"_s);
    QCOMPARE(e.editor.entries()[2].action, u"scene recall 4"_s);
    QVERIFY(written.contains("\r\n")); // RFC 5545 line ends
}

// Calendar programs take the event with the higher SEQUENCE and later LAST-MODIFIED for the newer.
void TestScheduleEditor::changedEventKeepsItsSummaryParametersAndCountsUp()
{
    Editor e;
    QVERIFY(e.dir.write(u"schedule.ics"_s,
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:wall-on@test\r\n"
        "DTSTART:20270301T073000\r\nRRULE:FREQ=DAILY\r\nSUMMARY;LANGUAGE=en-gb:Wall on\r\n"
        "LAST-MODIFIED:20261220T093000Z\r\nSEQUENCE:3\r\nX-TESSARA-ACTION:power on\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n"));
    QVERIFY(e.editor.read());
    Entry entry = e.editor.entries().front();
    // DTSTART has neither a TZID nor a closing Z, which makes the time floating. Saving must not
    // give it a zone, so the new DTSTART is expected in the same bare form.
    QVERIFY(entry.zone.isEmpty()); // floating: the machine's time, and stays so
    entry.summary = u"Wall on early"_s;
    entry.time = QTime(7, 0);
    QCOMPARE(e.editor.replace(0, entry), QString());
    const QByteArray written = e.dir.read(u"schedule.ics"_s);
    QVERIFY(written.contains("SUMMARY;LANGUAGE=en-gb:Wall on early\r\n"));
    // One replace() raises the number by exactly one, from 3 to 4.
    QVERIFY(written.contains("SEQUENCE:4\r\n"));
    QVERIFY(written.contains("DTSTART:20270301T070000\r\n"));
    QVERIFY(written.contains("LAST-MODIFIED:"));
    QVERIFY(!written.contains("LAST-MODIFIED:20261220T093000Z"));
}

void TestScheduleEditor::removingAnEventRemovesItsMovedRepetitions()
{
    Editor e;
    QVERIFY(e.dir.write(u"schedule.ics"_s, fixture(u"google-export.ics"_s)));
    QVERIFY(e.editor.read());
    // The moved repetition, entry 1, is a VEVENT of its own that belongs to event 0. It has to go
    // along, so four entries become two and the noon event moves from index 2 to index 0.
    QCOMPARE(e.editor.remove(0), QString());
    QCOMPARE(e.editor.entries().size(), std::size_t(2));
    QCOMPARE(e.editor.entries()[0].summary, u"Noon offers"_s);
    QVERIFY(!e.dir.read(u"schedule.ics"_s).contains("@google.com\r\nRECURRENCE-ID"));
    QVERIFY(!e.dir.read(u"schedule.ics"_s).contains("late delivery"));
}

void TestScheduleEditor::refusedFileIsKeptUntilStartedAnew()
{
    Editor e;
    // The refused action is on the fifth line of this text, which is the line number expected
    // below, both in loaded() and in the message from add().
    const QByteArray broken = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:20270301T073000\r\n"
                              "X-TESSARA-ACTION:power sideways\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    QVERIFY(e.dir.write(u"schedule.ics"_s, broken));
    QVERIFY(!e.editor.read());
    QCOMPARE(e.editor.loaded().line, 5);
    const QString refused = e.editor.add(entry(u"power on"_s, Repeat::Once, QDate(2027, 3, 1), QTime(7, 0)));
    QVERIFY2(refused.contains(u"line 5"_s), qPrintable(refused));
    QCOMPARE(e.dir.read(u"schedule.ics"_s), broken);

    // startAnew() sets the refused file aside under another name before the editor begins with an
    // empty schedule, so its content is not lost. Only after that does add() work again.
    QCOMPARE(e.editor.startAnew(), QString());
    QCOMPARE(e.dir.read(u"schedule.ics.refused"_s), broken);
    QVERIFY(!e.editor.refused());
    QCOMPARE(e.editor.entries().size(), std::size_t(0));
    QCOMPARE(e.editor.add(entry(u"power on"_s, Repeat::Once, QDate(2027, 3, 1), QTime(7, 0))), QString());
    QCOMPARE(e.editor.entries().size(), std::size_t(1));
}

void TestScheduleEditor::fileChangedMeanwhileIsNotWrittenOver()
{
    Editor e;
    QCOMPARE(e.editor.add(entry(u"power on"_s, Repeat::Daily, QDate(2027, 3, 1), QTime(7, 0))), QString());
    const QByteArray imported = fixture(u"google-export.ics"_s);
    // Written behind the editor's back, with no read() after it. The editor still holds its own
    // single entry, and index 0 would now mean a different event in the file.
    QVERIFY(e.dir.write(u"schedule.ics"_s, imported));
    const QString refused = e.editor.remove(0);
    QVERIFY2(refused.contains(u"changed by another program"_s), qPrintable(refused));
    QCOMPARE(e.dir.read(u"schedule.ics"_s), imported);
    // The refusal also renews the list, so a further attempt chooses from what the file now holds.
    QCOMPARE(e.editor.entries().size(), std::size_t(4)); // read anew
}

QTEST_MAIN(TestScheduleEditor)
#include "test_scheduleeditor.moc"
