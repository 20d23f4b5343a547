// Scene and matrix roll polling switched by control requests, without any window: the rounds
// reach the bus of a pseudo-terminal, off stops them, and one polling refuses to start while
// the other runs.

#include "core/app/polling.h"
#include "core/control/controlprotocol.h"
#include "core/session/session.h"
#include "support/hexbytes.h"
#include "support/openport.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tessara;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Scenes 2 and 5 in the polling list (9 s, a round every 11 s); roll group 2 switching AV input
// 5 to panel 1 through the AV switcher (model 0 at address 3) on the bus.
const QByteArray kTicked = "[SenceRoll]\r\nSenceList=18\r\nSenceRollInternal=9\r\n"
                           "[Normal]\r\nAV_MATRIX_TYPE_NO=1\r\nAV_MATRIX_ID=3\r\n"
                           "[MatrixRoll]\r\nRoll_Time_Interval=4\r\n[MatrixRoll1]\r\nEnable=1\r\nSubRoll_In0=5\r\n";

// A session on a 2 x 2 wall whose bus (COM3) is a pseudo-terminal, open, with its polling
// driven by the requests.
struct Wall {
    // Each test passes only the settings it is about; the [Ports] section is appended here, so
    // even an empty text gives a wall with a bus to open.
    explicit Wall(const QByteArray& settings)
        : dir(settings + "[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n")
        , session(dir.path())
    {
        session.load();
        // Polling and protocol are held by pointer so that they can be built here, after load(),
        // and not in the initializer list. The protocol gets a raw pointer; the Wall keeps the
        // ownership.
        polling = std::make_unique<app::Polling>(session);
        protocol = std::make_unique<control::ControlProtocol>(session);
        protocol->setPolling(polling.get());
        QVERIFY(test::openPortNow(session, link::PortRole::Bus, 3, 9600));
    }
    // An answer that is no JSON object parses to an empty one, whose "ok" reads as false, so a
    // broken answer fails the checks that want success.
    QJsonObject request(const QByteArray& line) const { return QJsonDocument::fromJson(protocol->run(line)).object(); }
    QJsonObject status() const { return QJsonDocument::fromJson(protocol->statusLine()).object(); }
    // Looks the timer up by object name among the children of the polling. The result is
    // dereferenced at once, so the name must be that of an existing QTimer.
    QTimer& timer(const char* name) const { return *polling->findChild<QTimer*>(QLatin1String(name)); }

    // The order of the members matters: dir's initializer reads bus.devicePath(), and session is
    // built on dir.path(). Destruction runs backwards, so the protocol goes before the polling it
    // points to, and both go before the session.
    test::PtyPair bus;
    test::TempDataDir dir;
    session::Session session;
    std::unique_ptr<app::Polling> polling;
    std::unique_ptr<control::ControlProtocol> protocol;
};

// The 16 bytes of a recall on the 2 x 2 wall. The scene counts from 0 and stands in two places:
// scene 2 is sceneRecall(1), E0 10 07 02 1C 01 00 00 00 02 02 01 00 00 00 00.
QByteArray sceneRecall(int v)
{
    return test::hexArray("E0 10 07 02 1C") + char(v) + test::hexArray("00 00 00 02 02") + char(v)
        + test::hexArray("00 00 00 00");
}

// The cause is the fourth argument of Session::submitted, hence index 3; a change of the signal's
// arguments has to be followed here.
QStringList causes(const QSignalSpy& submitted)
{
    QStringList all;
    for (const QList<QVariant>& arguments : submitted)
        all << arguments.at(3).toString();
    return all;
}

} // namespace

class TestPolling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scenePollingRecallsTheStoredScenesUntilOff();
    void rollPollingSwitchesTheTickedGroupUntilOff();
    void refusedSwitchesChangeNothing_data();
    void refusedSwitchesChangeNothing();
};

void TestPolling::scenePollingRecallsTheStoredScenesUntilOff()
{
    Wall wall(kTicked);
    QSignalSpy submitted(&wall.session, &session::Session::submitted);
    const QJsonObject on = wall.request("scene-polling on");
    QVERIFY2(on.value(u"ok"_s).toBool(), qPrintable(on.value(u"error"_s).toString()));
    // SenceList is a bit mask in which bit n - 1 stands for scene n: 18 = 2 + 16 sets bits 1 and
    // 4, so scenes 2 and 5.
    QCOMPARE(on.value(u"scenes"_s).toArray(), QJsonArray({2, 5}));
    QCOMPARE(on.value(u"intervalSeconds"_s).toInt(), 11);
    QCOMPARE(wall.timer("TimerSense").interval(), 11000);
    QVERIFY(wall.status().value(u"scenePolling"_s).toBool());
    QVERIFY(!wall.status().value(u"rollPolling"_s).toBool());

    // A new interval restarts a running QTimer, so the first round comes 150 ms from here.
    wall.timer("TimerSense").setInterval(150); // the same rule, without waiting 11 s a round
    // Three rounds for two scenes show the list starting over. The count has to be seen at exactly
    // 3, so the interval must stay longer than the step at which the macro looks again.
    QTRY_COMPARE_WITH_TIMEOUT(submitted.count(), 3, 5000);
    QCOMPARE(causes(submitted),
        QStringList({u"Scene polling: scene 2 recall"_s, u"Scene polling: scene 5 recall"_s,
            u"Scene polling: scene 2 recall"_s}));
    // One frame of 16 bytes a round, 3 x 16 = 48, with each scene number one lower on the bus than
    // in the cause.
    QCOMPARE(wall.bus.read(48), sceneRecall(1) + sceneRecall(4) + sceneRecall(1));

    const QJsonObject off = wall.request("scene-polling off");
    QVERIFY(off.value(u"ok"_s).toBool());
    QVERIFY(!off.value(u"scenePolling"_s).toBool());
    QVERIFY(!wall.status().value(u"scenePolling"_s).toBool());
    QVERIFY(!wall.session.scenePollingRunning());
    // Counted after the off and not taken as 3, so that a round fired before the switch is not
    // held against it.
    const qsizetype rounds = submitted.count();
    QTest::qWait(600); // four intervals
    QCOMPARE(submitted.count(), rounds);
    QVERIFY(wall.bus.readAll(100ms).size() <= 16); // at most the round that was under way
}

void TestPolling::rollPollingSwitchesTheTickedGroupUntilOff()
{
    Wall wall(kTicked);
    const QJsonObject on = wall.request("roll-polling on");
    QVERIFY2(on.value(u"ok"_s).toBool(), qPrintable(on.value(u"error"_s).toString()));
    // The section [MatrixRoll1] counts from 0 and the answer from 1, so this is group 2.
    QCOMPARE(on.value(u"groups"_s).toArray(), QJsonArray({2}));
    // The stored 4 is the interval itself, unlike the scene interval, where 9 becomes 11.
    QCOMPARE(on.value(u"intervalSeconds"_s).toInt(), 4);
    QVERIFY(wall.session.rollPollingRunning());
    QVERIFY(wall.status().value(u"rollPolling"_s).toBool());

    QSignalSpy submitted(&wall.session, &session::Session::submitted);
    wall.timer("TimerMatrixRoll").setInterval(150);
    QTRY_COMPARE_WITH_TIMEOUT(submitted.count(), 2, 5000);
    QCOMPARE(submitted.at(0).at(3).toString(), u"Roll polling group 2"_s);
    // Two rounds of 12 characters. With one group ticked each round repeats the same command:
    // address 03, input 05, panel 01.
    QCOMPARE(wall.bus.read(24), QByteArray("PA03SW0501NTPA03SW0501NT"));

    QVERIFY(wall.request("roll-polling off").value(u"ok"_s).toBool());
    QVERIFY(!wall.session.rollPollingRunning());
    QVERIFY(!wall.timer("TimerMatrixRoll").isActive());
    const qsizetype rounds = submitted.count();
    QTest::qWait(600);
    QCOMPARE(submitted.count(), rounds);
}

// "running" is a request made first to bring the wall into a state, empty for none; "request" is
// the one that must be refused in that state.
void TestPolling::refusedSwitchesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("running");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("error");
    QTest::newRow("scenes while roll polling runs")
        << kTicked << QByteArray("roll-polling on") << QByteArray("scene-polling on")
        << u"scene roll polling was not switched on: matrix roll polling is running"_s;
    QTest::newRow("roll while scene polling runs")
        << kTicked << QByteArray("scene-polling on") << QByteArray("roll-polling on")
        << u"matrix roll polling was not switched on: scene roll polling is running"_s;
    QTest::newRow("no scene ticked") << QByteArray() << QByteArray() << QByteArray("scene-polling on")
                                     << u"no scene is ticked"_s;
    // Scene 1 is ticked, to show that a ticked scene does not count as a roll group.
    QTest::newRow("no roll group ticked") << QByteArray("[SenceRoll]\r\nSenceList=1\r\n") << QByteArray()
                                          << QByteArray("roll-polling on") << u"no roll group is ticked"_s;
    QTest::newRow("neither on nor off") << kTicked << QByteArray() << QByteArray("scene-polling start")
                                        << u"usage: scene-polling on|off"_s;
    QTest::newRow("waiting is no switch")
        << kTicked << QByteArray() << QByteArray("roll-polling on --wait") << u"usage: roll-polling on|off"_s;
}

void TestPolling::refusedSwitchesChangeNothing()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, running);
    QFETCH(QByteArray, request);
    QFETCH(QString, error);
    Wall wall(settings);
    if (!running.isEmpty())
        QVERIFY(wall.request(running).value(u"ok"_s).toBool());
    // Taken after the first request, so in the rows where one polling runs the refusal must leave
    // it running as well as keep the other off.
    const bool scenesBefore = wall.polling->scenesRunning();
    const bool rollBefore = wall.polling->rollRunning();

    const QJsonObject answer = wall.request(request);
    QVERIFY(!answer.value(u"ok"_s).toBool());
    QVERIFY2(answer.value(u"error"_s).toString().startsWith(error), qPrintable(answer.value(u"error"_s).toString()));
    QCOMPARE(wall.polling->scenesRunning(), scenesBefore);
    QCOMPARE(wall.polling->rollRunning(), rollBefore);
    // The flags alone could stay right while a timer was started or stopped, so each timer is held
    // against its flag too.
    QCOMPARE(wall.timer("TimerSense").isActive(), scenesBefore);
    QCOMPARE(wall.timer("TimerMatrixRoll").isActive(), rollBefore);
    QCOMPARE(wall.status().value(u"scenePolling"_s).toBool(), scenesBefore);
}

// Runs the tests under a QCoreApplication: no display is needed, yet there is an event loop for
// the timers and the waits.
QTEST_GUILESS_MAIN(TestPolling)
#include "test_polling.moc"
