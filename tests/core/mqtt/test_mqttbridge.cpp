// The bridge and the walls overview against real Mosquitto brokers on free loopback ports.

#include "core/mqtt/mqttbridge.h"
#include "core/mqtt/mqttconnection.h"
#include "core/mqtt/wallswatcher.h"
#include "support/mosquittobroker.h"
#include "support/mqttlistener.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tessara;
using namespace tessara::mqtt;
using tessara::test::BrokerOptions;
using tessara::test::loopback;
using tessara::test::MosquittoBroker;
using tessara::test::mosquittoClient;

namespace {

// Runs the bridge against live broker processes and judges it from outside, by what other MQTT
// clients see. Commands go in through mosquitto_pub, retained topics are read back with
// mosquitto_sub, and a Listener collects messages as they arrive. Wall joins a bridge to a handler
// that records its requests, so a test can compare what was published with what ran. Tests that
// send commands first wait for the connections, since a broker drops an unretained message that
// has no subscriber.
constexpr int kWaitMs = 15000; // the first retry comes after a second, the next after two

// The site and wall names set here decide the topics: "lobby" and "main" give tessara/lobby/main
// and the discovery name tessara_lobby_main. Changing them means changing kRoot and the names
// written out in the tests.
MqttConfig configFor(const MosquittoBroker& broker, bool allowCommands = true)
{
    MqttConfig config;
    config.broker = loopback(broker.port());
    config.site = QStringLiteral("lobby");
    config.wall = QStringLiteral("main");
    config.allowCommands = allowCommands;
    return config;
}

const QString kRoot = QStringLiteral("tessara/lobby/main");

// What a subscriber that comes now gets retained on the topic, read with mosquitto_sub.
QByteArray retainedOn(const MosquittoBroker& broker, const QString& topic)
{
    // The client leaves after one message (-C 1) or after three seconds (-W 3), so a topic with
    // nothing retained gives an empty result instead of hanging. Live messages are skipped by
    // --retained-only.
    const auto run = mosquittoClient(QStringLiteral("mosquitto_sub"),
        {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(broker.port()),
            QStringLiteral("-t"), topic, QStringLiteral("-C"), QStringLiteral("1"), QStringLiteral("-W"),
            QStringLiteral("3"), QStringLiteral("--retained-only")});
    // mosquitto_sub ends each message with a newline, which has to go before payloads are
    // compared.
    return run.out.trimmed().toUtf8();
}

void publishOn(const MosquittoBroker& broker, const QString& topic, const QByteArray& payload, bool retain = false)
{
    // With quality of service 1 the client waits for the broker's acknowledgement, so exit code 0
    // means that the broker has taken the message, and two calls in a row keep their order.
    QStringList arguments{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
        QString::number(broker.port()), QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"), topic,
        QStringLiteral("-m"), QString::fromUtf8(payload)};
    if (retain)
        arguments << QStringLiteral("-r");
    QCOMPARE(mosquittoClient(QStringLiteral("mosquitto_pub"), arguments).exitCode, 0);
}

// An empty or malformed payload gives an empty object, whose values read as 0 or an empty string.
// A retrying check can therefore poll before the real message has arrived.
QJsonObject jsonOf(const QByteArray& payload)
{
    return QJsonDocument::fromJson(payload).object();
}

using Listener = tessara::test::MqttListener;

// A bridge whose handler answers "ok REQUEST" and counts what it was given.
struct Wall {
    explicit Wall(const MqttConfig& config)
        : bridge(config)
    {
        // Answers within the call itself. The true marks the request as taken and comes out again
        // as the last argument of WallsWatcher::replyReceived.
        bridge.setRequestHandler([this](const QString& request, const MqttBridge::Reply& reply) {
            requests.append(request);
            reply(QStringLiteral("ok ") + request, true);
        });
        WallStatus status;
        status.rows = 2;
        status.columns = 2;
        status.currentScene = 3;
        status.power = QStringLiteral("on");
        status.panels = {{1, 1, QStringLiteral("DVI")}, {1, 2, QStringLiteral("HDMI")}};
        // State and scenes are set before start(), so the bridge has to hold them until it is
        // connected and publish them then.
        bridge.setState(status);
        // The quotation marks in the second name test that scene names are escaped in the JSON.
        bridge.setScenes({{1, QStringLiteral("Morning"), true}, {3, QStringLiteral("Say \"hi\""), true}});
        bridge.start();
    }
    MqttBridge bridge;
    QStringList requests;
};

} // namespace

class TestMqttBridge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test runs this function first and skips the tests when it fails, so a broker that
        // cannot start is reported once instead of as a timeout in each test.
        MosquittoBroker probe;
        if (!probe.isListening())
            QFAIL(qPrintable(probe.error()));
    }

    void stateAndDiscoveryAreRetained()
    {
        MosquittoBroker broker;
        // Held by pointer so that the bridge can be destroyed while the broker is still running.
        auto owned = std::make_unique<Wall>(configFor(broker, false));
        Wall& wall = *owned;
        QTRY_VERIFY_WITH_TIMEOUT(wall.bridge.isConnected(), kWaitMs);
        // A connection does not yet mean that the broker holds the messages, so poll until the
        // state is there.
        QTRY_VERIFY_WITH_TIMEOUT(!retainedOn(broker, kRoot + QStringLiteral("/state")).isEmpty(), kWaitMs);

        QCOMPARE(retainedOn(broker, kRoot + QStringLiteral("/availability")), QByteArray("online"));
        const QJsonObject state = jsonOf(retainedOn(broker, kRoot + QStringLiteral("/state")));
        QCOMPARE(state.value(QStringLiteral("scene")).toInt(), 3);
        QCOMPARE(state.value(QStringLiteral("power")).toString(), QStringLiteral("on"));
        QCOMPARE(state.value(QStringLiteral("panels")).toArray().size(), 2);
        // Tells readers of the state that this wall was configured with allowCommands off.
        QCOMPARE(state.value(QStringLiteral("commands")).toBool(), false);
        const QJsonArray scenes
            = QJsonDocument::fromJson(retainedOn(broker, kRoot + QStringLiteral("/scenes"))).array();
        QCOMPARE(scenes.size(), 2);
        QCOMPARE(scenes[1].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Say \"hi\""));

        const QJsonObject select
            = jsonOf(retainedOn(broker, QStringLiteral("homeassistant/select/tessara_lobby_main_scene/config")));
        QCOMPARE(select.value(QStringLiteral("command_topic")).toString(), kRoot + QStringLiteral("/cmd"));
        QCOMPARE(
            select.value(QStringLiteral("availability_topic")).toString(), kRoot + QStringLiteral("/availability"));
        // An option is the scene number, a blank and the name, so scene 1 called Morning becomes
        // "1 Morning".
        QCOMPARE(select.value(QStringLiteral("options")).toArray().first().toString(), QStringLiteral("1 Morning"));
        QCOMPARE(
            select.value(QStringLiteral("device")).toObject().value(QStringLiteral("identifiers")).toArray().first(),
            QStringLiteral("tessara_lobby_main"));
        const QJsonObject power
            = jsonOf(retainedOn(broker, QStringLiteral("homeassistant/switch/tessara_lobby_main_power/config")));
        QCOMPARE(power.value(QStringLiteral("payload_off")).toString(), QStringLiteral("power off"));
        // Both sensors take their value from the one state topic and have no topic of their own.
        for (const char* sensor : {"queue", "not_sent"}) {
            const QString topic
                = QStringLiteral("homeassistant/sensor/tessara_lobby_main_%1/config").arg(QLatin1String(sensor));
            QCOMPARE(jsonOf(retainedOn(broker, topic)).value(QStringLiteral("state_topic")).toString(),
                kRoot + QStringLiteral("/state"));
        }
        // No stop button on a wall that takes no commands.
        QVERIFY(retainedOn(broker, QStringLiteral("homeassistant/button/tessara_lobby_main_stop/config")).isEmpty());

        owned.reset(); // the program ends
        // Read once, without retrying: "offline" must be on the broker by the time the destroyed
        // bridge's topic is asked for.
        QCOMPARE(retainedOn(broker, kRoot + QStringLiteral("/availability")), QByteArray("offline"));
    }

    void burstOfChangesIsCoalescedToTheLatest()
    {
        MosquittoBroker broker;
        Wall wall(configFor(broker));
        Listener states(broker, {kRoot + QStringLiteral("/state")});
        QTRY_VERIFY_WITH_TIMEOUT(wall.bridge.isConnected() && states.isConnected(), kWaitMs);
        // Let the first state arrive and discard it, so that only messages caused by the burst are
        // counted.
        QTRY_VERIFY_WITH_TIMEOUT(!states.messages.isEmpty(), kWaitMs);
        states.messages.clear();

        constexpr int kChanges = 200;
        WallStatus status;
        // The loop does not go back to the event loop between changes, which gives the bridge the
        // chance to merge them.
        for (int scene = 1; scene <= kChanges; ++scene) {
            status.currentScene = scene;
            wall.bridge.setState(status);
        }
        // While the list is empty the index is -1, for which value() returns an empty default.
        // That reads as scene 0, and the check goes on polling until the last message says 200.
        QTRY_COMPARE_WITH_TIMEOUT(
            jsonOf(states.messages.value(states.messages.size() - 1).second).value(QStringLiteral("scene")).toInt(),
            kChanges, kWaitMs);
        // The limit of 3 leaves room for a few sends around the burst, but 200 changes must not
        // become anywhere near 200 messages.
        QVERIFY2(states.messages.size() <= 3, qPrintable(QString::number(states.messages.size())));
    }

    void commandReachesHandlerAndItsReplyCarriesTheId()
    {
        MosquittoBroker broker;
        Wall wall(configFor(broker));
        Listener replies(broker, {kRoot + QStringLiteral("/reply")});
        QTRY_VERIFY_WITH_TIMEOUT(wall.bridge.isConnected() && replies.isConnected(), kWaitMs);

        // The command topic takes both forms: a JSON object with an id, and a bare request line.
        publishOn(broker, kRoot + QStringLiteral("/cmd"), R"({"id": "r-1", "request": "scene recall 3"})");
        publishOn(broker, kRoot + QStringLiteral("/cmd"), "power off");
        QTRY_COMPARE_WITH_TIMEOUT(replies.messages.size(), 2, kWaitMs);
        QCOMPARE(wall.requests, (QStringList{QStringLiteral("scene recall 3"), QStringLiteral("power off")}));
        const QJsonObject first = jsonOf(replies.messages[0].second);
        QCOMPARE(first.value(QStringLiteral("id")).toString(), QStringLiteral("r-1"));
        QCOMPARE(first.value(QStringLiteral("reply")).toString(), QStringLiteral("ok scene recall 3"));
        // The id must be present as JSON null. A missing key would be undefined, for which
        // isNull() is false.
        QVERIFY(jsonOf(replies.messages[1].second).value(QStringLiteral("id")).isNull());
    }

    void repeatedIdRunsOnceAndGetsTheSameReply()
    {
        MosquittoBroker broker;
        Wall wall(configFor(broker));
        Listener replies(broker, {kRoot + QStringLiteral("/reply")});
        QTRY_VERIFY_WITH_TIMEOUT(wall.bridge.isConnected() && replies.isConnected(), kWaitMs);

        const QByteArray command = R"({"id": "once", "request": "stop"})";
        publishOn(broker, kRoot + QStringLiteral("/cmd"), command);
        publishOn(broker, kRoot + QStringLiteral("/cmd"), command);
        // Two replies but one recorded request: the second command is answered from memory, with
        // exactly the same bytes.
        QTRY_COMPARE_WITH_TIMEOUT(replies.messages.size(), 2, kWaitMs);
        QCOMPARE(wall.requests, QStringList{QStringLiteral("stop")});
        QCOMPARE(replies.messages[0].second, replies.messages[1].second);
    }

    // Only the first row turns commands off. The others allow them, so there the refusal must come
    // from the payload itself.
    void refusedOrBadCommandsNeverRun_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("reason");
        QTest::newRow("commands off") << false << QByteArray(R"({"id": "x", "request": "power off"})") << "refused";
        QTest::newRow("not JSON") << true << QByteArray(R"({"id": "x", "request": )") << "not JSON";
        QTest::newRow("no request") << true << QByteArray(R"({"id": "x"})") << "no \"request\"";
        // In a raw string \n stays a backslash and an n, so the payload is valid JSON and the line
        // break appears only after parsing. The check for a single line must therefore look at the
        // decoded request.
        QTest::newRow("two lines") << true << QByteArray(R"({"id": "x", "request": "stop\npower off"})")
                                   << "one request line";
        // Bare text is a valid form of command, so only its length can get this payload refused.
        QTest::newRow("too long") << true << QByteArray(5000, 'a') << "longer than";
    }

    void refusedOrBadCommandsNeverRun()
    {
        QFETCH(bool, allowed);
        QFETCH(QByteArray, payload);
        QFETCH(QString, reason);
        MosquittoBroker broker;
        Wall wall(configFor(broker, allowed));
        Listener replies(broker, {kRoot + QStringLiteral("/reply")});
        QTRY_VERIFY_WITH_TIMEOUT(wall.bridge.isConnected() && replies.isConnected(), kWaitMs);

        publishOn(broker, kRoot + QStringLiteral("/cmd"), payload);
        // A refused command is still answered, so the sender learns the reason instead of waiting
        // in vain.
        QTRY_COMPARE_WITH_TIMEOUT(replies.messages.size(), 1, kWaitMs);
        const QJsonObject reply = jsonOf(replies.messages[0].second);
        QCOMPARE(reply.value(QStringLiteral("taken")).toBool(), false);
        QVERIFY2(
            reply.value(QStringLiteral("reply")).toString().contains(reason), replies.messages[0].second.constData());
        // The handler produces the reply of any request that runs, so once the refusal has arrived
        // an empty list shows that it was not called.
        QVERIFY(wall.requests.isEmpty());
    }

    // A command left retained on the broker would run again at every reconnect.
    void retainedCommandIsNotRun()
    {
        MosquittoBroker broker;
        // Published before the bridge exists, so the broker hands it over as a retained message
        // when the bridge subscribes.
        publishOn(broker, kRoot + QStringLiteral("/cmd"), "power off", true);
        Wall wall(configFor(broker));
        QTRY_VERIFY_WITH_TIMEOUT(wall.bridge.isConnected(), kWaitMs);
        // A live command marks the end of the wait. Had the retained one run as well, the list
        // would hold "power off" too and never equal "stop" alone.
        publishOn(broker, kRoot + QStringLiteral("/cmd"), "stop");
        QTRY_COMPARE_WITH_TIMEOUT(wall.requests, QStringList{QStringLiteral("stop")}, kWaitMs);
    }

    void brokerRestartReconnectsRepublishesAndRunsNothingTwice()
    {
        MosquittoBroker broker;
        Wall wall(configFor(broker));
        QSignalSpy changes(&wall.bridge, &MqttBridge::connectionChanged);
        QTRY_VERIFY_WITH_TIMEOUT(wall.bridge.isConnected(), kWaitMs);
        const QByteArray command = R"({"id": "before", "request": "scene recall 3"})";
        publishOn(broker, kRoot + QStringLiteral("/cmd"), command);
        // The request must have run before the broker stops, or the repeat further down would be
        // its first run.
        QTRY_COMPARE_WITH_TIMEOUT(wall.requests.size(), 1, kWaitMs);

        broker.stop();
        // Wait for the loss to be noticed first. Otherwise the later wait for a connection could
        // be satisfied by the old one.
        QTRY_VERIFY_WITH_TIMEOUT(!wall.bridge.isConnected(), kWaitMs);
        QVERIFY(wall.bridge.statusText().contains(QStringLiteral("not connected")));
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        // The new broker kept nothing: what a subscriber finds there the bridge published again.
        QTRY_VERIFY_WITH_TIMEOUT(wall.bridge.isConnected(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            retainedOn(broker, kRoot + QStringLiteral("/availability")), QByteArray("online"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            jsonOf(retainedOn(broker, kRoot + QStringLiteral("/state"))).value(QStringLiteral("scene")).toInt(), 3,
            kWaitMs);
        // Discovery has to be published again as well, not only state and availability.
        QVERIFY(!retainedOn(broker, QStringLiteral("homeassistant/switch/tessara_lobby_main_power/config")).isEmpty());

        // A client that sends again because it missed the reply gets it without a second run.
        Listener replies(broker, {kRoot + QStringLiteral("/reply")});
        QTRY_VERIFY_WITH_TIMEOUT(replies.isConnected(), kWaitMs);
        publishOn(broker, kRoot + QStringLiteral("/cmd"), command);
        QTRY_COMPARE_WITH_TIMEOUT(replies.messages.size(), 1, kWaitMs);
        QCOMPARE(jsonOf(replies.messages[0].second).value(QStringLiteral("id")).toString(), QStringLiteral("before"));
        // The memory of answered ids outlives the connection: the repeat brought a reply but no
        // second request.
        QCOMPARE(wall.requests.size(), 1);
        // A lower bound, because failed attempts in between may be reported too.
        QVERIFY(changes.size() >= 3); // connected, lost, connected again
    }

    void brokerThatComesLaterIsFound()
    {
        MosquittoBroker broker;
        // Starting the broker and stopping it again yields a port number on which nothing listens
        // for now. The bridge keeps that port in its configuration, so the broker has to come back
        // on the same one.
        broker.stop();
        MqttBridge bridge(configFor(broker));
        QSignalSpy changes(&bridge, &MqttBridge::connectionChanged);
        // start() succeeds although there is no broker; the failure shows up later in the status
        // text, and the bridge keeps trying.
        QVERIFY(bridge.start());
        QTRY_VERIFY2_WITH_TIMEOUT(bridge.statusText().contains(QStringLiteral("Connection refused")),
            qPrintable(bridge.statusText()), kWaitMs);
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QTRY_VERIFY_WITH_TIMEOUT(bridge.isConnected(), kWaitMs);
        QCOMPARE(changes.last().at(0).toBool(), true);
    }

    void wrongPasswordIsReportedInWords()
    {
        // The third option is the port of a broker to forward to, and 0 means none.
        MosquittoBroker broker(BrokerOptions{QStringLiteral("wall"), QStringLiteral("right horse"), 0});
        QVERIFY2(broker.isListening(), qPrintable(broker.error()));
        MqttConfig config = configFor(broker);
        config.broker.user = QStringLiteral("wall");
        config.broker.password = QStringLiteral("wrong horse");
        MqttBridge bridge(config);
        QSignalSpy changes(&bridge, &MqttBridge::connectionChanged);
        QVERIFY(bridge.start());
        QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), kWaitMs);
        // The very first change reported must be the refusal, with no short "connected" before it.
        QCOMPARE(changes.first().at(0).toBool(), false);
        const QString status = changes.first().at(1).toString();
        QVERIFY2(status.contains(QStringLiteral("not authorised")), qPrintable(status));
        // The status is meant for display, so it must not repeat the password.
        QVERIFY(!status.contains(QStringLiteral("wrong horse")));

        // The same account with the right password connects, which shows that the password alone
        // caused the refusal.
        config.broker.password = QStringLiteral("right horse");
        MqttBridge rightBridge(config);
        QVERIFY(rightBridge.start());
        QTRY_VERIFY_WITH_TIMEOUT(rightBridge.isConnected(), kWaitMs);
    }

    // Two sites: broker A forwards tessara/# to broker B and back, as docs/mqtt-bridge.md shows.
    void wallOnOneBrokerIsSeenAndSwitchedFromTheOther()
    {
        // Site B is created first because site A needs its port to set up the forwarding. It is
        // also destroyed last.
        MosquittoBroker siteB;
        MosquittoBroker siteA(BrokerOptions{QString(), QString(), siteB.port()});
        QVERIFY2(siteA.isListening(), qPrintable(siteA.error()));
        Wall wall(configFor(siteA));
        // The wall knows only broker A and the watcher only broker B, so whatever passes between
        // them has crossed the link.
        WallsWatcher watcher(loopback(siteB.port()));
        QVERIFY(watcher.start());
        QTRY_VERIFY_WITH_TIMEOUT(wall.bridge.isConnected() && watcher.isConnected(), kWaitMs);

        // The conditions are polled together, because an entry can appear before its availability
        // and state have both arrived. Scene 3 is the one set by Wall.
        const auto seen = [&] {
            const std::vector<WallEntry> walls = watcher.walls();
            return walls.size() == 1 && walls[0].online && walls[0].currentScene == 3;
        };
        QTRY_VERIFY_WITH_TIMEOUT(seen(), kWaitMs);
        const WallEntry found = watcher.walls().front();
        QCOMPARE(found.site, QStringLiteral("lobby"));
        QCOMPARE(found.wall, QStringLiteral("main"));
        QCOMPARE(found.power, QStringLiteral("on"));
        QVERIFY(found.allowsCommands);

        // The discovery topics lie outside tessara/, so the link has to forward them in addition
        // to the wall's own topics.
        QTRY_VERIFY_WITH_TIMEOUT(
            !retainedOn(siteB, QStringLiteral("homeassistant/switch/tessara_lobby_main_power/config")).isEmpty(),
            kWaitMs);

        // The spy must exist before the request is sent, or a quick reply could be missed.
        QSignalSpy replies(&watcher, &WallsWatcher::replyReceived);
        const QString id = watcher.sendRequest(found, QStringLiteral("power off"));
        QVERIFY(!id.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, kWaitMs);
        // Exactly one run, although the link forwards in both directions: the command must not
        // come back as a second copy.
        QCOMPARE(wall.requests, QStringList{QStringLiteral("power off")});
        // The id returned by sendRequest() is how the caller matches a reply to its request.
        QCOMPARE(replies.first().at(0).toString(), id);
        QCOMPARE(replies.first().at(1).toString(), QStringLiteral("ok power off"));
        QCOMPARE(replies.first().at(2).toBool(), true);
    }
};

// Creates a QCoreApplication, so the tests get the event loop they need for networking and run
// without a display.
QTEST_GUILESS_MAIN(TestMqttBridge)
#include "test_mqttbridge.moc"
