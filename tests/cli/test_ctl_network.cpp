// tessara-ctl sending through a serial device server: by address with --device, and by a COM
// number that the settings file maps to one.

#include "support/ctl.h"
#include "support/ptypair.h"
#include "support/ser2net.h"
#include "support/tempdatadir.h"

#include <QTest>

#include <thread>

using tessara::test::ctl;
using tessara::test::PtyPair;
using tessara::test::Ser2net;
using tessara::test::TempDataDir;
using namespace std::chrono_literals;

// Sends a frame to a pseudo-terminal through a ser2net server, naming the server once by --device
// and once by a COM number from a settings file, and compares the bytes that come out at the far
// end. A second test gives an address where nothing listens and expects exit code 1 with the full
// message.
class TestCtlNetwork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendsThroughTheServer_data();
    void sendsThroughTheServer();
    void anUnreachableServerExitsWithOne();
};

void TestCtlNetwork::sendsThroughTheServer_data()
{
    QTest::addColumn<bool>("byComNumber");
    QTest::newRow("--device rfc2217://") << false;
    QTest::newRow("--port mapped to rfc2217://") << true;
}

void TestCtlNetwork::sendsThroughTheServer()
{
    QFETCH(bool, byComNumber);
    PtyPair line;
    Ser2net server(line.devicePath());
    QVERIFY2(server.isListening(), qPrintable(server.error()));
    const QString address = QString::fromStdString(server.address());
    const TempDataDir dir("[Ports]\r\nCOM12=" + address.toUtf8() + "\r\n");
    QStringList arguments{QStringLiteral("frame"), QStringLiteral("0xFF"), QStringLiteral("--region"),
        QStringLiteral("0,0,1,1,2,2"), QStringLiteral("--send")};
    arguments << (byComNumber
            ? QStringList{QStringLiteral("--port"), QStringLiteral("12"), QStringLiteral("--data-dir"), dir.path()}
            : QStringList{QStringLiteral("--device"), address});
    QByteArray received;
    // Started before the tool and joined before the checks, because a failing QCOMPARE returns and
    // a joinable std::thread must not be destroyed.
    std::thread reader([&] { received = line.read(16, 5s); });
    const auto run = ctl(arguments);
    reader.join();
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    // FF is the fifth byte and the region 0,0,1,1,2,2 follows from the sixth; five zeros fill the
    // frame to 16 bytes.
    QCOMPARE(received.toHex(' ').toUpper(), QByteArray("E0 10 07 02 FF 00 00 01 01 02 02 00 00 00 00 00"));
}

void TestCtlNetwork::anUnreachableServerExitsWithOne()
{
    const QString address = QStringLiteral("socket://127.0.0.1:%1").arg(tessara::test::freeTcpPort());
    const auto run = ctl({QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--region"),
        QStringLiteral("0,0,0,0,1,1"), QStringLiteral("--send"), QStringLiteral("--device"), address});
    QCOMPARE(run.exitCode, 1);
    // mid(9) drops the nine characters of the scheme, socket and its separator, and leaves host
    // and port.
    QCOMPARE(run.err,
        QStringLiteral("tessara-ctl: cannot open %1: cannot reach %2: connection refused\n")
            .arg(address, address.mid(9)));
}

QTEST_GUILESS_MAIN(TestCtlNetwork)
#include "test_ctl_network.moc"
