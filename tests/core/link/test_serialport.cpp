// The serial port on real pseudo-terminals: open and close rules, exclusivity, bounded waits.

#include "core/link/porttable.h"
#include "core/link/serialport.h"
#include "support/ptypair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessara::link;
using tessara::test::PtyPair;
using namespace std::chrono_literals;

namespace {
// Runs TSerialPort on the device end of a pseudo-terminal pair while the test holds the master end
// to read, write or hang up. Before each test, init() makes a new pair and maps COM3 to it and
// COM4 to a path that does not exist. Refusals are checked by the return value, by the port
// staying closed and by the text of lastError(). The timed tests check that sending, reading and
// closing end within limits even when the other side never reads.
QString reason(const TSerialPort& port)
{
    return QString::fromStdString(port.lastError());
}
} // namespace

class TestSerialPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void openAndCloseRules();
    void openRefusesAMissingDevice();
    void openRefusesWhatIsNotASerialLine_data();
    void openRefusesWhatIsNotASerialLine();
    void anotherOpenerIsRefused();
    void baudRates_data();
    void baudRates();
    void sendOnAClosedPortWritesNothing();
    void sentBytesArriveExactly();
    void readHonoursCapacityAndDiscardsTheRest();
    void aStalledLineReturnsAfterTheBoundedWait();
    void aStalledWriterHoldsUpNoOneElse();
    void aVanishedDeviceClosesThePort();

private:
    // Replaced before each test and each data row, so a line that one of them floods or hangs up
    // does not reach the next.
    std::unique_ptr<PtyPair> m_pty;
    PortTable m_table;
};

void TestSerialPort::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isValid());
    // No rebuild() is needed: Open() finds COM3 and COM4 through this map alone.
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
    // COM4 leads nowhere, so success shows that the call did not even try to open it.
    QVERIFY(port.Open(4, 115200)); // already open: stays on COM3 untouched
    QCOMPARE(port.devicePath(), m_pty->devicePath());
    QVERIFY(port.Close());
    QVERIFY(!port.IsOpened());
    QVERIFY(port.Open(3, 9600)); // reopens after a close
}

void TestSerialPort::openRefusesAMissingDevice()
{
    TSerialPort port(m_table);
    // COM4 is in the map but its path is missing, while COM200 further down has no entry at all.
    // The two failures give different messages.
    QVERIFY(!port.Open(4, 9600));
    QVERIFY(!port.IsOpened());
    QCOMPARE(reason(port), QStringLiteral("no such device"));
    QVERIFY(!port.Open(200, 9600)); // nothing answers to COM200
    QCOMPARE(reason(port), QStringLiteral("no device for COM200"));
    QVERIFY(port.Open(3, 9600));
    // A successful open clears the message of the refusal before it.
    QCOMPARE(reason(port), QString());
}

void TestSerialPort::openRefusesWhatIsNotASerialLine_data()
{
    QTest::addColumn<QByteArray>("kind");
    // Opening this path succeeds and yields the master of a new pair, the controlling end and not
    // a line, so a successful open() cannot be the whole check.
    QTest::newRow("pseudo-terminal multiplexer") << QByteArray("/dev/ptmx");
    QTest::newRow("character device that is no terminal") << QByteArray("/dev/null");
    QTest::newRow("regular file") << QByteArray("file");
    QTest::newRow("FIFO") << QByteArray("fifo");
    QTest::newRow("folder") << QByteArray("folder");
}

void TestSerialPort::openRefusesWhatIsNotASerialLine()
{
    QFETCH(QByteArray, kind);
    QTemporaryDir dir;
    // A kind with a leading slash is an existing path. The others are created in the temporary
    // folder, with the kind as their file name.
    const std::string path
        = kind.startsWith('/') ? kind.toStdString() : dir.path().toStdString() + '/' + kind.toStdString();
    if (kind == "file")
        QVERIFY(QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    else if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(kind)));
    TSerialPort port(m_table);
    // Opening a FIFO normally blocks until its other end is opened, so the refusal is timed as
    // well.
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!port.OpenDevice(path, 9600));
    QVERIFY(timer.elapsed() < 1000); // a FIFO with no other end does not hold it up
    QVERIFY(!port.IsOpened());
    QCOMPARE(reason(port), QStringLiteral("not a serial line"));
    QVERIFY(port.OpenDevice(m_pty->devicePath(), 9600)); // a pseudo-terminal's device end is one
}

void TestSerialPort::anotherOpenerIsRefused()
{
    // Both ports belong to one process, so a lock owned by the process, such as an fcntl record
    // lock, would let the second one in.
    TSerialPort first(m_table);
    TSerialPort second(m_table);
    QVERIFY(first.Open(3, 9600));
    QVERIFY(!second.Open(3, 9600));
    QCOMPARE(reason(second), QStringLiteral("in use by another program"));

    // The child tries the same device from another process and reports through its exit code, 1 if
    // it got in. It leaves with _exit() so that it does not run the exit handlers and buffers
    // copied from the test program.
    const pid_t child = ::fork();
    if (child == 0) {
        TSerialPort other(m_table);
        ::_exit(other.Open(3, 9600) ? 1 : 0);
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The exit code means something only after a normal exit, so a child killed by a signal has to
    // be ruled out first.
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
    // Linux has no termios speed constant for 14400 or 56000, so these two need a custom speed,
    // unlike 9600 and 115200.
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
    // The message carries the rate as it was asked for: -9600 gives "baud rate -9600 refused".
    QCOMPARE(reason(port), opens ? QString() : QStringLiteral("baud rate %1 refused").arg(baud));
}

void TestSerialPort::sendOnAClosedPortWritesNothing()
{
    TSerialPort port(m_table);
    const std::uint8_t frame[3] = {0xE0, 0x01, 0x02};
    QCOMPARE(port.SendData(frame, 3), 0);
    QCOMPARE(port.ReadDataWaiting(), 0);
    std::uint8_t buffer[4];
    QCOMPARE(port.ReadData(buffer, 4), 0);
    // Listens at the master end for 100 ms, since a return value of 0 alone would not show that no
    // byte got out.
    QVERIFY(m_pty->readAll(100ms).isEmpty());
}

void TestSerialPort::sentBytesArriveExactly()
{
    TSerialPort port(m_table);
    QVERIFY(port.Open(3, 9600));
    // Bytes that a cooked line would translate or swallow: CR, LF, XON, XOFF, ^C, DEL.
    const std::uint8_t frame[] = {0xE0, 0x10, 0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F, 0x00, 0xFF};
    QCOMPARE(port.SendData(frame, int(sizeof frame)), int(sizeof frame));
    // The size is passed explicitly because the frame contains 0x00, where a copy of a plain C
    // string would end.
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
    // Bytes written at the master may take a moment to reach the device end, so the count is
    // polled until all ten are queued.
    QTRY_COMPARE(port.ReadDataWaiting(), 10);
    // The first four of ten are returned and the rest are lost, so a caller needs a buffer large
    // enough for everything it wants from one read.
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
    // A stall has its own result, neither a byte count nor the 0 of a closed port, so a caller can
    // tell that trying again makes sense.
    QCOMPARE(port.SendData(flood.data(), int(flood.size())), TSerialPort::kStalled); // not sent
    const qint64 elapsed = timer.elapsed();
    // The lower limit shows that the call really waited before giving up, with 50 ms of tolerance;
    // the upper one leaves room for a busy machine.
    QVERIFY2(elapsed >= TSerialPort::kWriteWaitMs - 50, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 3 * TSerialPort::kWriteWaitMs, qPrintable(QString::number(elapsed)));
    QVERIFY(port.IsOpened()); // stalled is not gone

    timer.restart();
    QCOMPARE(port.ReadDataWaiting(), 0); // the read wait is bounded too
    QVERIFY(timer.elapsed() < 3 * TSerialPort::kReadWaitMs);
}

// The window asks whether the port is open every second and closes it on a click, while the
// runner's thread may be stuck writing to a line that is full.
void TestSerialPort::aStalledWriterHoldsUpNoOneElse()
{
    TSerialPort port(m_table);
    QVERIFY(port.Open(3, 9600));
    const std::vector<std::uint8_t> flood(1 << 20, 0x55);
    std::promise<void> started;
    // The writer goes straight back into SendData() after each stall, so it is almost always
    // inside a write, and only a result other than kStalled ends its loop.
    auto writer = std::async(std::launch::async, [&] {
        started.set_value();
        int result = port.SendData(flood.data(), int(flood.size())); // the first write stalls
        while (result == TSerialPort::kStalled)
            result = port.SendData(flood.data(), int(flood.size()));
        return result;
    });
    started.get_future().wait();
    // Gives the writer time to fill the line's buffers and block.
    QTest::qWait(300); // well inside a write wait

    QElapsedTimer timer;
    timer.start();
    // These 300 calls share 100 ms. If one of them waited for a lock that the writer holds during
    // its write, that alone would use up the limit.
    for (int i = 0; i < 100; ++i) {
        QVERIFY(port.IsOpened());
        QVERIFY(port.CheckPresent());
        QCOMPARE(port.devicePath(), m_pty->devicePath());
    }
    QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed())));

    timer.restart();
    // Close() has to break into the blocked write; waiting for it to run out would exceed the 200
    // ms.
    QVERIFY(port.Close());
    QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!port.IsOpened());
    // Checked with a limit first, because get() would wait without one.
    QCOMPARE(writer.wait_for(200ms), std::future_status::ready);
    QCOMPARE(writer.get(), 0); // the interrupted frame is not counted as sent
}

void TestSerialPort::aVanishedDeviceClosesThePort()
{
    TSerialPort port(m_table);
    QVERIFY(port.Open(3, 9600));
    QVERIFY(port.CheckPresent());
    // Losing the master hangs up the device end, much as pulling out an adapter does.
    m_pty->closeMaster();
    const std::uint8_t frame[16] = {0xE0, 0x10};
    QElapsedTimer timer;
    timer.start();
    // A hang-up gives 0, not kStalled, and SendData() itself closes the port. The second send
    // below finds it already closed.
    QCOMPARE(port.SendData(frame, 16), 0);
    QVERIFY(timer.elapsed() < TSerialPort::kWriteWaitMs * 2);
    QVERIFY(!port.IsOpened());
    QCOMPARE(port.SendData(frame, 16), 0);

    PtyPair other;
    QVERIFY(port.OpenDevice(other.devicePath(), 9600));
    other.closeMaster(); // noticed without writing anything
    // CheckPresent() is more than a query: when it finds the line gone, it closes the port.
    QVERIFY(!port.CheckPresent());
    QVERIFY(!port.IsOpened());
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "test_serialport.moc"
