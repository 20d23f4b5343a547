// The bridge in the program's place: commands from the broker run by the control protocol on
// the bus (a pseudo-terminal), audited on the mqtt channel, and the wall's state published as
// the session changes.

#include "core/control/controlprotocol.h"
#include "core/mqtt/mqttconfig.h"
#include "core/mqtt/mqttservice.h"
#include "core/scenes/scenepolling.h"
#include "core/session/session.h"
#include "core/users/auditlog.h"
#include "core/users/database.h"
#include "support/mosquittobroker.h"
#include "support/mqttlistener.h"
#include "support/openport.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tessara;
using namespace Qt::StringLiterals;
using tessara::test::MosquittoBroker;
using tessara::test::MqttListener;

namespace {

// Upper limit for each wait on the broker or the session. The QTRY macros go on as soon as their
// condition holds, so a generous value costs time only when a test fails.
constexpr int kWaitMs = 15000;
// Must match the Site and Wall that Program writes into its settings, or the listeners subscribe
// to topics on which nothing arrives.
const QString kRoot = u"tessara/lobby/main"_s;

// A wall whose bus is a pseudo-terminal, on the broker its settings name, with its audit log.
struct Program {
    // The settings text needs the bus's device path and the broker's port, so both must exist
    // before the file is written. moreMqtt goes at the very end, which puts its lines in the
    // [Mqtt] section.
    Program(const MosquittoBroker& broker, bool allowCommands, const QByteArray& moreMqtt = {})
        : dir("[Normal]\r\nProduct_Type=0\r\nSource_Select=3\r\n[Ports]\r\nCOM3="
            + QByteArray::fromStdString(bus.devicePath())
            + "\r\n[Mqtt]\r\nHost=127.0.0.1\r\nPort=" + QByteArray::number(broker.port())
            + "\r\nSite=lobby\r\nWall=main\r\nAllowCommands=" + (allowCommands ? "1" : "0") + "\r\n" + moreMqtt)
        , session(dir.path())
        , protocol(session)
        , database(dir.file(u"tessara.db"_s))
        , audit(database, {})
    {
        session.load();
        // Port 3 matches the COM3 entry above, which points at the pseudo-terminal.
        test::openPortNow(session, link::PortRole::Bus, 3, 9600);
        protocol.setAuditLog(&audit);
        // The config is taken from the session's settings, which are filled only by load(). That
        // is why the service is made here and held by pointer, not built in the initializer list.
        service = std::make_unique<mqtt::MqttService>(session, protocol, mqtt::mqttConfigOf(session.settings()));
        service->start();
    }
    // The order of the members matters. They are built from top to bottom, and dir uses bus,
    // session uses dir, protocol uses session and audit uses database. They are destroyed in
    // reverse, so the service goes before the session and the protocol it was given.
    test::PtyPair bus;
    test::TempDataDir dir;
    session::Session session;
    control::ControlProtocol protocol;
    users::Database database;
    users::AuditLog audit;
    std::unique_ptr<mqtt::MqttService> service;
};

// Text that is not a JSON object gives an empty object. Its values then read as "", 0 or false, so
// a check for such a value can pass on a bad payload.
QJsonObject jsonOf(const QByteArray& payload)
{
    return QJsonDocument::fromJson(payload).object();
}

// The newest message on the topic, or an empty object while none has come. That makes it fit for
// polling in the QTRY macros before the first message.
QJsonObject lastJsonOn(const MqttListener& listener, const QString& topic)
{
    const QList<QByteArray> payloads = listener.payloadsOn(topic);
    return payloads.isEmpty() ? QJsonObject() : jsonOf(payloads.last());
}

} // namespace

// Runs the whole path through a real broker: a test publishes a command as an outside client, the
// service hands it to the control protocol, and the result is read from the reply topic, the bus
// and the audit log. The tests after initTestCase each start their own broker and Program, so no
// message, audit row or setting carries over.
class TestMqttService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failure here makes Qt Test skip the other tests, so a broker that cannot start gives one
    // clear message and not a row of timeouts.
    void initTestCase()
    {
        MosquittoBroker probe;
        if (!probe.isListening())
            QFAIL(qPrintable(probe.error()));
    }

    void commandGoesOnTheBusAndIsAudited()
    {
        MosquittoBroker broker;
        Program program(broker, true);
        MqttListener client(broker, {kRoot + u"/reply"_s});
        // Both ends must be up before the command is published, because the broker does not keep
        // an ordinary message for a client that subscribes later.
        QTRY_VERIFY_WITH_TIMEOUT(program.service->isConnected() && client.isConnected(), kWaitMs);
        // Collects the cause of every submission to the session. The comparison with a list of one
        // below shows that the command was submitted exactly once.
        QStringList causes;
        connect(&program.session, &session::Session::submitted, this,
            [&causes](quint64, int, qint64, const QString& cause) { causes << cause; });

        QVERIFY(client.publish(kRoot + u"/cmd"_s, R"({"id": "r-1", "request": "power off --wait"})"));
        QTRY_VERIFY_WITH_TIMEOUT(!client.payloadsOn(kRoot + u"/reply"_s).isEmpty(), kWaitMs);
        QVERIFY2(!program.bus.read(1).isEmpty(), "nothing reached the bus");
        const QJsonObject reply = jsonOf(client.payloadsOn(kRoot + u"/reply"_s).first());
        QCOMPARE(reply.value(u"id"_s).toString(), u"r-1"_s);
        QCOMPARE(reply.value(u"taken"_s).toBool(), true);
        // The reply field holds the protocol's own answer as JSON text, so it has to be parsed a
        // second time.
        const QJsonObject answer = jsonOf(reply.value(u"reply"_s).toString().toUtf8());
        QVERIFY2(answer.value(u"ok"_s).toBool(), qPrintable(reply.value(u"reply"_s).toString()));
        QVERIFY(answer.value(u"sent"_s).toInt() > 0);
        QCOMPARE(causes, QStringList{u"MQTT: power off --wait"_s});

        users::AuditFilter filter;
        filter.channel = users::Channel::Mqtt;
        const std::vector<users::AuditRow> rows = program.audit.rows(filter);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].user, u"mqtt"_s);
        QCOMPARE(rows[0].request, u"power off --wait"_s);
        QCOMPARE(rows[0].result, users::Result::Done);
        // The audit row must give the same count as the answer the client received.
        QCOMPARE(rows[0].sent, answer.value(u"sent"_s).toInt());
    }

    void refusedCommandsSendNothing_data()
    {
        QTest::addColumn<bool>("allowCommands");
        QTest::addColumn<bool>("messageWaits");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("audited"); // refused by the protocol, not by the bridge
        // These commands are plain text, without the JSON wrapping and the id of the test above.
        // With commands off the protocol is not asked, so no audit row is written.
        QTest::newRow("commands off") << false << false << QByteArray("power off") << u"AllowCommands=0"_s << false;
        QTest::newRow("bad request") << true << false << QByteArray("scene recall 99") << u"from 1 to 16"_s << true;
        QTest::newRow("a message of the window waits")
            << true << true << QByteArray("power off") << u"waits for an answer"_s << true;
    }

    void refusedCommandsSendNothing()
    {
        QFETCH(bool, allowCommands);
        QFETCH(bool, messageWaits);
        QFETCH(QByteArray, command);
        QFETCH(QString, reason);
        QFETCH(bool, audited);
        MosquittoBroker broker;
        Program program(broker, allowCommands);
        // Must be in place before the command is published, as the protocol decides by it whether
        // to refuse.
        program.protocol.setBlockedCheck([messageWaits] { return messageWaits; });
        MqttListener client(broker, {kRoot + u"/reply"_s});
        QTRY_VERIFY_WITH_TIMEOUT(program.service->isConnected() && client.isConnected(), kWaitMs);

        QVERIFY(client.publish(kRoot + u"/cmd"_s, command));
        QTRY_VERIFY_WITH_TIMEOUT(!client.payloadsOn(kRoot + u"/reply"_s).isEmpty(), kWaitMs);
        const QJsonObject reply = jsonOf(client.payloadsOn(kRoot + u"/reply"_s).first());
        QCOMPARE(reply.value(u"taken"_s).toBool(), false);
        QVERIFY2(reply.value(u"reply"_s).toString().contains(reason), qPrintable(reply.value(u"reply"_s).toString()));
        // Silence can be shown only by waiting: nothing may arrive on the bus for half a second
        // after the refusal.
        QVERIFY(program.bus.readAll(std::chrono::milliseconds(500)).isEmpty());
        // The empty filter asks for no particular channel, so a row written under a wrong channel
        // is counted too.
        const std::vector<users::AuditRow> rows = program.audit.rows({});
        QCOMPARE(rows.size(), std::size_t(audited ? 1 : 0));
        // The size check above has already ended the test on a mismatch, so rows[0] exists here.
        if (audited) {
            QCOMPARE(rows[0].channel, users::Channel::Mqtt);
            QCOMPARE(rows[0].result, users::Result::Refused);
        }
    }

    void stateAndScenesFollowTheSession()
    {
        MosquittoBroker broker;
        Program program(broker, true);
        const test::PtyDrain drain(program.bus);
        MqttListener client(broker, {kRoot + u"/state"_s, kRoot + u"/scenes"_s});
        QTRY_VERIFY_WITH_TIMEOUT(program.service->isConnected() && client.isConnected(), kWaitMs);
        // The first state has to come without any change to the session. It also guarantees that
        // lastJsonOn reads a real message from here on.
        QTRY_VERIFY_WITH_TIMEOUT(!client.payloadsOn(kRoot + u"/state"_s).isEmpty(), kWaitMs);
        const QJsonObject first = lastJsonOn(client, kRoot + u"/state"_s);
        QCOMPARE(first.value(u"power"_s).toString(), u"unknown"_s); // nothing sent yet

        // A 2 x 2 wall, so that the regions below fit: the merge takes rows 1 to 2 of column 1,
        // and the power command takes only the panel in row 1, column 2.
        program.session.editWall([](files::SceneSlot& live) { live.scene.rows = live.scene.columns = 2; });
        program.protocol.run("scene save 4");
        QVERIFY(program.protocol.run("merge 1,1,2,1 VGA").contains("\"ok\":true"));
        // Only one of the four panels is switched off, so the wall's power must read "mixed" and
        // not "off".
        program.protocol.run("power off 1,2,1,2");
        program.session.setScenePollingRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(!program.session.runner().isBusy(), kWaitMs);
        // A missing queue value would read as 0 as well. The check means something only because a
        // state has already arrived above.
        QTRY_COMPARE_WITH_TIMEOUT(lastJsonOn(client, kRoot + u"/state"_s).value(u"queue"_s).toInt(), 0, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            lastJsonOn(client, kRoot + u"/state"_s).value(u"power"_s).toString(), u"mixed"_s, kWaitMs);
        // Taken once the awaited values are there, so the checks below all look at the same
        // message.
        const QJsonObject state = lastJsonOn(client, kRoot + u"/state"_s);
        QCOMPARE(state.value(u"rows"_s).toInt(), program.session.wall().rows);
        QCOMPARE(state.value(u"scene"_s).toInt(), 4);
        QCOMPARE(
            state.value(u"panels"_s).toArray().size(), program.session.wall().rows * program.session.wall().columns);
        const QJsonArray merged = state.value(u"merged"_s).toArray();
        QCOMPARE(merged.size(), 1);
        QCOMPARE(merged[0].toObject().value(u"bottom"_s).toInt(), 2);
        QCOMPARE(merged[0].toObject().value(u"source"_s).toString(), u"VGA"_s);
        // contains() compares whole objects, so an entry with a further member would not match.
        QVERIFY(
            state.value(u"polling"_s).toArray().contains(QJsonObject{{u"name"_s, u"scenes"_s}, {u"running"_s, true}}));

        const QList<QByteArray> scenes = client.payloadsOn(kRoot + u"/scenes"_s);
        QVERIFY(!scenes.isEmpty());
        const QJsonArray list = QJsonDocument::fromJson(scenes.last()).array();
        QCOMPARE(list.size(), 16);
        // The list counts from 0 and the scenes from 1: list[3] is scene 4, saved above, and
        // list[4] is scene 5, which was not.
        QCOMPARE(list[3].toObject().value(u"saved"_s).toBool(), true);
        QCOMPARE(list[4].toObject().value(u"saved"_s).toBool(), false);

        // A rename, as the preset window makes it, is published without a save.
        QVERIFY(scenes::saveSceneName(program.session.settings(), 5, u"Lobby night"_s));
        // saveSceneName is given only the settings, so the session has to be told of the new name
        // separately.
        program.session.announceSceneRenamed(5);
        QTRY_COMPARE_WITH_TIMEOUT(QJsonDocument::fromJson(client.payloadsOn(kRoot + u"/scenes"_s).last())
                                      .array()[4]
                                      .toObject()
                                      .value(u"name"_s)
                                      .toString(),
            u"Lobby night"_s, kWaitMs);
    }

    void tlsNeedsTheBrokersCa_data()
    {
        QTest::addColumn<bool>("itsOwnCa");
        QTest::newRow("the CA that signed the broker") << true;
        QTest::newRow("another CA") << false;
    }

    void tlsNeedsTheBrokersCa()
    {
        QFETCH(bool, itsOwnCa);
        MosquittoBroker broker({.tls = true});
        QVERIFY2(broker.isListening(), qPrintable(broker.error()));
        MosquittoBroker stranger({.tls = true}); // only its CA is used
        QVERIFY2(stranger.isListening(), qPrintable(stranger.error()));
        // In the second row the file is a proper CA, but not the one that signed this broker's
        // certificate, so only the trust check can fail.
        const QString ca = itsOwnCa ? broker.caFile() : stranger.caFile();
        Program program(broker, true, "CaFile=" + ca.toUtf8() + "\r\n");
        QStringList statuses;
        // Connected before the first wait runs the event loop. A status sent earlier, while
        // Program was being built, would not be in the list.
        connect(program.service.get(), &mqtt::MqttService::connectionChanged, this,
            [&statuses](bool, const QString& status) { statuses << status; });
        if (itsOwnCa) {
            QTRY_VERIFY_WITH_TIMEOUT(program.service->isConnected(), kWaitMs);
            QCOMPARE(statuses.last(), u"MQTT: connected to 127.0.0.1:%1"_s.arg(broker.port()));
            return;
        }
        // The status must name the CA file in use, so that the user can see which setting to look
        // at.
        QTRY_VERIFY_WITH_TIMEOUT(!statuses.isEmpty() && statuses.last().contains(ca), kWaitMs);
        QVERIFY2(statuses.last().contains(u"certificate"_s), qPrintable(statuses.last()));
        QTest::qWait(1500); // the next try fails the same way
        QVERIFY(!program.service->isConnected());
    }
};

QTEST_GUILESS_MAIN(TestMqttService)
#include "test_mqttservice.moc"
