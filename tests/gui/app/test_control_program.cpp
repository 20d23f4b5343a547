// The running program driven from outside: tessara-ctl --instance on its control socket, and a
// control system on its TCP port, with the bus on a pseudo-terminal.

#include "core/system/adminpassword.h"
#include "support/program.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace tessara;
using namespace Qt::StringLiterals;

namespace {

// Clients send it as it stands; the settings hold only its hash.
constexpr char kToken[] = "wall-room-token-2026";

// Port 0 lets the system choose a free one. The probe closes on return, which leaves the port for
// the program to listen on. If listening fails the result is 0, which initTestCase checks for.
quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// What one finished tessara-ctl run left behind: its JSON answer in out, or its message in err.
struct CtlRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// Qt Test runs the slots in the order declared, and that order counts: the first test needs the
// program absent and starts it at its end for the rest. All share one bus, so each test must read
// off the frames it causes, or the next would find them.
class TestControlProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void withoutTheProgramNothingIsSent();
    void tessaraCtlRecallsASceneThroughTheProgram();
    void tessaraCtlHandsAFrameToTheProgram();
    void tcpRefusesAWrongToken_data();
    void tcpRefusesAWrongToken();

private:
    CtlRun ctl(const QStringList& arguments);

    test::PtyPair m_bus;
    test::TempDataDir m_dir;
    QTemporaryDir m_runtime;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    // Started by the first test and kept running until cleanupTestCase.
    QProcess m_program;
    quint16 m_tcpPort = 0;
};

// Runs tessara-ctl to its end, blocking for up to 20 seconds. It gets the same environment as the
// program, so both look in the same runtime folder.
CtlRun TestControlProgram::ctl(const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.start(QStringLiteral(TESSARA_CTL), arguments);
    process.waitForFinished(20000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

void TestControlProgram::initTestCase()
{
    QVERIFY(m_bus.isValid());
    m_tcpPort = freeTcpPort();
    QVERIFY(m_tcpPort != 0);
    const QByteArray hash = system::hashPassword(QString::fromLatin1(kToken)).toLatin1();
    // COM3 is mapped to the pseudo-terminal, so what the program sends on its bus can be read from
    // m_bus.
    QVERIFY(m_dir.writeSettings("[Normal]\r\nSSCOM=1\r\nPort=3\r\n[Control]\r\nTcpPort=" + QByteArray::number(m_tcpPort)
        + "\r\nToken=" + hash + "\r\n[Ports]\r\nCOM3=" + QByteArray::fromStdString(m_bus.devicePath()) + "\r\n"));
    // The logo the settings name, so that the program starts without a message.
    QVERIFY(QDir().mkpath(m_dir.file(u"UserLogo"_s)) && m_dir.write(u"UserLogo/12345"_s, "logo"));
    // The test's own folders keep it apart from a Tessara the user may have running and from that
    // user's configuration. The offscreen platform lets the program run without a display.
    m_env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
    m_env.insert(u"XDG_CONFIG_HOME"_s, m_runtime.path());
    m_env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
}

void TestControlProgram::cleanupTestCase()
{
    // Skipped if the program never started. Otherwise it must end by itself on the request to
    // terminate, with exit code 0.
    if (m_program.state() == QProcess::Running) {
        m_program.terminate();
        QVERIFY(m_program.waitForFinished(10000));
        QCOMPARE(m_program.exitCode(), 0);
    }
}

void TestControlProgram::withoutTheProgramNothingIsSent()
{
    const CtlRun run = ctl({u"--instance"_s, u"scene"_s, u"recall"_s, u"3"_s});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("tessara-ctl: no running Tessara takes requests at "), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QVERIFY(m_bus.readAll(std::chrono::milliseconds(100)).isEmpty());

    // Now the program, for the tests that follow.
    m_program.setProcessEnvironment(m_env);
    m_program.setReadChannel(QProcess::StandardError);
    m_program.start(QStringLiteral(TESSARA_GUI), {u"--report-ready"_s, u"--data-dir"_s, m_dir.path()});
    QVERIFY(m_program.waitForStarted(10000));
    QVERIFY(test::waitUntilReady(m_program));
    // Emptied so that the next test's read of 16 bytes begins at the start of a frame.
    m_bus.readAll(std::chrono::milliseconds(200)); // whatever the start sends
}

void TestControlProgram::tessaraCtlRecallsASceneThroughTheProgram()
{
    const CtlRun run = ctl({u"--instance"_s, u"scene"_s, u"recall"_s, u"3"_s});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QJsonObject answer = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(answer.value(u"ok"_s).toBool(), true);
    QCOMPARE(answer.value(u"scene"_s).toInt(), 3);
    // The recall frame for scene 3 (v = 2), with the selection and the 2 x 2 start wall.
    QCOMPARE(m_bus.read(16).toHex(' '), QByteArray("e0 10 07 02 1c 02 00 00 00 02 02 02 00 00 00 00"));

    // Waited for, the answer comes once the frame has gone out, with the count.
    const CtlRun waited = ctl({u"--instance"_s, u"scene"_s, u"recall"_s, u"3"_s, u"--wait"_s});
    QVERIFY2(waited.exitCode == 0, waited.err.constData());
    QCOMPARE(QJsonDocument::fromJson(waited.out).object().value(u"sent"_s).toInt(), 1);
    // The same frame as before, read off so that the refused request below can be shown to send
    // nothing.
    QCOMPARE(m_bus.read(16).size(), 16);

    // One past the last scene. Code 4 is the program's refusal, unlike code 1 above, where no
    // program answered.
    const CtlRun refused = ctl({u"--instance"_s, u"scene"_s, u"recall"_s, u"17"_s});
    QCOMPARE(refused.exitCode, 4);
    QVERIFY(refused.err.contains("the scene must be a number from 1 to 16"));
    QVERIFY(m_bus.readAll(std::chrono::milliseconds(200)).isEmpty());
}

void TestControlProgram::tessaraCtlHandsAFrameToTheProgram()
{
    const CtlRun run
        = ctl({u"frame"_s, u"0x20"_s, u"--region"_s, u"0,0,1,1,2,2"_s, u"--instance"_s, u"--data-dir"_s, m_dir.path()});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The six region numbers follow the 20 in the order given: 00 00 01 01 02 02.
    QCOMPARE(m_bus.read(16).toHex(' '), QByteArray("e0 10 07 02 20 00 00 01 01 02 02 00 00 00 00 00"));
}

void TestControlProgram::tcpRefusesAWrongToken_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("wrong") << QByteArray("wall-room-token-2025") << false;
    QTest::newRow("right") << QByteArray(kToken) << true;
}

void TestControlProgram::tcpRefusesAWrongToken()
{
    QFETCH(QByteArray, token);
    QFETCH(bool, accepted);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, m_tcpPort);
    QVERIFY(client.waitForConnected(5000));
    // Token and request go out together, so the request is already waiting when the token is
    // judged. Each line gets its own answer, the token's first.
    client.write(token + "\nscene recall 5\n");
    QTRY_VERIFY_WITH_TIMEOUT(client.canReadLine(), 10000);
    const QJsonObject first = QJsonDocument::fromJson(client.readLine()).object();
    QCOMPARE(first.value(u"ok"_s).toBool(), accepted);
    if (!accepted) {
        QCOMPARE(first.value(u"error"_s).toString(), u"wrong token; closed"_s);
        // The program closes the connection, not the client.
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(m_bus.readAll(std::chrono::milliseconds(300)).isEmpty()); // the recall behind it never ran
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(client.canReadLine(), 10000);
    QCOMPARE(QJsonDocument::fromJson(client.readLine()).object().value(u"scene"_s).toInt(), 5);
    // Scene 5 counts from 0 as 04, in the sixth and twelfth bytes, where scene 3 had 02.
    QCOMPARE(m_bus.read(16).toHex(' '), QByteArray("e0 10 07 02 1c 04 00 00 00 02 02 04 00 00 00 00"));
}

// No GUI is needed in the test itself, as the program's windows live in its own process.
QTEST_GUILESS_MAIN(TestControlProgram)
#include "test_control_program.moc"
