// tessara-ctl walls against a real Mosquitto broker holding two walls' retained documents.

#include "support/ctl.h"
#include "support/mosquittobroker.h"
#include "support/ser2net.h"
#include "support/tempdatadir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tessara::test;

namespace {

// Publishes one message through mosquitto_pub. The -r flag makes the broker keep it and hand it to
// later subscribers, which is how a tessara-ctl started afterwards can still see it. With QoS 1
// the client waits for the broker's acknowledgement, so a zero exit code means the message has
// arrived.
void retain(const MosquittoBroker& broker, const QString& topic, const QString& payload)
{
    const auto run = mosquittoClient(QStringLiteral("mosquitto_pub"),
        {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(broker.port()),
            QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"), topic,
            QStringLiteral("-m"), payload});
    QCOMPARE(run.exitCode, 0);
}

} // namespace

class TestCtlWalls : public QObject {
    Q_OBJECT

private:
    // One broker serves the whole class. initTestCase fills it once before the other tests, which
    // only read from it.
    MosquittoBroker m_broker;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_broker.isListening(), qPrintable(m_broker.error()));
        retain(m_broker, QStringLiteral("tessara/hq/lobby/state"),
            QStringLiteral(R"({"scene": 3, "power": "on", "commands": true})"));
        retain(m_broker, QStringLiteral("tessara/hq/lobby/availability"), QStringLiteral("online"));
        // Scene 0 and the lack of "commands" are deliberate: the listing must turn them into
        // "scene none" and "state only".
        retain(
            m_broker, QStringLiteral("tessara/shop/window/state"), QStringLiteral(R"({"scene": 0, "power": "off"})"));
        retain(m_broker, QStringLiteral("tessara/shop/window/availability"), QStringLiteral("offline"));
    }

    void listsEveryWallFromTheSettingsBroker()
    {
        // No --host is passed here, so the address can come only from the [Mqtt] section of the
        // settings file.
        const TempDataDir dir(QStringLiteral("[Mqtt]\r\nHost=127.0.0.1\r\nPort=%1\r\n").arg(m_broker.port()).toUtf8());
        const CtlRun run = ctl({QStringLiteral("walls"), QStringLiteral("--data-dir"), dir.path()});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out,
            QStringLiteral("hq/lobby  online  scene 3  power on  takes commands\n"
                           "shop/window  offline  scene none  power off  state only\n"));
    }

    // The opposite case: the broker is named by options and no data directory is given. The walls
    // must come in the same order as in the text listing.
    void printsJson()
    {
        const CtlRun run = ctl({QStringLiteral("walls"), QStringLiteral("--json"), QStringLiteral("--host"),
            QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(m_broker.port())});
        QCOMPARE(run.exitCode, 0);
        const QJsonArray walls
            = QJsonDocument::fromJson(run.out.toUtf8()).object().value(QStringLiteral("walls")).toArray();
        QCOMPARE(walls.size(), 2);
        QCOMPARE(walls[0].toObject().value(QStringLiteral("scene")).toInt(), 3);
        QCOMPARE(walls[1].toObject().value(QStringLiteral("online")).toBool(), false);
    }

    void failsWhenTheBrokerCannotBeReached_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        // Exit code 1 means the command was sound but the connection failed; the two rows below
        // expect 2, for a command that cannot be carried out as given.
        QTest::newRow("nothing listens") << QStringList{QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
            QStringLiteral("--port"), QString::number(freeTcpPort())}
                                         << 1 << "Connection refused";
        QTest::newRow("no broker set") << QStringList{} << 2 << "no broker";
        // A host is given so that the missing broker is not the complaint; "soon" is no number and
        // must be what is refused.
        QTest::newRow("bad wait") << QStringList{QStringLiteral("--host"), QStringLiteral("h"),
            QStringLiteral("--wait"), QStringLiteral("soon")}
                                  << 2 << "--wait";
    }

    void failsWhenTheBrokerCannotBeReached()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        // The settings have no [Mqtt] section, so a broker can come only from the arguments of the
        // row.
        const TempDataDir dir(QByteArray("[Normal]\r\n"));
        const CtlRun run
            = ctl(QStringList{QStringLiteral("walls"), QStringLiteral("--data-dir"), dir.path()} + arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        // Nothing may be printed on a failure, so a script cannot mistake it for an empty list of
        // walls.
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCtlWalls)
#include "test_ctl_walls.moc"
