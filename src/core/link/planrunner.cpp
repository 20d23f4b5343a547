#include "core/link/planrunner.h"

#include "core/link/port.h"
#include "core/link/threadpriority.h"

#include <QDateTime>
#include <QMetaMethod>

#include <sys/prctl.h>

namespace tessara::link {

using Clock = std::chrono::steady_clock;

namespace {
// A sleeping thread wakes up to a few hundred microseconds late on a busy machine, and up to
// two milliseconds on a virtual machine whose idle processors the host has put to sleep (even
// in the real-time class: measured by bench_pacing). The last stretch of every pause is
// therefore spun, so the gap on the wire is the one configured and a plan of hundreds of steps
// does not drift; it costs at most this much of one core a pause, and only while sending.
constexpr auto kSpinWindow = std::chrono::microseconds(2000);

// Tells the core a spin is waiting, without giving the core away.
void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
} // namespace

PlanRunner::PlanRunner(QObject* parent)
    : QObject(parent)
    , m_worker([this] { work(); })
{
}

PlanRunner::~PlanRunner()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_stopGeneration;
        m_queue.clear();
        ++m_interrupts;
    }
    m_wake.notify_all();
    m_worker.join();
}

void PlanRunner::setPort(PortRole role, Port* port)
{
    std::lock_guard lock(m_mutex);
    m_ports[static_cast<std::size_t>(role)] = port;
}

quint64 PlanRunner::submit(Plan plan)
{
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        ticket = m_nextTicket++;
        m_queue.push_back({ticket, m_stopGeneration, std::move(plan)});
    }
    m_wake.notify_all();
    return ticket;
}

// The worker reports the dropped plans itself, in order after the running one, so that each
// finished() comes once and from one thread.
void PlanRunner::stop()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_stopGeneration;
        ++m_interrupts;
    }
    m_wake.notify_all();
}

void PlanRunner::cancel(quint64 ticket)
{
    {
        std::lock_guard lock(m_mutex);
        if (ticket != 0 && ticket == m_runningTicket)
            m_cancelled = ticket;
        for (Job& job : m_queue) {
            if (job.ticket == ticket)
                job.cancelled = true; // reported as dropped when its turn comes
        }
        ++m_interrupts;
    }
    m_wake.notify_all();
}

bool PlanRunner::isBusy() const
{
    std::lock_guard lock(m_mutex);
    return m_running || !m_queue.empty();
}

void PlanRunner::work()
{
    prctl(PR_SET_TIMERSLACK, 1UL); // timers of this thread fire as exactly as the kernel can
    raiseCurrentThread("The plan runner");
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_quit)
            return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        m_runningTicket = job.ticket;
        const PlanReport report = runJob(job, lock);
        m_runningTicket = 0;
        const bool nowIdle = m_queue.empty();
        m_running = !nowIdle;
        lock.unlock();
        Q_EMIT finished(job.ticket, report);
        if (nowIdle)
            Q_EMIT idle();
        lock.lock();
    }
}

// Called and returning with the lock held; the lock is released while bytes are written and
// while a pause runs, so submit() and stop() never wait for the wire.
PlanReport PlanRunner::runJob(const Job& job, std::unique_lock<std::mutex>& lock)
{
    const int commandCount = job.plan.commandCount();
    int commandsDone = 0;
    PlanReport report;
    const auto notSent = [&](const PlanStep& step, NotSent why) {
        if (!step.shows.empty())
            report.unsent.push_back({step.shows, why});
        reportCommand(job, step, why, QDateTime::currentMSecsSinceEpoch(), lock);
    };
    for (const PlanStep& step : job.plan.steps) {
        const bool command = !step.bytes.empty();
        if (stopped(job)) {
            if (command) {
                ++report.dropped;
                notSent(step, NotSent::Stopped);
            }
            continue;
        }
        // A command that did not go out is dropped with its pause: the pause only paces that
        // port's device. A pause of its own paces whatever comes next, and runs.
        switch (command ? runCommand(job, step, report, lock) : Outcome::Sent) {
        case Outcome::Sent: {
            // The pause counts from the drain, not from the report. The time reported is taken
            // before the pause's end, so that two reports are never closer than the pause.
            const qint64 leftMs = QDateTime::currentMSecsSinceEpoch();
            const auto pauseEnd = Clock::now() + step.pauseAfter;
            report.sent += command ? 1 : 0;
            if (command)
                reportCommand(job, step, std::nullopt, leftMs, lock);
            pauseUntil(pauseEnd, job, lock);
            break;
        }
        case Outcome::Skipped:
            ++report.skipped;
            notSent(step, NotSent::PortClosed);
            break;
        case Outcome::Stalled:
            ++report.stalled;
            notSent(step, NotSent::PortStalled);
            break;
        }
        if (command) {
            lock.unlock();
            Q_EMIT progress(job.ticket, ++commandsDone, commandCount);
            lock.lock();
        }
    }
    return report;
}

// Called with the lock held, like runJob.
void PlanRunner::reportCommand(
    const Job& job, const PlanStep& step, std::optional<NotSent> why, qint64 atMs, std::unique_lock<std::mutex>& lock)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&PlanRunner::commandDone)))
        return;
    CommandDone done{step.port, step.bytes, why, atMs};
    lock.unlock();
    Q_EMIT commandDone(job.ticket, std::move(done));
    lock.lock();
}

void PlanRunner::pauseUntil(
    std::chrono::steady_clock::time_point end, const Job& job, std::unique_lock<std::mutex>& lock)
{
    if (m_wake.wait_until(lock, end - kSpinWindow, [&] { return stopped(job); }))
        return;
    // Without yielding: a yield hands the core to any thread that waits for one, and the pause
    // ends a time slice late. The lock is only taken again when stop() or cancel() came.
    while (!stopped(job)) {
        const quint64 seen = m_interrupts.load(std::memory_order_acquire);
        lock.unlock();
        while (Clock::now() < end && m_interrupts.load(std::memory_order_acquire) == seen)
            spinPause();
        lock.lock();
        if (Clock::now() >= end)
            return;
    }
}

PlanRunner::Outcome PlanRunner::runCommand(
    const Job& job, const PlanStep& step, PlanReport& report, std::unique_lock<std::mutex>& lock)
{
    Port* port = m_ports[static_cast<std::size_t>(step.port)];
    if (!port)
        return Outcome::Skipped;
    if (const auto stall = m_stalledThrough.find(port); stall != m_stalledThrough.end() && job.ticket <= stall->second)
        return Outcome::Stalled;
    lock.unlock();
    const bool wasOpen = port->IsOpened();
    const int result = port->SendData(step.bytes.data(), static_cast<int>(step.bytes.size()));
    if (result == 0 && wasOpen)
        Q_EMIT portLost(step.port);
    else if (!wasOpen && port->IsOpened())
        Q_EMIT portReopened(step.port);
    if (result == 0 && port->reopensOnWrite())
        report.portError = port->lastError();
    lock.lock();
    if (result == Port::kStalled) {
        m_stalledThrough[port] = m_nextTicket - 1;
        return Outcome::Stalled;
    }
    return result > 0 ? Outcome::Sent : Outcome::Skipped;
}

} // namespace tessara::link
