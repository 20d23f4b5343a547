#include "core/link/threadpriority.h"

#include "core/link/logging.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tessara::link {

namespace {

// Above every normal thread and low among the real-time ones, so that the kernel's own
// threads still come first. The kernel's real-time throttling keeps a runaway from owning a
// core.
constexpr int kRealTimePriority = 10;
constexpr int kRaisedNice = -10;
constexpr int kLoweredNiceStep = 10;
constexpr int kLowestNice = 19;

// On Linux a nice value set for a thread id holds for that thread only.
id_t currentThread()
{
    return static_cast<id_t>(gettid());
}

bool becomeRealTime()
{
    sched_param param{};
    param.sched_priority = kRealTimePriority;
    // Children of this thread start as normal threads again.
    return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

// The lowest nice value this process may take without privileges (RLIMIT_NICE), or better when
// it has them.
bool lowerNiceValue()
{
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, currentThread());
    if (errno != 0)
        return false;
    if (setpriority(PRIO_PROCESS, currentThread(), kRaisedNice) == 0)
        return kRaisedNice < current;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0)
        return false;
    const int floor = 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
    return floor < current && setpriority(PRIO_PROCESS, currentThread(), std::max(floor, kRaisedNice)) == 0;
}

} // namespace

ThreadPriority raiseCurrentThread(const char* what)
{
    if (becomeRealTime()) {
        qCInfo(lcLink, "%s runs in the real-time class (FIFO, priority %d)", what, kRealTimePriority);
        return ThreadPriority::RealTime;
    }
    if (lowerNiceValue()) {
        qCInfo(lcLink, "%s runs at nice value %d", what, getpriority(PRIO_PROCESS, currentThread()));
        return ThreadPriority::Raised;
    }
    qCInfo(lcLink, "%s runs at normal priority: the system permits no higher one", what);
    return ThreadPriority::Normal;
}

void lowerCurrentThread()
{
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, currentThread());
    if (errno == 0)
        setpriority(PRIO_PROCESS, currentThread(), std::min(current + kLoweredNiceStep, kLowestNice));
}

} // namespace tessara::link
