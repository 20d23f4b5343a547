// The serial port on real pseudo-terminals: open and close rules, exclusivity, bounded waits.

#include "core/link/porttable.h"
#include "core/link/serialport.h"
#include "support/ptypair.h"

#include <QElapsedTimer>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace tessara::link;
using tessara::test::PtyPair;
using namespace std::chrono_literals;

class TestSerialPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void openAndCloseRules();
    void openRefusesAMissingDevice();
    void anotherOpenerIsRefused();
    void baudRates_data();
    void baudRates();
    void sendOnAClosedPortWritesNothing();
    void sentBytesArriveExactly();
    void readHonoursCapacityAndDiscardsTheRest();
    void aStalledLineReturnsAfterTheBoundedWait();
    void aVanishedDeviceClosesThePort();

private:
    std::unique_ptr<PtyPair> m_pty;
    PortTable m_table;
};

void TestSerialPort::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isValid());
    m_table.setExplicitMap({{3, m_pty->devicePath()}, {4, "/nonexistent/tty"}});
}

void TestSerialPort::openAndCloseRules()
{
    TSerialPort port(m_table);
    QVERIFY(!port.IsOpened());
    QVERIFY(port.Close()); // closed: nothing to do
    QVERIFY(port.Open(3, 9600));
    QVERIFY(port.IsOpened());
    QCOMPARE(port.devicePath(), m_pty->devicePath());
    QVERIFY(port.Open(4, 115200)); // already open: stays on COM3 untouched
    QCOMPARE(port.devicePath(), m_pty->devicePath());
    QVERIFY(port.Close());
    QVERIFY(!port.IsOpened());
    QVERIFY(port.Open(3, 9600)); // reopens after a close
}

void TestSerialPort::openRefusesAMissingDevice()
{
    TSerialPort port(m_table);
    QVERIFY(!port.Open(4, 9600));
    QVERIFY(!port.IsOpened());
    QVERIFY(!port.Open(200, 9600)); // nothing answers to COM200
    QVERIFY(port.Open(3, 9600));
}

void TestSerialPort::anotherOpenerIsRefused()
{
    TSerialPort first(m_table);
    TSerialPort second(m_table);
    QVERIFY(first.Open(3, 9600));
    QVERIFY(!second.Open(3, 9600));

    const pid_t child = ::fork();
    if (child == 0) {
        TSerialPort other(m_table);
        ::_exit(other.Open(3, 9600) ? 1 : 0);
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0); // the other process was refused

    first.Close();
    QVERIFY(second.Open(3, 9600));
}

void TestSerialPort::baudRates_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("opens");
    QTest::newRow("9600") << 9600 << true;
    QTest::newRow("14400") << 14400 << true;
    QTest::newRow("56000") << 56000 << true;
    QTest::newRow("115200") << 115200 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("negative") << -9600 << false;
}

void TestSerialPort::baudRates()
{
    QFETCH(int, baud);
    QFETCH(bool, opens);
    TSerialPort port(m_table);
    QCOMPARE(port.Open(3, baud), opens);
    QCOMPARE(port.IsOpened(), opens);
}

void TestSerialPort::sendOnAClosedPortWritesNothing()
{
    TSerialPort port(m_table);
    const std::uint8_t frame[3] = {0xE0, 0x01, 0x02};
    QCOMPARE(port.SendData(frame, 3), 0);
    QCOMPARE(port.ReadDataWaiting(), 0);
    std::uint8_t buffer[4];
    QCOMPARE(port.ReadData(buffer, 4), 0);
    QVERIFY(m_pty->readAll(100ms).isEmpty());
}

void TestSerialPort::sentBytesArriveExactly()
{
    TSerialPort port(m_table);
    QVERIFY(port.Open(3, 9600));
    // Bytes that a cooked line would translate or swallow: CR, LF, XON, XOFF, ^C, DEL.
    const std::uint8_t frame[] = {0xE0, 0x10, 0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F, 0x00, 0xFF};
    QCOMPARE(port.SendData(frame, int(sizeof frame)), int(sizeof frame));
    QCOMPARE(m_pty->read(sizeof frame), QByteArray(reinterpret_cast<const char*>(frame), sizeof frame));
}

void TestSerialPort::readHonoursCapacityAndDiscardsTheRest()
{
    TSerialPort port(m_table);
    QVERIFY(port.Open(3, 9600));
    std::uint8_t buffer[16] = {};
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(port.ReadData(buffer, 16), 0); // nothing queued: at once
    QVERIFY(timer.elapsed() < 100);

    QVERIFY(m_pty->write(QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10)));
    QTRY_COMPARE(port.ReadDataWaiting(), 10);
    QCOMPARE(port.ReadData(buffer, 4), 4);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer), 4), QByteArray("\x01\x02\x03\x04"));
    QCOMPARE(port.ReadData(buffer, 16), 0); // the other six were discarded
}

void TestSerialPort::aStalledLineReturnsAfterTheBoundedWait()
{
    TSerialPort port(m_table);
    QVERIFY(port.Open(3, 9600));
    // Far more than the line's buffers hold, and the other side never reads.
    const std::vector<std::uint8_t> flood(1 << 20, 0x55);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(port.SendData(flood.data(), int(flood.size())), int(flood.size()));
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed >= TSerialPort::kWriteWaitMs - 50, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 3 * TSerialPort::kWriteWaitMs, qPrintable(QString::number(elapsed)));
    QVERIFY(port.IsOpened()); // stalled is not gone

    timer.restart();
    QCOMPARE(port.ReadDataWaiting(), 0); // the read wait is bounded too
    QVERIFY(timer.elapsed() < 3 * TSerialPort::kReadWaitMs);
}

void TestSerialPort::aVanishedDeviceClosesThePort()
{
    TSerialPort port(m_table);
    QVERIFY(port.Open(3, 9600));
    QVERIFY(port.CheckPresent());
    m_pty->closeMaster();
    const std::uint8_t frame[16] = {0xE0, 0x10};
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(port.SendData(frame, 16), 16);
    QVERIFY(timer.elapsed() < TSerialPort::kWriteWaitMs * 2);
    QVERIFY(!port.IsOpened());
    QCOMPARE(port.SendData(frame, 16), 0);

    PtyPair other;
    QVERIFY(port.OpenDevice(other.devicePath(), 9600));
    other.closeMaster(); // noticed without writing anything
    QVERIFY(!port.CheckPresent());
    QVERIFY(!port.IsOpened());
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "test_serialport.moc"
