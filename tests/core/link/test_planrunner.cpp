// Plans run on pseudo-terminals: byte-exact, in order, paced, and never blocking the caller.

#include "core/link/planrunner.h"
#include "core/link/porttable.h"
#include "core/link/serialport.h"
#include "support/leavetimes.h"
#include "support/ptypair.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <QTimer>
#include <array>

#include <mutex>
#include <thread>

using namespace tessara::link;
using tessara::test::PtyDrain;
using tessara::test::PtyPair;
using namespace std::chrono_literals;
using tessara::link::Millis;

Q_DECLARE_METATYPE(tessara::link::PlanReport)
Q_DECLARE_METATYPE(tessara::link::CommandDone)

namespace {

// A report of these counts, with no cells named (the steps here show none).
PlanReport counts(int sent, int skipped, int dropped, int stalled = 0)
{
    PlanReport report;
    report.sent = sent;
    report.skipped = skipped;
    report.dropped = dropped;
    report.stalled = stalled;
    return report;
}

Plan framesPlan(int count, int delayIndex, std::uint8_t firstCode = 0x20)
{
    PlanBuilder builder(OpenPorts::only(PortRole::Bus), delayIndex);
    const std::uint8_t data[5] = {1, 2, 3, 4, 5};
    for (int i = 0; i < count; ++i)
        builder.SendToSelection(static_cast<std::uint8_t>(firstCode + i), Region::wholeWall(2, 2), data);
    return builder.take();
}

QByteArray wireBytes(const Plan& plan)
{
    QByteArray all;
    for (const auto& step : plan.steps)
        all.append(reinterpret_cast<const char*>(step.bytes.data()), static_cast<qsizetype>(step.bytes.size()));
    return all;
}
} // namespace

class TestPlanRunner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void runsAPlanByteExactWithoutStallingTheCaller();
    void plansRunInTheOrderSubmitted();
    void pausesSeparateTheFrames();
    void stopDropsWhatIsLeft();
    void cancelDropsOnePlanAndKeepsTheOthers();
    void everyPlanFinishesOnceFromTheWorker();
    void aStalledLineDropsThatPortsQueue();
    void aClosedPortSkipsItsCommands();
    void theCellsOfCommandsNotSentAreNamed();
    void aVanishedPortIsReported();

private:
    std::unique_ptr<PtyPair> m_pty;
    PortTable m_table;
    std::unique_ptr<TSerialPort> m_port;
    std::unique_ptr<PlanRunner> m_runner;
};

void TestPlanRunner::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isValid());
    m_table.setExplicitMap({{1, m_pty->devicePath()}});
    m_port = std::make_unique<TSerialPort>(m_table);
    QVERIFY(m_port->Open(1, 9600));
    m_runner = std::make_unique<PlanRunner>();
    m_runner->setPort(PortRole::Bus, m_port.get());
}

void TestPlanRunner::cleanup()
{
    m_runner.reset();
    m_port.reset();
    m_pty.reset();
}

void TestPlanRunner::runsAPlanByteExactWithoutStallingTheCaller()
{
    Plan plan = framesPlan(6, 0);                                               // six frames, 100 ms apart
    plan.steps.insert(plan.steps.begin() + 3, {PortRole::Bus, {}, Millis(20)}); // not a command
    const QByteArray expected = wireBytes(plan);

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, this, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    QSignalSpy finished(m_runner.get(), &PlanRunner::finished);
    QSignalSpy progress(m_runner.get(), &PlanRunner::progress);

    QByteArray received;
    std::thread reader([&] { received = m_pty->read(int(expected.size()), 5s); });
    sinceTick.start();
    ticker.start();
    const quint64 ticket = m_runner->submit(plan);
    const bool busyAfterSubmit = m_runner->isBusy();
    const bool done = QTest::qWaitFor([&] { return !finished.isEmpty(); }, 5000);
    ticker.stop();
    reader.join();
    QVERIFY(busyAfterSubmit);
    QVERIFY(done);
    QCOMPARE(finished.size(), 1);

    QCOMPARE(received, expected);
    QCOMPARE(finished.first().at(0).value<quint64>(), ticket);
    QCOMPARE(finished.first().at(1).value<PlanReport>(), (counts(6, 0, 0)));
    QCOMPARE(progress.size(), 6); // one for each command, counted as commands
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(progress.at(i).at(1).toInt(), i + 1);
        QCOMPARE(progress.at(i).at(2).toInt(), 6);
    }
    // The plan takes 620 ms: a caller that waited for the wire would stall for most of it. The
    // bound leaves room for a loaded machine; the merge benchmark measures the real stall.
    QVERIFY2(longestGap < 200, qPrintable(QStringLiteral("event loop stalled %1 ms").arg(longestGap)));
    QTRY_VERIFY(!m_runner->isBusy());
}

void TestPlanRunner::plansRunInTheOrderSubmitted()
{
    const Plan first = framesPlan(2, 0, 0x20);
    const Plan second = framesPlan(2, 0, 0x40);
    QSignalSpy finished(m_runner.get(), &PlanRunner::finished);
    const QByteArray expected = wireBytes(first) + wireBytes(second);
    QByteArray received;
    std::thread reader([&] { received = m_pty->read(int(expected.size()), 5s); });
    const quint64 a = m_runner->submit(first);
    const quint64 b = m_runner->submit(second);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
    reader.join();
    QCOMPARE(received, expected);
    QCOMPARE(finished.at(0).at(0).value<quint64>(), a);
    QCOMPARE(finished.at(1).at(0).value<quint64>(), b);
}

void TestPlanRunner::pausesSeparateTheFrames()
{
    PlanBuilder builder(OpenPorts::only(PortRole::Bus), 3); // matrix pause 50 ms, region 250 ms
    builder.sendBytes(PortRole::Bus, {0x41});
    builder.matrixPause();
    builder.sendBytes(PortRole::Bus, {0x42});
    builder.regionPause();
    builder.sendBytes(PortRole::Bus, {0x43});
    tessara::test::LeaveTimes left(*m_runner);
    m_runner->submit(builder.take());
    QCOMPARE(m_pty->read(3, 5s), QByteArray("ABC"));
    QVERIFY(left.waitFor(3));
    // Never shorter than configured; room above for a loaded machine, the pacing benchmark
    // measures the accuracy.
    QVERIFY2(left.gapMs(0) >= 50 && left.gapMs(0) < 50 + 50, qPrintable(QString::number(left.gapMs(0))));
    QVERIFY2(left.gapMs(1) >= 250 && left.gapMs(1) < 250 + 50, qPrintable(QString::number(left.gapMs(1))));
}

void TestPlanRunner::stopDropsWhatIsLeft()
{
    QSignalSpy finished(m_runner.get(), &PlanRunner::finished);
    m_runner->submit(framesPlan(5, 22)); // 1200 ms after each frame
    m_runner->submit(framesPlan(3, 0));
    QCOMPARE(m_pty->read(16, 2s).size(), 16); // the first frame is out, its pause running
    QElapsedTimer timer;
    timer.start();
    m_runner->stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 2000);
    QVERIFY(timer.elapsed() < 500); // the running pause was cut short
    QSet<quint64> tickets;
    PlanReport total;
    for (const auto& call : finished) {
        tickets.insert(call.at(0).value<quint64>());
        const auto r = call.at(1).value<PlanReport>();
        total.sent += r.sent;
        total.dropped += r.dropped;
    }
    QCOMPARE(tickets.size(), 2);
    QCOMPARE(total, (counts(1, 0, 7)));
    QTRY_VERIFY(!m_runner->isBusy());
    QVERIFY(m_pty->readAll(100ms).isEmpty());
}

void TestPlanRunner::cancelDropsOnePlanAndKeepsTheOthers()
{
    QSignalSpy finished(m_runner.get(), &PlanRunner::finished);
    const quint64 running = m_runner->submit(framesPlan(4, 22)); // 1200 ms after each frame
    const quint64 queued = m_runner->submit(framesPlan(2, 0, 0x30));
    const Plan kept = framesPlan(2, 0, 0x40);
    m_runner->submit(kept);
    QCOMPARE(m_pty->read(16, 2s).size(), 16); // the first frame is out, its pause running
    QElapsedTimer timer;
    timer.start();
    m_runner->cancel(queued);
    m_runner->cancel(running);
    QCOMPARE(m_pty->read(32, 2s), wireBytes(kept)); // the running pause was cut short
    QVERIFY(timer.elapsed() < 500);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 2000);
    QCOMPARE(finished.at(0).at(1).value<PlanReport>(), counts(1, 0, 3));
    QCOMPARE(finished.at(1).at(1).value<PlanReport>(), counts(0, 0, 2));
    QCOMPARE(finished.at(2).at(1).value<PlanReport>(), counts(2, 0, 0));
    m_runner->cancel(running); // long finished: nothing to drop, nothing breaks
    const Plan after = framesPlan(1, 0, 0x50);
    m_runner->submit(after);
    QCOMPARE(m_pty->read(16, 2s), wireBytes(after));
}

// stop() while plans are queued used to report the queued ones from the caller's thread while
// the worker reported the running one: each plan must finish once, and from the worker.
void TestPlanRunner::everyPlanFinishesOnceFromTheWorker()
{
    std::mutex mutex;
    std::vector<std::pair<quint64, std::thread::id>> calls;
    connect(
        m_runner.get(), &PlanRunner::finished, m_runner.get(),
        [&](quint64 ticket, const PlanReport&) {
            std::lock_guard lock(mutex);
            calls.emplace_back(ticket, std::this_thread::get_id());
        },
        Qt::DirectConnection);
    PtyDrain drain(*m_pty);
    constexpr int kRounds = 60;
    std::vector<quint64> tickets;
    for (int round = 0; round < kRounds; ++round) {
        tickets.push_back(m_runner->submit(framesPlan(1, 0)));
        tickets.push_back(m_runner->submit(framesPlan(2, 0)));
        tickets.push_back(m_runner->submit(framesPlan(1, 0)));
        // Stop at a different point of the first plan each round: before, during or after
        // its frame.
        std::this_thread::sleep_for(std::chrono::microseconds(round % 6 * 500));
        m_runner->stop();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_runner->isBusy(), 10000);
    std::lock_guard lock(mutex);
    QCOMPARE(calls.size(), tickets.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        QCOMPARE(calls[i].first, tickets[i]); // once each, in order
        QVERIFY(calls[i].second != std::this_thread::get_id());
        QVERIFY(calls[i].second == calls[0].second);
    }
}

// A line whose far end stopped reading: the first command to it waits out its bounded wait,
// and nothing else queued for that port waits again; other ports go on.
void TestPlanRunner::aStalledLineDropsThatPortsQueue()
{
    PtyPair matrixPty;
    PortTable matrixTable;
    matrixTable.setExplicitMap({{2, matrixPty.devicePath()}});
    TSerialPort matrix(matrixTable);
    QVERIFY(matrix.Open(2, 9600));
    m_runner->setPort(PortRole::AvMatrix, &matrix);
    m_pty->stopLine();

    Plan first = framesPlan(3, 22); // 1200 ms after each frame that is sent
    first.steps.insert(first.steps.begin() + 1, {PortRole::AvMatrix, {0x41, 0x42}, Millis(0)});
    QSignalSpy finished(m_runner.get(), &PlanRunner::finished);
    QElapsedTimer timer;
    timer.start();
    m_runner->submit(first);
    m_runner->submit(framesPlan(2, 22));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 3 * TSerialPort::kWriteWaitMs);
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed >= TSerialPort::kWriteWaitMs - 50 && elapsed < TSerialPort::kWriteWaitMs + 700,
        qPrintable(QString::number(elapsed)));
    QCOMPARE(finished.at(0).at(1).value<PlanReport>(), (counts(1, 0, 0, 3)));
    QCOMPARE(finished.at(1).at(1).value<PlanReport>(), (counts(0, 0, 0, 2)));
    QCOMPARE(matrixPty.read(2, 1s), QByteArray("AB"));
    QVERIFY(m_port->IsOpened()); // stalled is not gone

    // Once the line moves again, a new plan goes out.
    m_pty->startLine();
    const Plan again = framesPlan(1, 0);
    QByteArray received;
    std::thread reader([&] { received = m_pty->read(16, 3s); });
    m_runner->submit(again);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 3000);
    reader.join();
    QCOMPARE(finished.at(2).at(1).value<PlanReport>(), (counts(1, 0, 0, 0)));
    QCOMPARE(received, wireBytes(again));
}

void TestPlanRunner::aClosedPortSkipsItsCommands()
{
    m_port->Close(); // after the plan was made for an open port
    QSignalSpy finished(m_runner.get(), &PlanRunner::finished);
    QSignalSpy done(m_runner.get(), &PlanRunner::commandDone);
    QElapsedTimer timer;
    timer.start();
    Plan plan = framesPlan(2, 22);
    plan.steps.push_back({PortRole::Bus, {}, Millis(150)}); // a pause of its own still runs
    m_runner->submit(plan);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 3000); // the spy may already hold it
    QCOMPARE(finished.first().at(1).value<PlanReport>(), (counts(0, 2, 0)));
    // Each command is reported with its bytes as not sent, the pause step not at all.
    QTRY_COMPARE(done.count(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto command = done.at(i).at(1).value<CommandDone>();
        QCOMPARE(command.notSent, NotSent::PortClosed);
        QCOMPARE(command.bytes, plan.steps[std::size_t(i)].bytes);
    }
    QVERIFY2(timer.elapsed() >= 150 && timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(m_pty->readAll(50ms).isEmpty());
}

void TestPlanRunner::theCellsOfCommandsNotSentAreNamed()
{
    // Two commands showing a cell each, then one showing the whole 2 x 2 wall.
    PlanBuilder builder(OpenPorts::only(PortRole::Bus), 22);
    const std::uint8_t data[5] = {};
    const std::array<tessara::link::CellBlock, 3> shows{{{.top = 0, .left = 0, .bottom = 0, .right = 0},
        {.top = 0, .left = 1, .bottom = 0, .right = 1}, {.top = 0, .left = 0, .bottom = 1, .right = 1}}};
    for (const tessara::link::CellBlock& cells : shows) {
        builder.setShows(cells);
        builder.SendToSelection(0x1E, Region::wholeWall(2, 2), data);
    }
    const Plan plan = builder.take();

    QSignalSpy finished(m_runner.get(), &PlanRunner::finished);
    {
        PtyDrain drain(*m_pty);
        m_runner->submit(plan);
        QTest::qWait(200); // the first command is out, its 1200 ms pause runs
        m_runner->stop();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 3000);
    }
    const auto stopped = finished.at(0).at(1).value<PlanReport>();
    QCOMPARE(stopped.sent, 1);
    QCOMPARE(stopped.unsent,
        (std::vector<tessara::link::UnsentCells>{
            {shows[1], tessara::link::NotSent::Stopped}, {shows[2], tessara::link::NotSent::Stopped}}));

    m_port->Close();
    m_runner->submit(plan);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 3000);
    const auto closed = finished.at(1).at(1).value<PlanReport>();
    QCOMPARE(closed.unsent.size(), std::size_t{3});
    QCOMPARE(closed.unsent.front(), (tessara::link::UnsentCells{shows[0], tessara::link::NotSent::PortClosed}));
}

void TestPlanRunner::aVanishedPortIsReported()
{
    QSignalSpy lost(m_runner.get(), &PlanRunner::portLost);
    QSignalSpy finished(m_runner.get(), &PlanRunner::finished);
    m_pty->closeMaster();
    m_runner->submit(framesPlan(2, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 5000); // the spy may already hold it
    QCOMPARE(lost.size(), 1);
    QCOMPARE(lost.first().at(0).value<PortRole>(), PortRole::Bus);
    QCOMPARE(finished.first().at(1).value<PlanReport>(), (counts(0, 2, 0)));
    QVERIFY(!m_port->IsOpened());
}

QTEST_GUILESS_MAIN(TestPlanRunner)
#include "test_planrunner.moc"
