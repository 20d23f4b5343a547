// The running program on a broker, with the bus on a pseudo-terminal: a command published on
// .../cmd goes on the wire and is answered on .../reply, it is audited on the mqtt channel, and
// the log says when the bridge is connected. Both programs: headless and with its window.

#include "core/users/auditlog.h"
#include "core/users/database.h"
#include "support/mosquittobroker.h"
#include "support/mqttlistener.h"
#include "support/program.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace tessara;
using namespace Qt::StringLiterals;
using test::MosquittoBroker;

namespace {

constexpr int kWaitMs = 20000;
const QString kRoot = u"tessara/lobby/main"_s;

// Reads the program's stderr into `seen` until it holds the text or the time is up.
bool waitForLog(QProcess& program, QByteArray& seen, const QByteArray& text, int timeoutMs = kWaitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(text)) {
        if (program.state() != QProcess::Running || deadline.hasExpired())
            return false;
        program.waitForReadyRead(50);
        seen += program.readAllStandardError();
        QCoreApplication::processEvents();
    }
    return true;
}

} // namespace

class TestMqttProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandReachesTheWireAndIsAnswered_data();
    void commandReachesTheWireAndIsAnswered();
};

void TestMqttProgram::commandReachesTheWireAndIsAnswered_data()
{
    QTest::addColumn<bool>("headless");
    QTest::newRow("headless") << true;
    QTest::newRow("with its window") << false;
}

void TestMqttProgram::commandReachesTheWireAndIsAnswered()
{
    QFETCH(bool, headless);
    MosquittoBroker broker;
    QVERIFY2(broker.isListening(), qPrintable(broker.error()));
    test::PtyPair bus;
    QVERIFY(bus.isValid());
    const test::TempDataDir dir("[Normal]\r\nSSCOM=1\r\nPort=3\r\n[Ports]\r\nCOM3="
        + QByteArray::fromStdString(bus.devicePath()) + "\r\n[Mqtt]\r\nHost=127.0.0.1\r\nPort="
        + QByteArray::number(broker.port()) + "\r\nSite=lobby\r\nWall=main\r\nAllowCommands=1\r\n");
    // The logo the settings name, so that the window starts without a message.
    QVERIFY(QDir().mkpath(dir.file(u"UserLogo"_s)) && dir.write(u"UserLogo/12345"_s, "logo"));
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setReadChannel(QProcess::StandardError);
    QStringList arguments{u"--data-dir"_s, dir.path()};
    if (headless)
        arguments << u"--headless"_s;
    program.start(QStringLiteral(TESSARA_GUI), arguments);
    QVERIFY(program.waitForStarted(10000));
    QByteArray log;
    QVERIFY2(
        waitForLog(program, log, "MQTT: connected to 127.0.0.1:" + QByteArray::number(broker.port())), log.constData());

    test::MqttListener client(broker, {kRoot + u"/reply"_s});
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), kWaitMs);
    QVERIFY(client.publish(kRoot + u"/cmd"_s, R"({"id": 7, "request": "power off --wait"})"));
    QVERIFY2(!bus.read(1, std::chrono::milliseconds(kWaitMs)).isEmpty(), "nothing reached the bus");
    QTRY_VERIFY_WITH_TIMEOUT(!client.payloadsOn(kRoot + u"/reply"_s).isEmpty(), kWaitMs);
    const QJsonObject reply = QJsonDocument::fromJson(client.payloadsOn(kRoot + u"/reply"_s).first()).object();
    QCOMPARE(reply.value(u"id"_s).toString(), u"7"_s);
    const QJsonObject answer = QJsonDocument::fromJson(reply.value(u"reply"_s).toString().toUtf8()).object();
    QVERIFY2(answer.value(u"ok"_s).toBool(), qPrintable(reply.value(u"reply"_s).toString()));
    QVERIFY(answer.value(u"sent"_s).toInt() > 0);

    // The program's broker goes away: the log says so.
    broker.stop();
    QVERIFY2(waitForLog(program, log, "MQTT: not connected to 127.0.0.1:"), log.constData());
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(20000));

    users::Database database(dir.file(u"tessara.db"_s));
    users::AuditLog audit(database, {});
    users::AuditFilter filter;
    filter.channel = users::Channel::Mqtt;
    const std::vector<users::AuditRow> rows = audit.rows(filter);
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].request, u"power off --wait"_s);
    QCOMPARE(rows[0].result, users::Result::Done);
    users::AuditFilter window;
    window.channel = users::Channel::Window;
    // Not taken for one of the window's own (its last state, kept at exit, is).
    for (const users::AuditRow& row : audit.rows(window))
        QVERIFY2(row.ticket != rows[0].ticket && row.sent == 0, qPrintable(row.request));
}

QTEST_GUILESS_MAIN(TestMqttProgram)
#include "test_mqtt_program.moc"
