// The bridge's parts that need no broker: the publication throttle, the memory of request ids,
// the topic names and the documents it publishes.

#include "core/files/settings.h"
#include "core/mqtt/discovery.h"
#include "core/mqtt/mqttconfig.h"
#include "core/mqtt/publishthrottle.h"
#include "core/mqtt/recentrequests.h"
#include "core/mqtt/wallstatus.h"
#include "support/tempdatadir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tessara::mqtt;

// Tests the bridge's parts by direct calls, with no network and no event loop. Data-driven tests
// take their rows from the _data function of the same name, so a new case is usually one more row
// there. Each test builds its own objects, so the order of the tests does not matter.
class TestMqttParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each step: the clock moves to `at`, then asks for the delay, then (when `publish`) the
    // publication goes out at that moment.
    void throttleSpacesPublications_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<qint64>>("delays");
        QTest::newRow("first at once") << QList<qint64>{1000} << QList<qint64>{0};
        // With an interval of 250: the first goes out at 1000, so at 1010 there are 1000 + 250 -
        // 1010 = 240 left. That one goes out at 1250, so at 1300 there are 200 left.
        QTest::newRow("burst waits for the interval") << QList<qint64>{1000, 1010, 1300} << QList<qint64>{0, 240, 200};
        // 1250 is exactly one interval after 1000, and the delay is already 0 there.
        QTest::newRow("quiet spell at once again") << QList<qint64>{1000, 1250, 2000} << QList<qint64>{0, 0, 0};
    }

    void throttleSpacesPublications()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<qint64>, delays);
        qint64 now = 0;
        // The throttle reads the time through this function, which holds a reference to now.
        // Changing the variable moves its clock, and no real time passes.
        PublishThrottle throttle(250, [&now] { return now; });
        for (qsizetype i = 0; i < times.size(); ++i) {
            now = times[i];
            QCOMPARE(throttle.delayBeforeNext(), delays[i]);
            // The clock must move before published() is called, since the next delay counts from
            // that moment. Without this step the third delay of the burst row would not be 200.
            now += throttle.delayBeforeNext();
            throttle.published();
        }
    }

    void recentRequestsRememberRepliesAndForgetTheOldest()
    {
        // Room for two ids. An id goes from New to Running to Answered, and only the answer gives
        // replyOf something to return.
        RecentRequests recent(2);
        QCOMPARE(recent.arrive(QStringLiteral("a")), RecentRequests::Seen::New);
        QCOMPARE(recent.arrive(QStringLiteral("a")), RecentRequests::Seen::Running);
        recent.answer(QStringLiteral("a"), "ok");
        QCOMPARE(recent.arrive(QStringLiteral("a")), RecentRequests::Seen::Answered);
        QCOMPARE(recent.replyOf(QStringLiteral("a")), std::optional<QByteArray>("ok"));
        recent.arrive(QStringLiteral("b"));
        // The third id pushes out the oldest, so "a" counts as New again below although it was
        // answered.
        recent.arrive(QStringLiteral("c"));
        QCOMPARE(recent.arrive(QStringLiteral("a")), RecentRequests::Seen::New);
    }

    void namesCannotChangeTheTopic_data()
    {
        QTest::addColumn<QString>("wall");
        QTest::addColumn<QString>("root");
        QTest::newRow("plain") << "Lobby 1"
                               << "tessara/hq/Lobby 1";
        // A name of nothing but spaces falls back to "wall", so the topic has no blank level.
        QTest::newRow("empty") << "  "
                               << "tessara/hq/wall";
        // Each of the four characters / + / # becomes its own underscore, so the name stays one
        // topic level and holds no wildcard.
        QTest::newRow("wildcards and levels") << "a/+/#"
                                              << "tessara/hq/a____";
        QTest::newRow("control characters") << "x\ny"
                                            << "tessara/hq/x_y";
    }

    void namesCannotChangeTheTopic()
    {
        QFETCH(QString, wall);
        QFETCH(QString, root);
        MqttConfig config;
        config.site = QStringLiteral("hq");
        config.wall = wall;
        QCOMPARE(config.topicRoot(), root);
        // The topic may keep a space, as in "Lobby 1", but the device id may not.
        QVERIFY(!deviceId(config).contains(QLatin1Char(' ')));
    }

    void settingsGiveTheConfig()
    {
        // There is no [Mqtt] section here, so the checks below pin the defaults: bridge off,
        // commands off, port 1883.
        const tessara::test::TempDataDir absent(QByteArray("[Normal]\r\n"));
        tessara::files::Settings none(absent.file(QStringLiteral("MWS_Cfg.ini")));
        QVERIFY(none.load());
        const MqttConfig off = mqttConfigOf(none);
        QVERIFY(!off.enabled());
        QCOMPARE(off.broker.port, 1883);
        QCOMPARE(off.wallName(), QStringLiteral("wall"));
        QVERIFY(!off.allowCommands);

        // The spaces around the host are deliberate: the config must hold it trimmed.
        const tessara::test::TempDataDir given(
            QByteArray("[Mqtt]\r\nHost= broker.local \r\nPort=8883\r\nUser=lobby\r\n"
                       "Password=s3cret\r\nSite=hq\r\nWall=lobby\r\nAllowCommands=1\r\n"));
        tessara::files::Settings settings(given.file(QStringLiteral("MWS_Cfg.ini")));
        QVERIFY(settings.load());
        const MqttConfig on = mqttConfigOf(settings);
        QVERIFY(on.enabled());
        QCOMPARE(on.broker.host, QStringLiteral("broker.local"));
        QCOMPARE(on.broker.port, 8883);
        QCOMPARE(on.broker.password, QStringLiteral("s3cret"));
        QCOMPARE(on.topicRoot(), QStringLiteral("tessara/hq/lobby"));
        QVERIFY(on.allowCommands);
        QVERIFY(tessara::files::entryOf(tessara::files::Setting::MqttPassword).secret);
    }

    void stateDocumentReadsBack()
    {
        WallStatus status;
        status.currentScene = 7;
        status.power = QStringLiteral("off");
        status.allowsCommands = true;
        StateSummary summary;
        QVERIFY(readStateSummary(stateJson(status), summary));
        QCOMPARE(summary.currentScene, 7);
        QCOMPARE(summary.power, QStringLiteral("off"));
        QVERIFY(summary.allowsCommands);
        // Valid JSON that is not an object is turned down just like text that is not JSON.
        QVERIFY(!readStateSummary("[1, 2]", summary));
        QVERIFY(!readStateSummary("not json", summary));
    }

    // The scene names go into a template as a quoted table: a quote in a name stays inside it.
    void sceneTemplateKeepsNamesQuoted()
    {
        MqttConfig config;
        config.site = QStringLiteral("hq");
        // The name has both an apostrophe and double quotes, the characters that could end a
        // quoted string early.
        const auto messages = discoveryMessages(config, {{2, QStringLiteral("It's \"on\""), true}});
        const QJsonObject select = QJsonDocument::fromJson(messages.front().payload).object();
        // The label is the number, a space and the name. The apostrophe stays as it is and the
        // double quotes get a backslash. The keys are strings, so the template turns the scene
        // number into a string before the lookup, and an unknown scene gives an empty text.
        QCOMPARE(select.value(QStringLiteral("value_template")).toString(),
            QStringLiteral("{% set o = {\"2\":\"2 It's \\\"on\\\"\"} %}{{ o.get(value_json.scene | string, '') }}"));
    }
};

QTEST_GUILESS_MAIN(TestMqttParts)
#include "test_mqttparts.moc"
