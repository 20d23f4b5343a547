// The priority a thread asks for: what it reports is what the system gave it, for that thread
// alone.

#include "core/link/threadpriority.h"

#include <QTest>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

using namespace tessara::link;

namespace {

// Each test changes the priority of a short-lived thread, samples policy and nice value inside it,
// and joins it before comparing. The starting thread is measured too, to show that it is
// unaffected. On Linux nice values belong to threads, hence gettid() in place of a process id.
int niceOfThisThread()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

} // namespace

class TestThreadPriority : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void raisedThreadGetsWhatItReports();
    void loweredThreadYieldsToOthers();
};

void TestThreadPriority::raisedThreadGetsWhatItReports()
{
    const int niceBefore = niceOfThisThread();
    int policy = -1;
    int niceAfter = 0;
    ThreadPriority got = ThreadPriority::Normal;
    std::thread([&] {
        got = raiseCurrentThread("A test thread");
        // The reset-on-fork flag may be set in the returned value and would spoil the comparison
        // with a plain policy.
        policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        niceAfter = niceOfThisThread();
    }).join();
    // The system's limits decide which result comes back, so each one is accepted if the measured
    // values agree.
    switch (got) {
    case ThreadPriority::RealTime:
        QCOMPARE(policy, SCHED_FIFO);
        break;
    case ThreadPriority::Raised:
        QCOMPARE(policy, SCHED_OTHER);
        QVERIFY(niceAfter < niceBefore);
        break;
    case ThreadPriority::Normal:
        QCOMPARE(policy, SCHED_OTHER);
        QCOMPARE(niceAfter, niceBefore);
        break;
    }
    // The thread that asked, not the program.
    QCOMPARE(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
    QCOMPARE(niceOfThisThread(), niceBefore);
}

void TestThreadPriority::loweredThreadYieldsToOthers()
{
    const int niceBefore = niceOfThisThread();
    int niceAfter = 0;
    std::thread([&] {
        lowerCurrentThread();
        niceAfter = niceOfThisThread();
    }).join();
    // 19 is the highest nice value; a thread already there cannot go further.
    QVERIFY(niceAfter > niceBefore || niceBefore == 19);
    QCOMPARE(niceOfThisThread(), niceBefore);
}

QTEST_APPLESS_MAIN(TestThreadPriority)
#include "test_threadpriority.moc"
