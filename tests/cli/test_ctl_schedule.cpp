// tessara-ctl schedule: the coming firings of the data directory's schedule, and checking and
// importing a schedule file.

#include "support/ctl.h"
#include "support/filesizelimit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using tessara::test::ctl;
using namespace Qt::StringLiterals;

namespace {

// Writes small calendars into temporary directories, runs the tool's schedule verbs on them and
// checks the output, the exit code and the file left behind. calendar() wraps the events that
// daily() builds, DataDir holds them as schedule.ics, and the tool gets the directory by
// --data-dir. Tests that expect exact times set --from, so their results do not depend on the day
// of the run. A fault in a file ends with 1, wrong arguments with 2.
QByteArray calendar(const QByteArray& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tessara tests//EN\r\n" + events + "END:VCALENDAR\r\n";
}

QByteArray daily(const QByteArray& time, const QByteArray& action, const QByteArray& summary)
{
    // The UID is the time of day, so events at one time share it, as the two in
    // nextMarksConflicts() do. The start is wall-clock time in Berlin on 1 March 2027; earlier
    // dates have no firing.
    return "BEGIN:VEVENT\r\nUID:" + time + "\r\nDTSTART;TZID=Europe/Berlin:20270301T" + time
        + "\r\nRRULE:FREQ=DAILY\r\nSUMMARY:" + summary + "\r\nX-TESSARA-ACTION:" + action + "\r\nEND:VEVENT\r\n";
}

const QByteArray kWorkday = calendar(daily("073000", "power on", "Morning") + daily("120000", "scene recall 3", "Noon")
    + daily("220000", "power off", "Night"));
// Line 9 holds the fault.
const QByteArray kBroken = calendar("BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20270301T073000Z\r\nRRULE:FREQ=SOMETIMES\r\n"
                                    "X-TESSARA-ACTION:power on\r\nEND:VEVENT\r\n")
                               .replace("UID:x\r\n", "UID:x\r\nSUMMARY:a\r\nDESCRIPTION:b\r\n");

struct DataDir {
    QTemporaryDir dir;
    explicit DataDir(const QByteArray& schedule = QByteArray())
    {
        // No file is written for an empty array, so DataDir() stands for a directory without a
        // schedule, not for one with an empty schedule.
        if (!schedule.isEmpty())
            write(QStringLiteral("schedule.ics"), schedule);
    }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return file.fileName();
    }
    [[nodiscard]] QByteArray schedule() const
    {
        QFile file(dir.filePath(QStringLiteral("schedule.ics")));
        // A missing file also reads as empty; the tests compare with a calendar that is not, so a
        // lost schedule fails them.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    [[nodiscard]] QString path() const { return dir.path(); }
};

QStringList lines(const QString& text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestCtlSchedule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void nextListsTheFiringsInOrder();
    void nextAsJson();
    void nextCountsDaysFromNow();
    void nextMarksConflicts();
    void nextWithoutASchedule();
    void nextRefusesABrokenSchedule();
    void checkNamesTheLine();
    void importReplacesTheSchedule();
    void importOfABrokenFileKeepsTheOldOne();
    void badUsage_data();
    void badUsage();
};

// Qt Test calls this before the first test, and processes started later inherit the zone. The
// offsets +01:00 and +02:00 in the expected lines depend on it.
void TestCtlSchedule::initTestCase()
{
    // The times shown are the machine's local times.
    qputenv("TZ", "Europe/Berlin");
}

void TestCtlSchedule::nextListsTheFiringsInOrder()
{
    const DataDir data(kWorkday);
    // Clocks go forward in the night to 28 March 2027, so the offset changes from +01:00 to +02:00
    // while 07:30 stays 07:30. Twenty-four hours after the start is 22:00+02:00 on the 28th, and
    // the Night firing at that moment is not expected.
    const auto run = ctl({u"schedule"_s, u"next"_s, u"--from"_s, u"2027-03-27T21:00:00"_s, u"--days"_s, u"1"_s,
        u"--data-dir"_s, data.path()});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(lines(run.out),
        (QStringList{u"2027-03-27T22:00:00+01:00  power off  Night"_s,
            u"2027-03-28T07:30:00+02:00  power on  Morning"_s, u"2027-03-28T12:00:00+02:00  scene recall 3  Noon"_s}));
}

void TestCtlSchedule::nextAsJson()
{
    const DataDir data(kWorkday);
    const auto run = ctl({u"schedule"_s, u"next"_s, u"--json"_s, u"--from"_s, u"2027-03-29T00:00:00"_s, u"--days"_s,
        u"1"_s, u"--data-dir"_s, data.path()});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray expected{
        QJsonObject{
            {u"time"_s, u"2027-03-29T07:30:00+02:00"_s}, {u"action"_s, u"power on"_s}, {u"summary"_s, u"Morning"_s}},
        QJsonObject{
            {u"time"_s, u"2027-03-29T12:00:00+02:00"_s}, {u"action"_s, u"scene recall 3"_s}, {u"summary"_s, u"Noon"_s}},
        QJsonObject{
            {u"time"_s, u"2027-03-29T22:00:00+02:00"_s}, {u"action"_s, u"power off"_s}, {u"summary"_s, u"Night"_s}},
    };
    // Compared as parsed values, so blanks and key order are free, but an extra key would fail: a
    // firing without a conflict carries no conflict key.
    QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8()).array(), expected);
    QCOMPARE(lines(run.out).size(), 1);
}

void TestCtlSchedule::nextCountsDaysFromNow()
{
    // Without --from the count starts now, so the start is moved back to 2020 for the event to be
    // running already. One firing a day makes lines equal days: 7 by default, 2 with --days 2.
    const DataDir data(calendar(daily("120000", "scene recall 3", "Noon").replace("20270301", "20200101")));
    QCOMPARE(lines(ctl({u"schedule"_s, u"next"_s, u"--data-dir"_s, data.path()}).out).size(), 7);
    QCOMPARE(lines(ctl({u"schedule"_s, u"next"_s, u"--days"_s, u"2"_s, u"--data-dir"_s, data.path()}).out).size(), 2);
}

void TestCtlSchedule::nextMarksConflicts()
{
    // Same time, different actions: neither wins, and both are listed with the mark rather than
    // left out.
    const DataDir data(calendar(daily("073000", "power on", "Morning") + daily("073000", "power off", "Saving")));
    const QStringList args{u"schedule"_s, u"next"_s, u"--from"_s, u"2027-03-29T00:00:00"_s, u"--days"_s, u"1"_s,
        u"--data-dir"_s, data.path()};
    QCOMPARE(lines(ctl(args).out),
        (QStringList{u"2027-03-29T07:30:00+02:00  power on  Morning  (conflict: skipped)"_s,
            u"2027-03-29T07:30:00+02:00  power off  Saving  (conflict: skipped)"_s}));
    const QJsonArray json = QJsonDocument::fromJson(ctl(args + QStringList{u"--json"_s}).out.toUtf8()).array();
    QCOMPARE(json.size(), 2);
    QVERIFY(json[0].toObject()[u"conflict"_s].toBool() && json[1].toObject()[u"conflict"_s].toBool());
}

void TestCtlSchedule::nextWithoutASchedule()
{
    // An absent schedule is no error: exit 0 and an empty array that still parses, with the note
    // on standard error so that it does not mix with the JSON.
    const DataDir data;
    const auto run = ctl({u"schedule"_s, u"next"_s, u"--json"_s, u"--data-dir"_s, data.path()});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, u"[]\n"_s);
    QVERIFY(run.err.contains(u"no schedule"_s));
}

void TestCtlSchedule::nextRefusesABrokenSchedule()
{
    const DataDir data(kBroken);
    const auto run = ctl({u"schedule"_s, u"next"_s, u"--data-dir"_s, data.path()});
    QCOMPARE(run.exitCode, 1);
    // The fault is in RRULE. Before it come three calendar lines, BEGIN:VEVENT, UID, the inserted
    // SUMMARY and DESCRIPTION, and DTSTART: 3 + 1 + 1 + 2 + 1 = 8.
    QVERIFY2(run.err.contains(u"schedule.ics: line 9: "_s), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestCtlSchedule::checkNamesTheLine()
{
    const DataDir data;
    const QString good = data.write(u"good.ics"_s, kWorkday);
    const auto fine = ctl({u"schedule"_s, u"check"_s, good});
    QCOMPARE(fine.exitCode, 0);
    QCOMPARE(fine.out, good + u": 3 events, no fault\n"_s);

    const QString broken = data.write(u"broken.ics"_s, kBroken);
    const auto refused = ctl({u"schedule"_s, u"check"_s, broken});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(
        refused.err.startsWith(u"tessara-ctl schedule check: "_s + broken + u": line 9: "_s), qPrintable(refused.err));
    QVERIFY(refused.err.contains(u"RRULE"_s));

    const auto missing = ctl({u"schedule"_s, u"check"_s, data.dir.filePath(u"none.ics"_s)});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains(u"none.ics"_s));
}

void TestCtlSchedule::importReplacesTheSchedule()
{
    const DataDir data(calendar(daily("120000", "scene recall 3", "Noon")));
    // The source lies in another directory, and the old schedule has one event, so the count of 3
    // and the bytes below must come from the new file.
    const DataDir elsewhere;
    const QString file = elsewhere.write(u"new.ics"_s, kWorkday);
    const auto run = ctl({u"schedule"_s, u"import"_s, file, u"--data-dir"_s, data.path()});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, data.dir.filePath(u"schedule.ics"_s) + u": 3 events\n"_s);
    QCOMPARE(data.schedule(), kWorkday);
}

void TestCtlSchedule::importOfABrokenFileKeepsTheOldOne()
{
    const DataDir data(kWorkday);
    const QString broken = data.write(u"broken.ics"_s, kBroken);
    const auto run = ctl({u"schedule"_s, u"import"_s, broken, u"--data-dir"_s, data.path()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u"line 9: "_s), qPrintable(run.err));
    // Unchanged bytes mean that the file is checked before the old one is replaced.
    QCOMPARE(data.schedule(), kWorkday);

    const auto missing
        = ctl({u"schedule"_s, u"import"_s, data.dir.filePath(u"none.ics"_s), u"--data-dir"_s, data.path()});
    QCOMPARE(missing.exitCode, 1);
    QCOMPARE(data.schedule(), kWorkday);

    // A good file that the disk cannot take.
    const QString longer = data.write(
        u"longer.ics"_s, calendar(daily("080000", "power on", "Longer") + daily("090000", "power off", "x")));
    // Set after longer.ics is written, because the limit holds for this process too. The frame
    // from calendar() alone is 74 bytes, so the import cannot finish within 64.
    const tessara::test::FileSizeLimit fullDisk(64); // the tool inherits it
    QVERIFY(fullDisk.isActive());
    const auto full = ctl({u"schedule"_s, u"import"_s, longer, u"--data-dir"_s, data.path()});
    QCOMPARE(full.exitCode, 1);
    QVERIFY2(full.err.contains(u"the old file is as it was"_s), qPrintable(full.err));
    // A failed write must leave the old schedule whole, so the tool cannot write over it in place.
    QCOMPARE(data.schedule(), kWorkday);
}

void TestCtlSchedule::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no form") << QStringList{u"schedule"_s} << u"expected next, check or import"_s;
    QTest::newRow("unknown form") << QStringList{u"schedule"_s, u"later"_s} << u"\"later\""_s;
    QTest::newRow("zero days") << QStringList{u"schedule"_s, u"next"_s, u"--days"_s, u"0"_s} << u"--days"_s;
    QTest::newRow("a date without a time")
        << QStringList{u"schedule"_s, u"next"_s, u"--from"_s, u"2027-03-29"_s} << u"--from"_s;
    QTest::newRow("check without a file") << QStringList{u"schedule"_s, u"check"_s} << u"one FILE"_s;
    // The test creates neither file, yet the code is 2 and not 1: the arguments are counted before
    // a file is opened.
    QTest::newRow("import with two files") << QStringList{u"schedule"_s, u"import"_s, u"a"_s, u"b"_s} << u"one FILE"_s;
}

void TestCtlSchedule::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const auto run = ctl(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(u"tessara-ctl schedule: "_s) && run.err.contains(message), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestCtlSchedule)
#include "test_ctl_schedule.moc"
