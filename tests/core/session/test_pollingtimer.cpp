// The polling timer: rounds never overlap, each interval is counted from the end of the
// previous round's plans, and stopping ends the rounds at once.

#include "core/session/pollingtimer.h"

#include <QElapsedTimer>
#include <QTest>

#include <vector>

using namespace tessara;
using namespace std::chrono_literals;

namespace {

// A plan that only waits: the runner takes the pause without a port.
link::Plan waiting(std::chrono::milliseconds length)
{
    link::Plan plan;
    plan.addPause(length);
    return plan;
}

} // namespace

class TestPollingTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsEachIntervalFromTheEndOfTheRound();
    void aTickDuringARoundIsSkipped();
    void stoppingEndsTheRounds();
    void aRoundWithoutPlansCountsFromItsTick();
};

void TestPollingTimer::countsEachIntervalFromTheEndOfTheRound()
{
    link::PlanRunner runner;
    session::PollingTimer poll(runner, QStringLiteral("TimerTest"));
    QElapsedTimer clock;
    std::vector<qint64> starts;
    clock.start();
    poll.start(100ms, [&] {
        starts.push_back(clock.elapsed());
        return runner.submit(waiting(300ms));
    });
    QTRY_VERIFY_WITH_TIMEOUT(starts.size() >= 3, 10000);
    poll.stop();
    for (std::size_t i = 1; i < starts.size(); ++i)
        QVERIFY2(starts[i] - starts[i - 1] >= 400, qPrintable(QString::number(starts[i] - starts[i - 1])));
}

void TestPollingTimer::aTickDuringARoundIsSkipped()
{
    link::PlanRunner runner;
    session::PollingTimer poll(runner, QStringLiteral("TimerTest"));
    int rounds = 0;
    poll.start(20ms, [&] {
        ++rounds;
        return runner.submit(waiting(400ms));
    });
    QTRY_COMPARE_WITH_TIMEOUT(rounds, 1, 5000);
    QVERIFY(poll.roundRunning());
    // Somebody shortens the interval while the round runs: its ticks find the round running.
    poll.timer().setInterval(5ms);
    QTest::qWait(150);
    QCOMPARE(rounds, 1);
    QTRY_COMPARE_WITH_TIMEOUT(rounds, 2, 5000);
    poll.stop();
}

void TestPollingTimer::stoppingEndsTheRounds()
{
    link::PlanRunner runner;
    session::PollingTimer poll(runner, QStringLiteral("TimerTest"));
    int rounds = 0;
    poll.start(20ms, [&] {
        ++rounds;
        return runner.submit(waiting(200ms));
    });
    QTRY_COMPARE_WITH_TIMEOUT(rounds, 1, 5000);
    poll.stop();
    QVERIFY(!poll.isActive());
    QTest::qWait(400); // the round's plan finishes meanwhile: it must not start the timer again
    QVERIFY(!poll.isActive());
    QCOMPARE(rounds, 1);
}

void TestPollingTimer::aRoundWithoutPlansCountsFromItsTick()
{
    link::PlanRunner runner;
    session::PollingTimer poll(runner, QStringLiteral("TimerTest"));
    int rounds = 0;
    poll.start(30ms, [&] {
        ++rounds;
        return quint64{0};
    });
    QTRY_VERIFY_WITH_TIMEOUT(rounds >= 3, 5000);
    QCOMPARE(poll.timer().interval(), 30);
    poll.stop();
}

QTEST_GUILESS_MAIN(TestPollingTimer)
#include "test_pollingtimer.moc"
