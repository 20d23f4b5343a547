// Serial lines on device servers, against real servers: ser2net serving a pseudo-terminal over
// Telnet with the COM-PORT-OPTION, and a plain TCP listener for raw bytes. Opening, the line
// settings reaching the server, bytes arriving exactly, and a server that goes away.

#include "core/link/comport.h"
#include "core/link/networkport.h"
#include "core/link/planrunner.h"
#include "core/link/porttable.h"
#include "support/ptypair.h"
#include "support/ser2net.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace tessara::link;
using tessara::test::PtyPair;
using tessara::test::Ser2net;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(tessara::link::PlanReport)

namespace {

QByteArray bytesOf(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The baud rate the server set on its line, read at the line's device end.
speed_t lineSpeed(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    const bool read = fd >= 0 && ::tcgetattr(fd, &tio) == 0;
    if (fd >= 0)
        ::close(fd);
    return read ? ::cfgetospeed(&tio) : B0;
}

int send(Port& port, const Bytes& bytes)
{
    return port.SendData(bytes.data(), static_cast<int>(bytes.size()));
}

const Bytes kFrameWith0xFF{0xE0, 0xFF, 0x10, 0xFF, 0xFF, 0x0D, 0x00, 0x0A};

} // namespace

class TestNetworkPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<PlanReport>(); }
    void init();
    void cleanup();
    void aFrameWith0xFFArrivesIntactThroughTelnet();
    void theBaudRateAskedForReachesTheServer_data();
    void theBaudRateAskedForReachesTheServer();
    void rawBytesArriveAsTheyAre();
    void openFailuresSayWhy_data();
    void openFailuresSayWhy();
    void aServerThatIsNotTelnetIsGivenUpWithinTheWait();
    void aDroppedConnectionClosesThePort();
    void aLostConnectionIsOpenedAgainByTheNextWrite_data();
    void aLostConnectionIsOpenedAgainByTheNextWrite();
    void aSlowNameLookupIsBoundedByTheConnectWait();
    void aFloodingServerCannotHoldTheNegotiation_data();
    void aFloodingServerCannotHoldTheNegotiation();
    void aServerThatStopsReadingStallsTheWriteWithinTheWait();
    void stoppingTheServerMidPlanClosesThePortWithoutHanging();
    void theComPortOpensWhatTheTableMaps();

private:
    // The pseudo-terminal the server serves and the server; the port opened on it.
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<Ser2net> m_server;
    bool openOnServer(NetworkPort& port, int baud);
};

void TestNetworkPort::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isValid());
    m_server = std::make_unique<Ser2net>(m_pty->devicePath());
    QVERIFY2(m_server->isListening(), qPrintable(m_server->error()));
}

void TestNetworkPort::cleanup()
{
    m_server.reset();
    m_pty.reset();
}

bool TestNetworkPort::openOnServer(NetworkPort& port, int baud)
{
    const bool opened = port.OpenDevice(m_server->address(), baud);
    if (!opened)
        qWarning("%s", port.lastError().c_str());
    return opened;
}

void TestNetworkPort::aFrameWith0xFFArrivesIntactThroughTelnet()
{
    NetworkPort port;
    QVERIFY(openOnServer(port, 9600));
    QVERIFY(port.IsOpened());
    QCOMPARE(port.devicePath(), m_server->address());
    m_pty->readAll(100ms); // whatever the server's opening of the line let through
    QCOMPARE(send(port, kFrameWith0xFF), int(kFrameWith0xFF.size()));
    QCOMPARE(m_pty->read(int(kFrameWith0xFF.size())), bytesOf(kFrameWith0xFF));
    QCOMPARE(send(port, {0x01, 0xFF}), 2); // the next frame starts clean
    QCOMPARE(m_pty->read(2), QByteArray("\x01\xFF", 2));
    QCOMPARE(m_pty->readAll(200ms), QByteArray()); // nothing doubled, nothing of the negotiation
}

void TestNetworkPort::theBaudRateAskedForReachesTheServer_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("speed");
    QTest::newRow("9600") << 9600 << int(B9600);
    QTest::newRow("19200") << 19200 << int(B19200);
    QTest::newRow("115200") << 115200 << int(B115200);
}

void TestNetworkPort::theBaudRateAskedForReachesTheServer()
{
    QFETCH(int, baud);
    QFETCH(int, speed);
    NetworkPort port;
    QVERIFY(openOnServer(port, baud));
    // The port opens only once the server said its line runs at the rate.
    QCOMPARE(int(lineSpeed(m_pty->devicePath())), speed);
    QCOMPARE(send(port, {0xE0, 0x01}), 2);
    QCOMPARE(m_pty->read(2), QByteArray("\xE0\x01", 2));
}

void TestNetworkPort::rawBytesArriveAsTheyAre()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    NetworkPort port;
    const std::string address = "socket://127.0.0.1:" + std::to_string(listener.serverPort());
    QVERIFY2(port.OpenDevice(address, 9600), port.lastError().c_str());
    QCOMPARE(port.devicePath(), address);
    QVERIFY(listener.waitForNewConnection(3000));
    QTcpSocket* peer = listener.nextPendingConnection();
    QCOMPARE(send(port, kFrameWith0xFF), int(kFrameWith0xFF.size()));
    QByteArray received;
    QTRY_VERIFY((received += peer->readAll()).size() >= qsizetype(kFrameWith0xFF.size()));
    QCOMPARE(received, bytesOf(kFrameWith0xFF)); // no Telnet: no doubling, no negotiation
    peer->write("\xFF\xFD\x2C answers are dropped");
    QVERIFY(peer->waitForBytesWritten(1000));
    QTest::qWait(50);
    QVERIFY(port.CheckPresent());
    QCOMPARE(send(port, {0xE0}), 1);
    QTRY_COMPARE((received += peer->readAll()), bytesOf(kFrameWith0xFF) + '\xE0');
}

void TestNetworkPort::openFailuresSayWhy_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("reason");
    const int unused = tessara::test::freeTcpPort();
    const QString there = QStringLiteral("127.0.0.1:%1").arg(unused);
    const QString refused = QStringLiteral("cannot reach %1: connection refused").arg(there);
    QTest::newRow("nobody listening, raw") << QStringLiteral("socket://") + there << 9600 << refused;
    QTest::newRow("nobody listening, Telnet") << QStringLiteral("rfc2217://") + there << 9600 << refused;
    QTest::newRow("an unknown host") << QStringLiteral("socket://no-such-host.invalid:4001") << 9600
                                     << QStringLiteral("cannot resolve no-such-host.invalid: ");
    QTest::newRow("no port") << QStringLiteral("socket://127.0.0.1") << 9600
                             << QStringLiteral("not a network address: \"socket://127.0.0.1\" "
                                               "(socket://HOST:PORT or rfc2217://HOST:PORT)");
    QTest::newRow("baud rate 0") << QStringLiteral("socket://") + there << 0 << QStringLiteral("baud rate 0 refused");
}

void TestNetworkPort::openFailuresSayWhy()
{
    QFETCH(QString, device);
    QFETCH(int, baud);
    QFETCH(QString, reason);
    NetworkPort port;
    QVERIFY(!port.OpenDevice(device.toStdString(), baud));
    QVERIFY(!port.IsOpened());
    QVERIFY2(QString::fromStdString(port.lastError()).startsWith(reason), port.lastError().c_str());
    QCOMPARE(send(port, {0xE0}), 0);
}

// A listener that takes the connection and never answers: the port gives up at the end of
// the connect wait, not later, and does not count as open.
void TestNetworkPort::aServerThatIsNotTelnetIsGivenUpWithinTheWait()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    NetworkPort port;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!port.OpenDevice("rfc2217://127.0.0.1:" + std::to_string(silent.serverPort()), 9600));
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= NetworkPort::kConnectWaitMs - 50 && took < NetworkPort::kConnectWaitMs + 2000,
        qPrintable(QString::number(took)));
    QCOMPARE(QString::fromStdString(port.lastError()),
        QStringLiteral("127.0.0.1:%1 did not answer the Telnet negotiation").arg(silent.serverPort()));
    QVERIFY(!port.IsOpened());
}

void TestNetworkPort::aDroppedConnectionClosesThePort()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    NetworkPort port;
    QVERIFY(port.OpenDevice("socket://127.0.0.1:" + std::to_string(listener.serverPort()), 9600));
    QVERIFY(listener.waitForNewConnection(3000));
    QTcpSocket* peer = listener.nextPendingConnection();
    QVERIFY(port.CheckPresent());
    peer->abort();
    QTRY_VERIFY(!port.CheckPresent()); // the window's once-a-second look finds it closed
    QVERIFY(!port.IsOpened());
    QCOMPARE(port.devicePath(), std::string());
    QVERIFY(port.reopensOnWrite());
    port.Close();

    // And found by a write, when nothing looked before.
    QVERIFY(port.OpenDevice("socket://127.0.0.1:" + std::to_string(listener.serverPort()), 9600));
    QVERIFY(listener.waitForNewConnection(3000));
    listener.nextPendingConnection()->abort();
    QTest::qWait(50);
    QCOMPARE(send(port, {0xE0}), 0);
    QVERIFY(!port.IsOpened());
}

// A connection the server dropped is opened again by the next write, once: with the server
// back the bytes go; with it still away they do not, and the port says why. Closing on
// purpose ends that.
void TestNetworkPort::aLostConnectionIsOpenedAgainByTheNextWrite_data()
{
    QTest::addColumn<bool>("serverBack");
    QTest::newRow("server back") << true;
    QTest::newRow("server still away") << false;
}

void TestNetworkPort::aLostConnectionIsOpenedAgainByTheNextWrite()
{
    QFETCH(bool, serverBack);
    auto listener = std::make_unique<QTcpServer>();
    QVERIFY(listener->listen(QHostAddress::LocalHost));
    const quint16 number = listener->serverPort();
    const std::string address = "socket://127.0.0.1:" + std::to_string(number);
    NetworkPort port;
    QVERIFY(port.OpenDevice(address, 9600));
    QVERIFY(listener->waitForNewConnection(3000));
    listener->nextPendingConnection()->abort();
    QTRY_VERIFY(!port.CheckPresent());
    QVERIFY(port.reopensOnWrite());
    if (!serverBack)
        listener.reset();

    QCOMPARE(send(port, {0xE0, 0x01}), serverBack ? 2 : 0);
    QCOMPARE(port.IsOpened(), serverBack);
    QCOMPARE(port.reopensOnWrite(), !serverBack);
    if (serverBack) {
        QVERIFY(listener->waitForNewConnection(3000));
        QTcpSocket* peer = listener->nextPendingConnection();
        QTRY_VERIFY(peer->bytesAvailable() >= 2);
        QCOMPARE(peer->readAll(), QByteArray("\xE0\x01"));
        QCOMPARE(port.devicePath(), address);
    } else {
        QCOMPARE(port.lastError(), "cannot reach 127.0.0.1:" + std::to_string(number) + ": connection refused");
        QCOMPARE(send(port, {0xE0}), 0); // within the hold-off: not tried again
    }
    port.Close();
    QVERIFY(!port.reopensOnWrite());
    QCOMPARE(send(port, {0xE0}), 0);
}

// A name server that does not answer: the opening gives up within the connect wait and says
// it was the name, and Close() from another thread cuts the lookup short at once.
void TestNetworkPort::aSlowNameLookupIsBoundedByTheConnectWait()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const auto slowLoopback = [](const std::string& host, int port) {
        std::this_thread::sleep_for(std::chrono::milliseconds(host == "slow.test" ? 6000 : 0));
        return systemResolve("127.0.0.1", port);
    };
    NetworkPort port(slowLoopback);
    const std::string there = ":" + std::to_string(listener.serverPort());
    QVERIFY2(port.OpenDevice("socket://quick.test" + there, 9600), port.lastError().c_str());
    QCOMPARE(port.devicePath(), "socket://quick.test" + there);
    port.Close();

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!port.OpenDevice("socket://slow.test" + there, 9600));
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= NetworkPort::kConnectWaitMs - 50 && took < NetworkPort::kConnectWaitMs + 500,
        qPrintable(QString::number(took)));
    QCOMPARE(port.lastError(), std::string("cannot resolve slow.test within 3 s"));

    std::future<bool> opening
        = std::async(std::launch::async, [&] { return port.OpenDevice("socket://slow.test" + there, 9600); });
    QTest::qSleep(200);
    clock.start();
    port.Close();
    QVERIFY(!opening.get());
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
}

// A server that sends without end while the line is negotiated: the opening still ends at
// its deadline.
void TestNetworkPort::aFloodingServerCannotHoldTheNegotiation_data()
{
    QTest::addColumn<QByteArray>("flood");
    QTest::addColumn<QString>("reason");
    QTest::newRow("line data") << QByteArray(4096, 'x') << QStringLiteral("did not answer the Telnet negotiation");
    // Requests for an option this side refuses, never reading the answers: the connection
    // is given up as closed once the answers find no room.
    QTest::newRow("option requests") << QByteArray("\xFF\xFD\x63").repeated(1024) << QString();
}

void TestNetworkPort::aFloodingServerCannotHoldTheNegotiation()
{
    QFETCH(QByteArray, flood);
    QFETCH(QString, reason);
    // The flooding server itself, on a thread of its own since OpenDevice() blocks this one.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd, 1) == 0);
    QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0);
    std::thread server([&] {
        const int peer = ::accept(fd, nullptr, nullptr);
        while (peer >= 0 && ::send(peer, flood.constData(), std::size_t(flood.size()), MSG_NOSIGNAL) > 0) { }
        if (peer >= 0)
            ::close(peer);
    });
    NetworkPort port;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!port.OpenDevice("rfc2217://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), 9600));
    const qint64 took = clock.elapsed();
    port.Close(); // the connection is closed: the server's next send fails and its thread ends
    server.join();
    ::close(fd);
    QVERIFY2(took < NetworkPort::kConnectWaitMs + 300, qPrintable(QString::number(took)));
    QVERIFY2(!port.lastError().empty() && QString::fromStdString(port.lastError()).contains(reason),
        port.lastError().c_str());
}

// The server's machine takes no more: a write gives up after the bounded wait as a stalled
// one, the port stays open, and Close() from another thread cuts a waiting write short.
void TestNetworkPort::aServerThatStopsReadingStallsTheWriteWithinTheWait()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    NetworkPort port;
    QVERIFY(port.OpenDevice("socket://127.0.0.1:" + std::to_string(listener.serverPort()), 9600));
    QVERIFY(listener.waitForNewConnection(3000)); // and never read from
    const Bytes chunk(256 * 1024, 0xE0);
    int result = 0;
    qint64 lastWrite = 0;
    QElapsedTimer clock;
    for (int i = 0; i < 1000 && result != Port::kStalled; ++i) {
        clock.start();
        result = send(port, chunk);
        lastWrite = clock.elapsed();
        QVERIFY(result == int(chunk.size()) || result == Port::kStalled);
    }
    QCOMPARE(result, Port::kStalled);
    QVERIFY2(lastWrite >= NetworkPort::kWriteWaitMs - 50 && lastWrite < NetworkPort::kWriteWaitMs + 1500,
        qPrintable(QString::number(lastWrite)));
    QVERIFY(port.IsOpened());

    std::future<int> writer = std::async(std::launch::async, [&] { return send(port, chunk); });
    QTest::qSleep(200);
    clock.start();
    port.Close();
    QCOMPARE(writer.get(), 0);
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!port.IsOpened());
}

// The runner sends a long plan through the server; the server dies in the middle. The rest of
// the plan is reported as not sent for a closed port, the runner says the port was lost, and
// it all ends within a bounded time.
void TestNetworkPort::stoppingTheServerMidPlanClosesThePortWithoutHanging()
{
    NetworkPort port;
    QVERIFY(openOnServer(port, 115200));
    PlanRunner runner;
    runner.setPort(PortRole::Bus, &port);
    QSignalSpy finished(&runner, &PlanRunner::finished);
    QSignalSpy lost(&runner, &PlanRunner::portLost);
    Plan plan;
    for (int i = 0; i < 200; ++i)
        plan.steps.emplace_back(PortRole::Bus, Bytes{0xE0, 0xFF, std::uint8_t(i)}, Millis{10});
    runner.submit(plan);
    QVERIFY(m_pty->read(30).size() == 30); // ten commands are through
    m_server->stop();
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    const auto report = finished.takeFirst().at(1).value<PlanReport>();
    QVERIFY(report.sent >= 10);
    QVERIFY2(report.skipped > 100, qPrintable(QString::number(report.skipped)));
    QCOMPARE(report.sent + report.skipped, 200);
    QCOMPARE(lost.count(), 1);
    QVERIFY(!port.IsOpened());
}

// The settings' port table names the server; the COM port opens it and tells its address.
void TestNetworkPort::theComPortOpensWhatTheTableMaps()
{
    PortTable table;
    table.setExplicitMap({{7, m_server->address()}});
    table.rebuild(std::vector<std::string>{});
    QCOMPARE(table.entries(), (std::vector<PortTable::Entry>{{7, m_server->address()}}));
    ComPort com(table, nullptr);
    QVERIFY2(com.Open(7, 9600), com.lastError().c_str());
    QVERIFY(!com.isVirtual());
    QCOMPARE(com.devicePath(), m_server->address());
    QVERIFY(com.CheckPresent());
    QCOMPARE(send(com, kFrameWith0xFF), int(kFrameWith0xFF.size()));
    QCOMPARE(m_pty->read(int(kFrameWith0xFF.size())), bytesOf(kFrameWith0xFF));
    com.Close();
    QVERIFY(!com.IsOpened());
    // A failed open of another kind tells its own reason, not the last one's.
    table.setExplicitMap({{7, m_server->address()}, {8, "/nonexistent/tty"}, {9, "virtual"}});
    QVERIFY(!com.Open(8, 9600));
    QCOMPARE(com.lastError(), std::string("no such device"));
    QVERIFY(!com.Open(9, 9600)); // no virtual wall without a window to show it
    QVERIFY(!com.lastError().empty());
    QCOMPARE(send(com, kFrameWith0xFF), 0);
    // Back on the server after the failed kinds: the writes go there again.
    QVERIFY2(com.Open(7, 9600), com.lastError().c_str());
    QVERIFY(com.lastError().empty());
    QCOMPARE(send(com, kFrameWith0xFF), int(kFrameWith0xFF.size()));
    QCOMPARE(m_pty->read(int(kFrameWith0xFF.size())), bytesOf(kFrameWith0xFF));
}

QTEST_GUILESS_MAIN(TestNetworkPort)
#include "test_networkport.moc"
