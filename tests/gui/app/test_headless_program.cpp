// tessara --headless as a service runs it: no display at all, the bus on a pseudo-terminal, a
// schedule entry due within the minute, a second program refused on the same data directory,
// scene roll polling switched by a request, and the wall's last state taken up at the start
// and kept at SIGTERM.

#include "support/program.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace tessara;
using namespace Qt::StringLiterals;

namespace {

// A scene store whose only wall is the last state, 2 x 3 panels ("大厅"): the header, sixteen
// empty slots, then the fixture's slot.
QByteArray storeWithLastState()
{
    // Sixteen header bytes and sixteen slots of 3616 bytes: 16 + 57856 = 57872, the offset at
    // which the last state begins.
    constexpr qsizetype kLastStateAt = 16 + 16 * 3616;
    QFile fixture(QStringLiteral(TESSARA_TEST_DATA "/lobby-slot.bin"));
    // An empty result stands for a fixture that could not be opened; initTestCase checks for it
    // before writing the store.
    if (!fixture.open(QIODevice::ReadOnly))
        return {};
    // The length is given because the literal contains zero bytes, at which a plain conversion
    // from a C string would stop.
    QByteArray store("DMQX\x10\0\0\0\x01\x11", 10);
    store.resize(kLastStateAt, '\0');
    return store + fixture.readAll();
}

// The next whole minute at least `margin` seconds ahead, so that the program is up before it.
QDateTime nextMinute(int margin)
{
    // Cutting the seconds off and adding a minute gives a time more than `margin` and at most
    // `margin` + 60 seconds ahead. With 6: 12:00:30 becomes 12:00:36, then 12:00, then 12:01;
    // 12:00:58 becomes 12:01:04, then 12:01, then 12:02.
    QDateTime at = QDateTime::currentDateTimeUtc().addSecs(margin);
    at.setTime(QTime(at.time().hour(), at.time().minute()));
    return at.addSecs(60);
}

} // namespace

// One program, started in initTestCase, serves the whole class, so the order of the slots matters:
// Qt Test runs them as declared. The schedule entry has to fire before polling puts its own bytes
// on the bus, and the SIGTERM test ends the program, so it stays last. Requests go through
// tessara-ctl as a separate process, while what the program sends is read from m_bus.
class TestHeadlessProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aSecondProgramIsRefused_data();
    void aSecondProgramIsRefused();
    void startsWithTheWallItKept();
    void importReloadsTheRunningProgram();
    void firesTheEntryAtItsMinute();
    void pollsWhileARequestHasSwitchedItOn();
    void sigtermKeepsTheLastState();

private:
    // tessara-ctl --instance with the request; its output, after checking that it succeeded.
    QByteArray ask(const QStringList& request);

    test::PtyPair m_bus;
    test::TempDataDir m_dir;
    QTemporaryDir m_runtime;
    // Also given to tessara-ctl, so that both sides use the same XDG_RUNTIME_DIR.
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    // Declared after the directories and the bus, so it is destroyed before them: a program still
    // running after a failed test is killed while its files still exist.
    QProcess m_program;
    QDateTime m_due;
    // Kept so that the import test can add an event to the same calendar.
    QByteArray m_schedule;
};

void TestHeadlessProgram::initTestCase()
{
    QVERIFY(m_bus.isValid());
    QVERIFY(m_dir.writeSettings(
        "[Normal]\r\nSSCOM=1\r\nPort=3\r\n[SenceRoll]\r\nSenceList=2\r\nSenceRollInternal=0\r\n[Ports]\r\nCOM3="
        + QByteArray::fromStdString(m_bus.devicePath()) + "\r\n"));
    // The six seconds are the least time left for the program to start before the entry falls due.
    m_due = nextMinute(6);
    m_schedule = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:out@test\r\nDTSTART:"
        + m_due.toString(u"yyyyMMdd'T'hhmmss'Z'"_s).toLatin1()
        + "\r\nSUMMARY:Lights out\r\nX-TESSARA-ACTION:power off\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    QVERIFY(m_dir.write(u"schedule.ics"_s, m_schedule));
    const QByteArray store = storeWithLastState();
    QVERIFY(!store.isEmpty());
    QVERIFY(m_dir.write(u"tessara.senses"_s, store));
    // A desktop session running the test would otherwise hand its display on to the program.
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        m_env.remove(name);
    m_env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
    m_program.setProcessEnvironment(m_env);
    m_program.setReadChannel(QProcess::StandardError);
    m_program.start(QStringLiteral(TESSARA_GUI), {u"--headless"_s, u"--report-ready"_s, u"--data-dir"_s, m_dir.path()});
    QVERIFY(m_program.waitForStarted(10000));
    QVERIFY2(test::waitUntilReady(m_program), m_program.readAllStandardError().constData());
}

void TestHeadlessProgram::aSecondProgramIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::newRow("headless") << QStringList{u"--headless"_s} << QString();
    // This start has no --headless and so needs a Qt platform; "offscreen" provides one without a
    // display.
    QTest::newRow("with windows") << QStringList() << u"offscreen"_s;
}

void TestHeadlessProgram::aSecondProgramIsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    // A copy, so that the platform set for one row does not reach the processes of later tests.
    QProcessEnvironment env = m_env;
    if (!platform.isEmpty())
        env.insert(u"QT_QPA_PLATFORM"_s, platform);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(TESSARA_GUI), arguments + QStringList{u"--data-dir"_s, m_dir.path()});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(second.readAllStandardError());
    QVERIFY2(error.contains(u"in use by process %1"_s.arg(m_program.processId())), qPrintable(error));
    QCOMPARE(m_program.state(), QProcess::Running);
}

void TestHeadlessProgram::startsWithTheWallItKept()
{
    // The settings name no wall size, so 2 rows and 3 columns can only come from the stored last
    // state.
    const QByteArray status = ask({u"status"_s});
    QVERIFY2(status.contains(R"("wall":{"columns":3,"rows":2})"), status.constData());
}

void TestHeadlessProgram::importReloadsTheRunningProgram()
{
    QByteArray twoEntries = m_schedule;
    // The replacement ends with the marker it replaces, which puts the new event inside the
    // calendar. Its date in 2099 keeps it from firing during the run.
    twoEntries.replace("END:VCALENDAR",
        "BEGIN:VEVENT\r\nUID:later@test\r\nDTSTART:20991231T120000Z\r\nSUMMARY:Later\r\n"
        "X-TESSARA-ACTION:power on\r\nEND:VEVENT\r\nEND:VCALENDAR");
    QVERIFY(m_dir.write(u"import.ics"_s, twoEntries));
    QProcess ctl;
    ctl.setProcessEnvironment(m_env);
    ctl.start(QStringLiteral(TESSARA_CTL),
        {u"schedule"_s, u"import"_s, m_dir.file(u"import.ics"_s), u"--data-dir"_s, m_dir.path()});
    QVERIFY(ctl.waitForFinished(20000));
    const QByteArray out = ctl.readAllStandardOutput();
    QCOMPARE(ctl.exitCode(), 0);
    QVERIFY2(out.contains("\"events\":2"), out.constData()); // the program's answer to the reload
}

void TestHeadlessProgram::firesTheEntryAtItsMinute()
{
    // Silence is expected until 1.5 seconds before the minute: with 20000 ms left the bus is
    // watched for 18500 ms. The lower bound of 0 covers a test that gets here later than that.
    const qint64 wait = QDateTime::currentDateTimeUtc().msecsTo(m_due);
    QVERIFY2(m_bus.readAll(std::chrono::milliseconds(std::max<qint64>(wait - 1500, 0))).isEmpty(),
        "nothing goes out before the minute");
    // One byte is enough to show that the command went out; reading starts shortly before the
    // minute, so the limit reaches well past it.
    const QByteArray sent = m_bus.read(1, std::chrono::milliseconds(15000));
    QVERIFY2(!sent.isEmpty(), "the power command did not go out");
    QVERIFY(QDateTime::currentDateTimeUtc() >= m_due);
}

// The Qt Test checks return without a value and cannot be used here, so a failure comes back as
// text starting with "failed: ", which then lacks what the caller looks for.
QByteArray TestHeadlessProgram::ask(const QStringList& request)
{
    QProcess ctl;
    ctl.setProcessEnvironment(m_env);
    ctl.start(QStringLiteral(TESSARA_CTL), QStringList{u"--instance"_s} + request);
    if (!ctl.waitForFinished(20000) || ctl.exitCode() != 0)
        return "failed: " + ctl.readAllStandardError();
    return ctl.readAllStandardOutput();
}

// Scene 2 as stored, every 2 seconds (an interval of 0 and the 2 that polling adds).
void TestHeadlessProgram::pollsWhileARequestHasSwitchedItOn()
{
    m_bus.readAll(std::chrono::milliseconds(300)); // the rest of the entry fired before
    const QByteArray on = ask({u"scene-polling"_s, u"on"_s});
    QVERIFY2(on.contains(R"("scenePolling":true)"), on.constData());
    QVERIFY(ask({u"status"_s}).contains(R"("scenePolling":true)"));
    // Ten seconds leave room for several rounds of two seconds.
    const QByteArray recall = m_bus.read(16, std::chrono::milliseconds(10000));
    QCOMPARE(recall.left(6), QByteArray::fromHex("E0 10 07 02 1C 01"));

    QVERIFY(ask({u"scene-polling"_s, u"off"_s}).contains(R"("scenePolling":false)"));
    // Three seconds are longer than one round, so polling that still ran would show on the bus.
    QVERIFY(m_bus.readAll(std::chrono::milliseconds(3000)).isEmpty());
}

void TestHeadlessProgram::sigtermKeepsTheLastState()
{
    // One second is taken off because a file system may keep times more coarsely than the clock.
    const QDateTime stopped = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(::kill(static_cast<pid_t>(m_program.processId()), SIGTERM) == 0);
    QVERIFY(m_program.waitForFinished(20000));
    // A process ended by the signal itself would be reported as a crash, so this shows that the
    // program caught SIGTERM and left in its own way.
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
    const QFileInfo store(m_dir.file(u"tessara.senses"_s));
    QVERIFY(store.exists());
    // The store has been there since initTestCase, so only its new time shows that it was written
    // again.
    QVERIFY(store.lastModified() >= stopped);
    QVERIFY(QFileInfo(m_dir.file(u"schedule.lastrun"_s)).lastModified() >= stopped);
}

QTEST_GUILESS_MAIN(TestHeadlessProgram)
#include "test_headless_program.moc"
