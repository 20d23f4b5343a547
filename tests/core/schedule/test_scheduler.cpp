// The schedule fired by the running session: at its minute with an injected clock, caught up
// after a stop, paused and resumed, kept when a reload is refused, and switching polling.

#include "core/app/polling.h"
#include "core/control/controlprotocol.h"
#include "core/files/settings.h"
#include "core/schedule/scheduler.h"
#include "core/session/session.h"
#include "support/openport.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace tessara;

using namespace Qt::StringLiterals;

namespace {

// Runs the scheduler inside a real session, with a pseudo-terminal as the bus and a clock that
// stands still until a test moves it. A test builds calendar text with vevent() and calendar(),
// hands it to a Wall, calls start(), then sets `now` and calls wake() in place of the timer. A due
// entry goes through the control protocol into the session, and signal spies record what was
// fired, submitted or refused. Files and settings have to be in place before start(), since
// loading and catching up happen there.
QByteArray vevent(
    const QByteArray& start, const QByteArray& action, const QByteArray& summary, const QByteArray& rule = {})
{
    // The UID is made from the summary, so entries of one calendar need different summaries to
    // count as different events.
    QByteArray text = "BEGIN:VEVENT\r\nUID:" + summary + "@test\r\nDTSTART:" + start + "\r\n";
    if (!rule.isEmpty())
        text += "RRULE:" + rule + "\r\n";
    return text + "SUMMARY:" + summary + "\r\nX-TESSARA-ACTION:" + action + "\r\nEND:VEVENT\r\n";
}

QByteArray calendar(const QByteArray& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// The text needs its closing Z. Without it the time would be read as local and then shifted to
// UTC.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// A session on a 2 x 2 wall whose bus (COM3) is a pseudo-terminal, its schedule fired by a
// clock the test sets.
struct Wall {
    // `extraSettings` goes between two sections of the settings file, so it has to end with a line
    // break, and it may open a section of its own.
    explicit Wall(const QByteArray& schedule, const QByteArray& extraSettings = {})
        : dir("[Normal]\r\nProduct_Type=0\r\n" + extraSettings
            + "[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n")
    {
        dir.write(u"schedule.ics"_s, schedule);
    }
    // The session and scheduler start at `now`; a kept last run, when given, is written first.
    void start(const QDateTime& at, const QDateTime& lastRun = {})
    {
        // Without a last run no file is written, which is what the scheduler finds on a first
        // start.
        if (lastRun.isValid())
            dir.write(u"schedule.lastrun"_s, lastRun.toString(Qt::ISODate).toLatin1());
        // Set before the scheduler exists, because the scheduler reads the time through the lambda
        // below. The lambda holds `this`, so a Wall must stay where it was made.
        now = at;
        session = std::make_unique<session::Session>(dir.path());
        session->load();
        // If the port does not open, QVERIFY leaves start() at this point, before a scheduler or
        // spies exist.
        QVERIFY(test::openPortNow(*session, link::PortRole::Bus, 3, 9600));
        polling = std::make_unique<app::Polling>(*session);
        protocol = std::make_unique<control::ControlProtocol>(*session);
        protocol->setPolling(polling.get());
        scheduler = std::make_unique<schedule::Scheduler>(*session, *protocol, [this] { return now; });
        // Both spies are attached before scheduler->start(), as catching up fires entries during
        // that call and they would otherwise go uncounted.
        fired = std::make_unique<QSignalSpy>(scheduler.get(), &schedule::Scheduler::fired);
        submitted = std::make_unique<QSignalSpy>(session.get(), &session::Session::submitted);
        startProblem = scheduler->start();
    }
    [[nodiscard]] QStringList firedActions() const
    {
        QStringList actions;
        for (const QList<QVariant>& arguments : *fired)
            actions << arguments.at(0).toString();
        return actions;
    }
    // Takes the same path as a control request: one line in, one JSON object out. An answer that
    // is not valid JSON gives an empty object, whose `ok` reads as false.
    QJsonObject request(const QByteArray& line) const { return QJsonDocument::fromJson(protocol->run(line)).object(); }

    // Declared before `dir`, whose initializer writes the bus's device path into the settings.
    test::PtyPair bus;
    test::TempDataDir dir;
    QDateTime now;
    // From here the order follows who refers to whom. Members are destroyed from the last to the
    // first, so the spies and the scheduler go before the protocol, polling and session they use.
    std::unique_ptr<session::Session> session;
    std::unique_ptr<app::Polling> polling;
    std::unique_ptr<control::ControlProtocol> protocol;
    std::unique_ptr<schedule::Scheduler> scheduler;
    std::unique_ptr<QSignalSpy> fired;
    std::unique_ptr<QSignalSpy> submitted;
    QString startProblem;
};

// All times are in UTC, so these tests do not depend on the machine's zone. Three kinds of times
// matter below: 07:30, 12:00 and 22:00 on each day from 1 March.
const QByteArray kDaily = calendar(vevent("20270301T073000Z", "power on", "Morning", "FREQ=DAILY")
    + vevent("20270301T120000Z", "scene recall 3", "Noon", "FREQ=DAILY")
    + vevent("20270301T220000Z", "power off", "Night", "FREQ=DAILY"));

} // namespace

class TestScheduler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firesAtItsMinuteThroughTheQueue();
    void catchesUpOnWhatAStopMissed_data();
    void catchesUpOnWhatAStopMissed();
    void pauseStopsFiringUntilResumed();
    void aRefusedReloadKeepsTheScheduleInForce();
    void aFileWithAnUnknownSourceIsRefusedAtStart();
    void contradictingEntriesAreSkipped();
    void aRefusedFiringIsReported();
    void aFiringWaitsWhileTheWindowAsks();
    void entriesSwitchPollingAtTheirMinute();
    void theProgramTakesWhatTheToolAccepts_data();
    void theProgramTakesWhatTheToolAccepts();
};

void TestScheduler::firesAtItsMinuteThroughTheQueue()
{
    Wall wall(kDaily);
    wall.start(utc("2027-03-01T07:29:59Z"));
    QVERIFY(wall.startProblem.isEmpty());
    QCOMPARE(wall.scheduler->nextFiring(), utc("2027-03-01T07:30:00Z"));
    // Real time passes here while the test clock stands one second before the entry, so nothing
    // may reach the bus.
    QVERIFY(wall.bus.readAll(std::chrono::milliseconds(150)).isEmpty());

    // A wake a little early (the timer's grain) fires nothing and waits again.
    wall.now = utc("2027-03-01T07:29:59.900Z");
    wall.scheduler->wake();
    QCOMPARE(wall.fired->count(), 0);

    wall.now = utc("2027-03-01T07:30:00.020Z");
    wall.scheduler->wake();
    QCOMPARE(wall.firedActions(), QStringList{u"power on"_s});
    QCOMPARE(wall.submitted->count(), 1);
    // Argument 3 names where the request came from: "Schedule: " and the entry's SUMMARY.
    QCOMPARE(wall.submitted->at(0).at(3).toString(), u"Schedule: Morning"_s);
    QVERIFY(wall.submitted->at(0).at(1).toInt() > 0);
    QVERIFY(!wall.bus.read(1).isEmpty()); // the whole wall's power command went out on the bus
    QCOMPARE(wall.scheduler->nextFiring(), utc("2027-03-01T12:00:00Z"));

    // A second wake in the same minute does not fire it again.
    wall.now = utc("2027-03-01T07:30:10Z");
    wall.scheduler->wake();
    QCOMPARE(wall.fired->count(), 1);
}

void TestScheduler::catchesUpOnWhatAStopMissed_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QDateTime>("lastRun");
    QTest::addColumn<QStringList>("applied");
    // Every row starts at 12:00:30 on 1 March. From this evening on, the stop missed power on at
    // 07:30 and the scene at 12:00, while 22:00 is still to come.
    const QDateTime evening = utc("2027-02-28T23:00:00Z");
    QTest::newRow("the latest of each kind")
        << QByteArray() << evening << QStringList{u"power on"_s, u"scene recall 3"_s};
    // Three hours back from 12:00:30 is 09:00:30. Noon lies within that, 07:30 does not.
    QTest::newRow("only what fell within the hours")
        << QByteArray("[Schedule]\r\nCatchUpHours=3\r\n") << evening << QStringList{u"scene recall 3"_s};
    QTest::newRow("0 hours applies none") << QByteArray("[Schedule]\r\nCatchUpHours=0\r\n") << evening << QStringList();
    QTest::newRow("a first start has nothing to catch up on") << QByteArray() << QDateTime() << QStringList();
    // The stop lasted one minute, from 11:59:30 to 12:00:30, and noon fell into it.
    QTest::newRow("a short stop fires what it missed")
        << QByteArray() << utc("2027-03-01T11:59:30Z") << QStringList{u"scene recall 3"_s};
    // The pause is read from the settings at the start and also holds back the catching up.
    QTest::newRow("paused: nothing") << QByteArray("[Schedule]\r\nPaused=1\r\n") << evening << QStringList();
}

void TestScheduler::catchesUpOnWhatAStopMissed()
{
    QFETCH(QByteArray, settings);
    QFETCH(QDateTime, lastRun);
    QFETCH(QStringList, applied);
    Wall wall(kDaily, settings);
    wall.start(utc("2027-03-01T12:00:30Z"), lastRun);
    // No wake() is needed: what was missed is fired within start() itself.
    QCOMPARE(wall.firedActions(), applied);
    // The start is kept as the last run, so a restart at once applies nothing again.
    QCOMPARE(QDateTime::fromString(QString::fromLatin1(wall.dir.read(u"schedule.lastrun"_s).trimmed()), Qt::ISODate),
        wall.now);
}

void TestScheduler::pauseStopsFiringUntilResumed()
{
    Wall wall(kDaily);
    wall.start(utc("2027-03-01T07:00:00Z"));
    const QJsonObject paused = wall.request("schedule pause");
    QVERIFY(paused.value(u"ok"_s).toBool());
    QVERIFY(paused.value(u"paused"_s).toBool());
    // Read from disk by a Settings object of its own, which shows that the pause was stored and
    // not just kept in the running scheduler.
    files::Settings stored(wall.session->dataDir().settingsFile());
    QVERIFY(stored.load());
    QVERIFY(stored.flag(files::Setting::SchedulePaused));

    wall.now = utc("2027-03-01T07:30:00Z");
    wall.scheduler->wake();
    QCOMPARE(wall.fired->count(), 0);

    // Resuming fires nothing of the paused time, and the next entry again.
    QVERIFY(wall.request("schedule resume").value(u"ok"_s).toBool());
    QVERIFY(!wall.scheduler->paused());
    // The 07:30 entry fell due during the pause. One minute later it must not be made up for,
    // although it is recent.
    wall.now = utc("2027-03-01T07:31:00Z");
    wall.scheduler->wake();
    QCOMPARE(wall.fired->count(), 0);
    wall.now = utc("2027-03-01T12:00:00Z");
    wall.scheduler->wake();
    QCOMPARE(wall.firedActions(), QStringList{u"scene recall 3"_s});
    // An unknown word after "schedule" is answered with an error.
    QVERIFY(!wall.request("schedule sleep").value(u"ok"_s).toBool());
}

void TestScheduler::aRefusedReloadKeepsTheScheduleInForce()
{
    Wall wall(kDaily);
    wall.start(utc("2027-03-01T07:00:00Z"));
    // Attached after the start, so it counts only what the reload refuses.
    QSignalSpy refused(wall.scheduler.get(), &schedule::Scheduler::refused);
    const QByteArray broken = calendar("BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20270301T080000Z\r\n"
                                       "X-TESSARA-ACTION:power sideways\r\nEND:VEVENT\r\n");
    QVERIFY(wall.dir.write(u"schedule.ics"_s, broken));
    const QJsonObject answer = wall.request("schedule reload");
    QVERIFY(!answer.value(u"ok"_s).toBool());
    QVERIFY2(
        answer.value(u"error"_s).toString().contains(u"line 7"_s), qPrintable(answer.value(u"error"_s).toString()));
    QCOMPARE(refused.count(), 1);
    // The three daily entries are still loaded, and the wake below shows that they also still
    // fire.
    QCOMPARE(wall.scheduler->schedule().eventCount(), 3);
    wall.now = utc("2027-03-01T07:30:00Z");
    wall.scheduler->wake();
    QCOMPARE(wall.firedActions(), QStringList{u"power on"_s});

    // A good file takes over and the timer waits for its entries.
    QVERIFY(wall.dir.write(u"schedule.ics"_s, calendar(vevent("20270301T080000Z", "power off", "Break"))));
    QCOMPARE(wall.request("schedule reload").value(u"events"_s).toInt(), 1);
    QCOMPARE(wall.scheduler->nextFiring(), utc("2027-03-01T08:00:00Z"));
}

void TestScheduler::aFileWithAnUnknownSourceIsRefusedAtStart()
{
    // The wording of the action is valid. Only a session knows which source names exist, so this
    // is found when the scheduler starts and not by the plain check of the words.
    Wall wall(calendar(vevent("20270301T080000Z", "source 1,1,1,1 Teletext", "Odd")));
    wall.start(utc("2027-03-01T07:00:00Z"));
    QVERIFY2(wall.startProblem.contains(u"no source \"Teletext\""_s), qPrintable(wall.startProblem));
    // At a start there is no earlier schedule to fall back on, so a refused file leaves an empty
    // one.
    QCOMPARE(wall.scheduler->schedule().eventCount(), 0);
}

void TestScheduler::contradictingEntriesAreSkipped()
{
    // Power on and power off both mean the whole wall in the same minute. Neither wins: both are
    // skipped and reported, which makes two refusals, and the unrelated third entry still fires.
    Wall wall(calendar(vevent("20270301T080000Z", "power on", "On") + vevent("20270301T080000Z", "power off", "Off")
        + vevent("20270301T080000Z", "unmerge 1,1,1,1", "Tidy")));
    wall.start(utc("2027-03-01T07:59:00Z"));
    QSignalSpy refused(wall.scheduler.get(), &schedule::Scheduler::refused);
    wall.now = utc("2027-03-01T08:00:00Z");
    wall.scheduler->wake();
    QCOMPARE(wall.firedActions(), QStringList{u"unmerge 1,1,1,1"_s});
    QCOMPARE(refused.count(), 2);
}

void TestScheduler::aRefusedFiringIsReported()
{
    // The block lies outside the 2 x 2 wall: the protocol refuses it when it is sent.
    Wall wall(calendar(vevent("20270301T080000Z", "power on 1,1,5,5", "Too big")));
    wall.start(utc("2027-03-01T07:59:00Z"));
    // The file loads without complaint. Whether a block fits the wall is not checked until the
    // entry is due.
    QVERIFY(wall.startProblem.isEmpty());
    QSignalSpy refused(wall.scheduler.get(), &schedule::Scheduler::refused);
    wall.now = utc("2027-03-01T08:00:00Z");
    wall.scheduler->wake();
    QCOMPARE(wall.submitted->count(), 0);
    QCOMPARE(refused.count(), 1);
    QVERIFY2(
        refused.at(0).at(0).toString().contains(u"not inside the wall"_s), qPrintable(refused.at(0).at(0).toString()));
}

void TestScheduler::aFiringWaitsWhileTheWindowAsks()
{
    Wall wall(kDaily);
    wall.start(utc("2027-03-01T07:29:00Z"));
    bool asking = true;
    // The check is called afresh each time, so the test opens and closes the window's question
    // just by changing `asking`.
    wall.protocol->setBlockedCheck([&asking] { return asking; });
    QSignalSpy refused(wall.scheduler.get(), &schedule::Scheduler::refused);
    wall.now = utc("2027-03-01T07:30:00Z");
    wall.scheduler->wake();
    // The first refusal says that the entry waits. It is a notice, as the firing is held and not
    // lost.
    QCOMPARE(refused.count(), 1);
    QVERIFY2(refused.at(0).at(0).toString().contains(u"waits"_s), qPrintable(refused.at(0).at(0).toString()));
    QTest::qWait(1500); // the held firing looks again while the question stands
    QCOMPARE(wall.submitted->count(), 0);
    QVERIFY(wall.bus.readAll(std::chrono::milliseconds(50)).isEmpty());

    asking = false;
    // Neither `now` nor wake() is touched here. The held firing is tried again by a timer in real
    // time, so the test waits for it with the event loop running.
    QTRY_COMPARE_WITH_TIMEOUT(wall.submitted->count(), 1, 3000);
    QCOMPARE(wall.submitted->at(0).at(3).toString(), u"Schedule: Morning"_s);
    QCOMPARE(wall.firedActions(), QStringList{u"power on"_s});
    QVERIFY(!wall.bus.read(1).isEmpty());
    QTest::qWait(1200);
    QCOMPARE(wall.submitted->count(), 1); // once, not again at the next look

    // Paused while held: it is dropped.
    asking = true;
    // The noon entry is held in its turn. Pausing has to drop it, so the count stays at 1 even
    // after the question is gone.
    wall.now = utc("2027-03-01T12:00:00Z");
    wall.scheduler->wake();
    wall.scheduler->setPaused(true);
    asking = false;
    QTest::qWait(1200);
    QCOMPARE(wall.submitted->count(), 1);
}

void TestScheduler::entriesSwitchPollingAtTheirMinute()
{
    // The list value is a set of bits: 5 is 1 + 4, so bits 0 and 2 are set, and {0, 2} is expected
    // as the polled scenes below.
    Wall wall(calendar(vevent("20270301T073000Z", "scene-polling on", "Carousel")
                  + vevent("20270301T080000Z", "scene-polling off", "Quiet")),
        "[SenceRoll]\r\nSenceList=5\r\n");
    wall.start(utc("2027-03-01T07:29:59Z"));
    QVERIFY2(wall.startProblem.isEmpty(), qPrintable(wall.startProblem));
    QVERIFY(!wall.session->scenePollingRunning());

    wall.now = utc("2027-03-01T07:30:00.020Z");
    wall.scheduler->wake();
    QCOMPARE(wall.firedActions(), QStringList{u"scene-polling on"_s});
    QVERIFY(wall.polling->scenesRunning());
    QCOMPARE(wall.polling->polledScenes(), (std::vector<int>{0, 2}));
    // The status line given to control clients has to agree with the polling object.
    QVERIFY(QJsonDocument::fromJson(wall.protocol->statusLine()).object().value(u"scenePolling"_s).toBool());

    wall.now = utc("2027-03-01T08:00:00.020Z");
    wall.scheduler->wake();
    QCOMPARE(wall.fired->count(), 2);
    QVERIFY(!wall.polling->scenesRunning());
    QVERIFY(!wall.session->scenePollingRunning());
}

// tessara-ctl schedule check and the running program's own check agree on each request the
// tool knows without a session (source names aside, which only the program knows).
void TestScheduler::theProgramTakesWhatTheToolAccepts_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<bool>("accepted");
    // Scene 16 is the highest number accepted. Its neighbour 17 is among the refused ones below,
    // which fixes the limit from both sides.
    for (const char* good : {"scene-polling on", "scene-polling off", "roll-polling on", "roll-polling off",
             "scene recall 16", "power off 1,1,2,2", "unmerge 1,1,1,1", "merge 1,1,2,2 VGA --input 3"})
        QTest::newRow(good) << QByteArray(good) << true;
    for (const char* bad : {"scene-polling", "roll-polling sometimes", "polling on", "scene recall 17", "stop"})
        QTest::newRow(bad) << QByteArray(bad) << false;
}

void TestScheduler::theProgramTakesWhatTheToolAccepts()
{
    QFETCH(QByteArray, action);
    QFETCH(bool, accepted);
    const QByteArray file = calendar(vevent("20270301T080000Z", action, "Entry"));
    // The check without a session comes first, then the same bytes go through a full start. Both
    // have to give the same verdict, or a file passed by the tool could be refused by the program.
    QCOMPARE(bool(schedule::load(file)), accepted);
    Wall wall(file);
    wall.start(utc("2027-03-01T07:00:00Z"));
    QVERIFY2(wall.startProblem.isEmpty() == accepted, qPrintable(wall.startProblem));
    // A refused file adds no event at all, not even in part.
    QCOMPARE(wall.scheduler->schedule().eventCount(), accepted ? 1 : 0);
}

// Needs no display, but still creates an application object, whose event loop the timers and the
// waiting in these tests rely on.
QTEST_GUILESS_MAIN(TestScheduler)
#include "test_scheduler.moc"
