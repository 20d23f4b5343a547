// Control requests as a script sends them: the answer line and the plan each one queues.

#include "core/control/controlprotocol.h"
#include "core/link/decoder.h"
#include "core/scenes/scenestore.h"
#include "core/session/session.h"
#include "core/users/auditlog.h"
#include "core/users/database.h"
#include "support/openport.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tessara;

using namespace Qt::StringLiterals;

namespace {

// A session on a 2 x 2 wall whose bus (COM3) is a pseudo-terminal, open.
struct Wall {
    // Source_Select=3 counts from 0 in the source list of product type 0, so it is HDMI 4K, the
    // source unmerge uses in the plans below.
    Wall()
        : dir("[Normal]\r\nProduct_Type=0\r\nInputID=0\r\nSource_Select=3\r\n[Ports]\r\nCOM3="
            + QByteArray::fromStdString(bus.devicePath()) + "\r\n")
        , session(dir.path())
        , protocol(session)
    {
        session.load();
        test::openPortNow(session, link::PortRole::Bus, 3, 9600);
    }
    // bus has to be declared before dir, whose initializer writes the pseudo-terminal's path into
    // the settings; session and protocol are each built on the member before them.
    test::PtyPair bus;
    test::TempDataDir dir;
    session::Session session;
    control::ControlProtocol protocol;
};

// The plan's commands as hex lines, each followed by its pause when it has one.
QStringList planText(const link::Plan& plan)
{
    QStringList lines;
    for (const link::PlanStep& step : plan.steps) {
        QString line = QString::fromStdString(link::hexText(step.bytes));
        // A step may be a pause without bytes. Its line would start with the blank before the plus
        // sign, which trimmed() takes off, leaving "+100ms".
        if (step.pauseAfter.count() > 0)
            line += QStringLiteral(" +%1ms").arg(step.pauseAfter.count());
        lines << line.trimmed();
    }
    return lines;
}

// Text that is no JSON object gives an empty object, in which "ok" reads as false and numbers as
// 0.
QJsonObject parsed(const QByteArray& line)
{
    return QJsonDocument::fromJson(line).object();
}

} // namespace

class TestControlProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestsBecomeTheButtonsPlans_data();
    void requestsBecomeTheButtonsPlans();
    void badRequestsChangeNothing_data();
    void badRequestsChangeNothing();
    void statusTellsPortsWallSceneAndQueue();
    void aSceneSaveKeepsTheWallInTheStore();
    void aWaitingMessageRefusesAllButStatus();
    void stopDropsWhatIsQueued();
    void unsentCommandsAreNoSuccess_data();
    void unsentCommandsAreNoSuccess();
    void aViewerMayOnlyAskStatus();
};

void TestControlProtocol::requestsBecomeTheButtonsPlans_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QStringList>("plan");
    QTest::addColumn<QString>("cause");
    // Bytes 5 ... 10 of a command carry the block (top, left, bottom, right) and the wall size;
    // linkage is off and unmerge takes the window's signal type (HDMI 4K, code 0A).
    QTest::newRow("scene recall 3") << QByteArray(
        "scene recall 3") << QStringList{u"+100ms"_s, u"E0 10 07 02 1C 02 00 00 00 02 02 02 00 00 00 00 +100ms"_s}
                                    << u"Scene 3 recall"_s;
    // A request counts rows and columns from 1, the frame from 0: 1,2,2,2 is the right column and
    // becomes 00 01 01 01.
    QTest::newRow("power off to a block")
        << QByteArray("power off 1,2,2,2") << QStringList{u"E0 10 07 02 1F 00 01 01 01 02 02 00 00 00 00 00 +100ms"_s}
        << u"Power off"_s;
    // Without a block the frame spans the wall, 00 00 01 01 on 2 x 2, and the cause says so;
    // "power off" with a block is plain "Power off".
    QTest::newRow("power on, whole wall")
        << QByteArray("power on") << QStringList{u"E0 10 07 02 20 00 00 01 01 02 02 00 00 00 00 00 +100ms"_s}
        << u"Wall power on"_s;
    // 06 is VGA and the 02 after it means merged. A merge of several cells has no pause after its
    // frame, while the unmerge below, with 01, waits 100 ms.
    QTest::newRow("merge") << QByteArray("merge 1,1,2,2 VGA")
                           << QStringList{u"E0 10 07 02 11 00 00 01 01 02 02 06 02 00 00 00"_s} << u"Merge"_s;
    QTest::newRow("merge, source name any case and spacing")
        << QByteArray("merge 1,1,2,2 hdmi4k") << QStringList{u"E0 10 07 02 11 00 00 01 01 02 02 0A 02 00 00 00"_s}
        << u"Merge"_s;
    // The source name holds a blank, so it runs up to the option. Linkage puts a step of 50 ms
    // without bytes ahead and gives the frame a pause of 100 ms that a plain merge lacks.
    QTest::newRow("merge with linkage input")
        << QByteArray("merge 1,1,2,2 HDMI 4K --input 7")
        << QStringList{u"+50ms"_s, u"E0 10 07 02 11 00 00 01 01 02 02 0A 02 00 00 00 +100ms"_s}
        << u"Merge with matrix linkage"_s;
    QTest::newRow("unmerge") << QByteArray("unmerge 1,1,2,2")
                             << QStringList{u"E0 10 07 02 11 00 00 01 01 02 02 0A 01 00 00 00 +100ms"_s}
                             << u"Unmerge"_s;
    QTest::newRow("source") << QByteArray("source 2,2,2,2 DVI")
                            << QStringList{u"E0 10 07 02 1E 01 01 01 01 02 02 09 00 00 00 00 +100ms"_s} << u"Source"_s;
    // The bytes go out as given: five stay five and are not filled up to the 16 of the other
    // commands.
    QTest::newRow("send, with a CR line end")
        << QByteArray("send E0 10 07 02 1C\r") << QStringList{u"E0 10 07 02 1C +100ms"_s} << u"Frame from a script"_s;
}

void TestControlProtocol::requestsBecomeTheButtonsPlans()
{
    QFETCH(QByteArray, request);
    QFETCH(QStringList, plan);
    QFETCH(QString, cause);
    Wall wall;
    // plan() gives the plan and the cause along with the answer, where run() gives only the answer
    // line.
    const control::ControlOutcome outcome = wall.protocol.plan(request);
    QVERIFY2(
        outcome.answer.value(QStringLiteral("ok")).toBool(), qPrintable(outcome.answer.value(u"error"_s).toString()));
    QCOMPARE(planText(outcome.plan), plan);
    QCOMPARE(outcome.cause.english, cause);
    QVERIFY(!outcome.cause.chinese.isEmpty() && outcome.cause.chinese != cause); // the monitor shows either
    // Pauses without bytes do not count as commands: the recall of scene 3 has two steps but one
    // command.
    QCOMPARE(outcome.answer.value(QStringLiteral("commands")).toInt(), outcome.plan.commandCount());
}

void TestControlProtocol::badRequestsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("error"); // the start of the error
    QTest::newRow("unknown verb") << QByteArray("frobnicate 1") << u"unknown request \"frobnicate\""_s;
    QTest::newRow("empty line") << QByteArray("  ") << u"empty request"_s;
    // 0 and 17 are the values just outside the range on either side; one goes to recall and the
    // other to save, so both actions are covered.
    QTest::newRow("scene 0") << QByteArray("scene recall 0") << u"the scene must be a number from 1 to 16"_s;
    QTest::newRow("scene 17") << QByteArray("scene save 17") << u"the scene must be a number from 1 to 16"_s;
    QTest::newRow("scene not a number") << QByteArray("scene recall three") << u"the scene must be a number"_s;
    QTest::newRow("scene without action") << QByteArray("scene 3") << u"usage: scene recall N"_s;
    // Row 3 is one past the bottom of the 2 x 2 wall. The next two rows cover a coordinate below 1
    // and a top that lies under the bottom.
    QTest::newRow("block outside the wall") << QByteArray("merge 1,1,3,2 VGA") << u"the block 1,1,3,2 is not inside"_s;
    QTest::newRow("block from 0") << QByteArray("unmerge 0,1,1,1") << u"the block 0,1,1,1 is not inside"_s;
    QTest::newRow("block upside down") << QByteArray("power on 2,1,1,1") << u"the block 2,1,1,1 is not inside"_s;
    QTest::newRow("block of three") << QByteArray("unmerge 1,1,2") << u"a block is TOP,LEFT,BOTTOM,RIGHT"_s;
    // AV1 is a source of product type 1, whereas this wall has type 0, so names are looked up in
    // the list of the current product only.
    QTest::newRow("source of another product")
        << QByteArray("source 1,1,1,1 AV1") << u"this product has no source \"AV1\""_s;
    QTest::newRow("merge without source") << QByteArray("merge 1,1,2,2") << u"usage: merge"_s;
    QTest::newRow("matrix input out of range")
        << QByteArray("merge 1,1,2,2 VGA --input 0") << u"the matrix input must"_s;
    QTest::newRow("power neither on nor off") << QByteArray("power up") << u"usage: power on|off"_s;
    // The last group has a single digit, which is not a whole byte, and the request is refused
    // without sending the E0 before it.
    QTest::newRow("send no hex") << QByteArray("send E0 1") << u"usage: send HEX"_s;
    QTest::newRow("send nothing") << QByteArray("send") << u"usage: send HEX"_s;
    QTest::newRow("status with words") << QByteArray("status now") << u"usage: status"_s;
}

void TestControlProtocol::badRequestsChangeNothing()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, error);
    Wall wall;
    // A copy from before the request, to be held against the live wall afterwards.
    const files::SceneSlot before = wall.session.live();
    const int sceneBefore = wall.session.currentScene();
    int announced = 0;
    // Counts the announcements as well: a refused request must not tell listeners that the wall
    // changed, even if the wall is the same in the end.
    connect(&wall.session, &session::Session::wallChanged, this, [&announced] { ++announced; });
    const QJsonObject answer = parsed(wall.protocol.run(request));
    QCOMPARE(answer.value(QStringLiteral("ok")).toBool(), false);
    QVERIFY2(answer.value(QStringLiteral("error")).toString().startsWith(error),
        qPrintable(answer.value(QStringLiteral("error")).toString()));
    QVERIFY(wall.session.live().scene == before.scene);
    QCOMPARE(wall.session.currentScene(), sceneBefore);
    QCOMPARE(announced, 0);
    // Nothing may have reached the queue, and no scene store may have been written, which matters
    // for the refused save of scene 17.
    QVERIFY(!wall.session.runner().isBusy());
    QVERIFY(!QFile::exists(wall.dir.file(QStringLiteral("tessara.senses"))));
}

void TestControlProtocol::statusTellsPortsWallSceneAndQueue()
{
    Wall wall;
    const QJsonObject queued = parsed(wall.protocol.run("scene recall 3"));
    // The ticket is read as a 64-bit integer, the width in which the runner reports finished
    // plans.
    QVERIFY(queued.value(QStringLiteral("ticket")).toInteger() > 0);
    // The runner's report comes through the event loop: the plan still counts as queued here.
    const QJsonObject status = parsed(wall.protocol.run("status"));
    QCOMPARE(status.value(QStringLiteral("ok")).toBool(), true);
    // The bus is the first entry of the list. The entry after it is a port this wall never opened,
    // so both states are seen.
    const QJsonObject bus = status.value(QStringLiteral("ports")).toArray().at(0).toObject();
    QCOMPARE(bus.value(QStringLiteral("role")).toString(), QStringLiteral("bus"));
    QCOMPARE(bus.value(QStringLiteral("open")).toBool(), true);
    QCOMPARE(bus.value(QStringLiteral("device")).toString(), QString::fromStdString(wall.bus.devicePath()));
    QCOMPARE(status.value(QStringLiteral("ports")).toArray().at(1).toObject().value(u"open"_s).toBool(), false);
    QCOMPARE(status.value(QStringLiteral("wall")).toObject(), (QJsonObject{{u"rows"_s, 2}, {u"columns"_s, 2}}));
    // The current scene changes when the request is taken, not when its frames have been sent: the
    // plan is still queued and the scene is 3 already.
    QCOMPARE(status.value(QStringLiteral("scene")).toInt(), 3);
    // The names merge and source take, as the source list of the product type shows them.
    QCOMPARE(status.value(u"sources"_s).toArray(),
        (QJsonArray{u"VGA"_s, u"DVI"_s, u"HDMI MHL"_s, u"HDMI 4K"_s, u"DP"_s, u"AUTO"_s}));
    // The list follows the product type at once. statusLine() gives a fresh answer, while
    // `status`, used again below, is still the one from before the change.
    wall.session.setProductType(1);
    QCOMPARE(QJsonDocument::fromJson(wall.protocol.statusLine()).object().value(u"sources"_s).toArray(),
        (QJsonArray{u"AV1"_s, u"AV2"_s, u"VGA"_s, u"DVI"_s, u"HDMI"_s, u"AUTO"_s}));
    const QJsonArray plans = status.value(QStringLiteral("queued")).toArray();
    QCOMPARE(plans.size(), 1);
    QCOMPARE(plans.at(0).toObject().value(QStringLiteral("cause")).toString(), QStringLiteral("Scene 3 recall"));
    // Sent, it leaves the queue.
    QVERIFY(!wall.bus.read(16).isEmpty());
    // The status is asked anew at each try, as the plan leaves the queue only once the event loop
    // has delivered the runner's report.
    QTRY_VERIFY(parsed(wall.protocol.run("status")).value(QStringLiteral("queued")).toArray().isEmpty());
}

// The merge is there to make the wall differ from its start, so the slot read back can only match
// if the save took the changed wall.
void TestControlProtocol::aSceneSaveKeepsTheWallInTheStore()
{
    Wall wall;
    QVERIFY(wall.protocol.plan("merge 1,1,2,2 DVI").answer.value(QStringLiteral("ok")).toBool());
    const control::ControlOutcome saved = wall.protocol.plan("scene save 5");
    QVERIFY2(saved.answer.value(QStringLiteral("ok")).toBool(), qPrintable(saved.answer.value(u"error"_s).toString()));
    // Scene 5 is 04 on the bus, in the same two places as in a recall.
    QCOMPARE(planText(saved.plan), (QStringList{u"E0 10 07 02 1D 04 00 00 00 02 02 04 00 00 00 00 +100ms"_s}));
    // Read back from the data folder and not from the session, to prove that the save reached the
    // disk. The slot number counts from 1 here.
    const std::optional<files::SceneSlot> stored = scenes::readSceneSlot(wall.session.dataDir(), 5);
    QVERIFY(stored);
    QVERIFY(stored->scene == wall.session.wall());
    QCOMPARE(wall.session.currentScene(), 5);
}

void TestControlProtocol::aWaitingMessageRefusesAllButStatus()
{
    Wall wall;
    bool waiting = true;
    // The check is a function the protocol calls for its answer, not a stored state, so changing
    // `waiting` below takes effect without setting it again.
    wall.protocol.setBlockedCheck([&waiting] { return waiting; });
    const QJsonObject refused = parsed(wall.protocol.run("scene recall 3"));
    QCOMPARE(refused.value(QStringLiteral("ok")).toBool(), false);
    QVERIFY(refused.value(QStringLiteral("error")).toString().contains(QStringLiteral("waits for an answer")));
    // Still the scene the wall started with: the recall was refused before it changed anything.
    QCOMPARE(wall.session.currentScene(), 1);
    QVERIFY(!wall.session.runner().isBusy());
    // Status is answered all the same and tells a script why its other requests fail.
    const QJsonObject status = parsed(wall.protocol.run("status"));
    QCOMPARE(status.value(QStringLiteral("blocked")).toBool(), true);
    waiting = false;
    QVERIFY(parsed(wall.protocol.run("scene recall 3")).value(QStringLiteral("ok")).toBool());
}

void TestControlProtocol::stopDropsWhatIsQueued()
{
    Wall wall;
    const test::PtyDrain drain(wall.bus);
    // A recall waits 100 ms before and after its frame, so five of them keep the runner busy for
    // about a second and the stop finds plans that have not been sent.
    for (int i = 0; i < 5; ++i)
        wall.protocol.run("scene recall 2");
    QVERIFY(wall.session.runner().isBusy());
    int dropped = 0;
    // The runner reports from its own thread: a report still queued when this test ends goes
    // with this receiver, not to the next test with `dropped` gone.
    QObject receiver;
    // The receiver belongs to the test's thread, so the lambda runs there, from the event loop,
    // and `dropped` needs no lock.
    connect(&wall.session.runner(), &link::PlanRunner::finished, &receiver,
        [&dropped](quint64, const link::PlanReport& report) { dropped += report.dropped; });
    QVERIFY(parsed(wall.protocol.run("stop")).value(QStringLiteral("ok")).toBool());
    QTRY_VERIFY(!wall.session.runner().isBusy());
    // Waited for on its own: the runner can be idle while its reports are still on their way
    // through the event loop.
    QTRY_VERIFY(dropped > 0);
}

// Each sending request: its answer (at once, or when it has finished for a --wait) and its one
// audit row with the counts.
void TestControlProtocol::unsentCommandsAreNoSuccess_data()
{
    // "stopFirst" queues other plans ahead and then sends a stop, "ok" is the expected answer, and
    // "reason" has to appear both in the answer's error and in the audit row.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("busOpen");
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reason");
    QTest::newRow("sent, waited for") << QByteArray("power on --wait") << true << false << true << QString();
    // Without --wait a closed port is still no success: the answer counts the command that could
    // not be sent.
    QTest::newRow("port closed") << QByteArray("power on") << false << false << false << u"1 port closed"_s;
    QTest::newRow("port closed, waited for")
        << QByteArray("merge 1,1,2,2 DVI --wait") << false << false << false << u"port closed"_s;
    QTest::newRow("stopped, waited for") << QByteArray("scene recall 2 --wait") << true << true << false
                                         << u"stopped"_s;
}

void TestControlProtocol::unsentCommandsAreNoSuccess()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, busOpen);
    QFETCH(bool, stopFirst);
    QFETCH(bool, ok);
    QFETCH(QString, reason);
    Wall wall;
    users::Database database(wall.dir.file(u"tessara.db"_s));
    // The database lies in the test's own temporary folder, so the log starts without rows from
    // other tests.
    users::AuditLog log(database, {});
    wall.protocol.setAuditLog(&log);
    if (!busOpen)
        wall.session.closePort(link::PortRole::Bus);
    const test::PtyDrain drain(wall.bus);
    QByteArray answer;
    if (stopFirst) { // a long plan ahead, then stop: the waited-for plan is dropped
        // Three recalls take about 600 ms with their pauses, long enough for the request below to
        // be still waiting when the stop comes. They are run without a caller, so they do not
        // belong to the user "script".
        for (int i = 0; i < 3; ++i)
            wall.protocol.run("scene recall 3");
    }
    // With a caller and a callback the answer comes through the callback: at once, or for --wait
    // when the plan has finished, which is why it is waited for below.
    wall.protocol.run(request, {users::Channel::Tcp, u"script"_s, users::Role::Operator},
        [&answer](const QByteArray& given) { answer = given; });
    if (stopFirst)
        wall.protocol.run("stop");
    QTRY_VERIFY(!answer.isEmpty());
    const QJsonObject reply = parsed(answer);
    QCOMPARE(reply.value(u"ok"_s).toBool(), ok);
    QVERIFY(reply.value(u"commands"_s).toInt() > 0); // never "ok, 0 commands"
    // Each command is accounted for, as sent or as not sent.
    QCOMPARE(reply.value(u"sent"_s).toInt() + reply.value(u"notSent"_s).toInt(), reply.value(u"commands"_s).toInt());
    QVERIFY2(reply.value(u"error"_s).toString().contains(reason), answer.constData());
    users::AuditFilter filter;
    // Only the request under test was made under this name; the recalls ahead of it and the stop
    // are left out of the rows.
    filter.user = u"script"_s;
    // The row may be written after the answer was given, so it is waited for. One request makes
    // one row, not one for the queueing and another for the end.
    QTRY_COMPARE(log.rows(filter).size(), std::size_t(1));
    const users::AuditRow row = log.rows(filter).front();
    QCOMPARE(row.channel, users::Channel::Tcp);
    QCOMPARE(row.request, QString::fromLatin1(request));
    // A plan that was not sent in full is logged as Incomplete, with the counts the script was
    // told.
    QCOMPARE(row.result, ok ? users::Result::Done : users::Result::Incomplete);
    QCOMPARE(row.sent, reply.value(u"sent"_s).toInt());
    QCOMPARE(row.notSent, reply.value(u"notSent"_s).toInt());
    QVERIFY(row.reason.contains(reason));
}

void TestControlProtocol::aViewerMayOnlyAskStatus()
{
    Wall wall;
    // Held against the wall after the refused merge, which would have changed its sources.
    const files::WallScene before = wall.session.wall();
    const control::Caller viewer{users::Channel::Tcp, u"board"_s, users::Role::Viewer};
    QByteArray answer;
    const auto keep = [&answer](const QByteArray& given) { answer = given; };
    // The refusal comes through the callback before run() returns: it is checked on the next line,
    // with no event loop in between.
    wall.protocol.run("merge 1,1,2,2 DVI", viewer, keep);
    QCOMPARE(parsed(answer).value(u"ok"_s).toBool(), false);
    QCOMPARE(parsed(answer).value(u"error"_s).toString(), u"a viewer may not ask \"merge\""_s);
    QVERIFY(wall.session.wall() == before);
    QVERIFY(!wall.session.runner().isBusy());
    // The same caller and callback, so the new answer overwrites the refusal; the role limits the
    // verb and does not shut the caller out.
    wall.protocol.run("status", viewer, keep);
    QCOMPARE(parsed(answer).value(u"ok"_s).toBool(), true);
}

// No display is needed, but the queued reports and the QTRY checks rely on the event loop of the
// QCoreApplication made here.
QTEST_GUILESS_MAIN(TestControlProtocol)
#include "test_controlprotocol.moc"
