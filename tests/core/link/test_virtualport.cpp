// The port that is not a device: its place in the port table, and plans run on it as on a
// serial line, bytes in order with their pauses.

#include "core/link/comport.h"
#include "core/link/planrunner.h"
#include "core/link/porttable.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <mutex>

using namespace tessara::link;
using namespace std::chrono_literals;

// Covers the virtual device as an entry of PortTable and as the target of a ComPort, where writes
// go to a callback instead of a line. Received supplies that callback and records each write with
// its time. PlanRunner sends a plan through the port, and its finished signal tells the test when
// to look at the record. The report type is declared to Qt so that the signal spy can store it.
Q_DECLARE_METATYPE(tessara::link::PlanReport)

namespace {

// The callback keeps a pointer to this object, so it has to outlive the port; the tests declare it
// before the port for that reason.
struct Received {
    std::mutex mutex;
    std::vector<Bytes> writes;
    std::vector<qint64> atMs;
    QElapsedTimer clock;
    VirtualPort::Receiver receiver()
    {
        // Time runs from this call, not from the first write, so only differences between entries
        // are meaningful.
        clock.start();
        return [this](const Bytes& bytes) {
            std::lock_guard lock(mutex);
            writes.push_back(bytes);
            atMs.push_back(clock.elapsed());
        };
    }
};

} // namespace

class TestVirtualPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<PlanReport>(); }
    void theTableOffersItWithoutMovingADevice();
    void aPlanRunsOnItWithItsPauses();
    void closedItTakesNothing();
};

void TestVirtualPort::theTableOffersItWithoutMovingADevice()
{
    PortTable table;
    table.rebuild(std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0"});
    QCOMPARE(table.count(), 2); // not offered: as before
    // Takes effect with the next rebuild(). The device goes to 256, the top of the range, so the
    // numbers below stay with real devices.
    table.offerVirtual(true);
    table.rebuild(std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0"});
    const std::vector<PortTable::Entry> offered{{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}, {256, "virtual"}};
    QCOMPARE(table.entries(), offered);
    // The map moves it to 9, and it is not listed a second time at 256.
    table.setExplicitMap({{9, "virtual"}});
    table.rebuild(std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0"});
    const std::vector<PortTable::Entry> mapped{{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}, {9, "virtual"}};
    QCOMPARE(table.entries(), mapped);
    QCOMPARE(table.deviceFor(9), std::string(kVirtualDevice));
}

void TestVirtualPort::aPlanRunsOnItWithItsPauses()
{
    PortTable table;
    table.setExplicitMap({{9, "virtual"}});
    Received received;
    ComPort port(table, received.receiver());
    QVERIFY(port.Open(9, 9600));
    QVERIFY(port.isVirtual());
    QCOMPARE(port.devicePath(), std::string("virtual"));
    QVERIFY(port.CheckPresent());

    PlanRunner runner;
    runner.setPort(PortRole::Bus, &port);
    // Set up before submit(), so the signal cannot be missed.
    QSignalSpy finished(&runner, &PlanRunner::finished);
    const Bytes first{0xE0, 0x01};
    const Bytes second{0xE0, 0x02, 0x03};
    runner.submit(Plan{{PlanStep{PortRole::Bus, first, Millis(60)}, PlanStep{PortRole::Bus, second}}});
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(1).value<PlanReport>().sent, 2);
    // The callback writes under the same mutex.
    std::lock_guard lock(received.mutex);
    // One write per step: the frames are neither joined nor split.
    QCOMPARE(received.writes, (std::vector<Bytes>{first, second}));
    // Two bytes at 9600 baud take about 2 ms, then the pause.
    QVERIFY2(
        received.atMs[1] - received.atMs[0] >= 61, qPrintable(QString::number(received.atMs[1] - received.atMs[0])));
}

void TestVirtualPort::closedItTakesNothing()
{
    PortTable table;
    table.setExplicitMap({{9, "virtual"}});
    Received received;
    ComPort port(table, received.receiver());
    // The rate is checked although no real line depends on it.
    QVERIFY(!port.Open(9, 0)); // no line takes baud 0
    QVERIFY(port.Open(9, 9600));
    port.Close();
    QVERIFY(!port.IsOpened());
    const Bytes bytes{0xE0};
    QCOMPARE(port.SendData(bytes.data(), 1), 0);
    QVERIFY(received.writes.empty());
}

QTEST_GUILESS_MAIN(TestVirtualPort)
#include "test_virtualport.moc"
