#include "core/link/planrunner.h"

#include "core/link/serialport.h"

#include <sys/prctl.h>

namespace tessara::link {

using Clock = std::chrono::steady_clock;

namespace {
// A sleeping thread wakes up to a few hundred microseconds late on a busy or virtual machine;
// the last stretch of every pause is therefore spun, so the gap on the wire is the one
// configured and a plan of hundreds of steps does not drift.
constexpr auto kSpinWindow = std::chrono::microseconds(400);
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
    }
    m_wake.notify_all();
    m_worker.join();
}

void PlanRunner::setPort(PortRole role, TSerialPort* port)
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
        m_queue.push_back({ticket, std::move(plan)});
    }
    m_wake.notify_all();
    return ticket;
}

void PlanRunner::stop()
{
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        ++m_stopGeneration;
        dropped.swap(m_queue);
    }
    m_wake.notify_all();
    for (const auto& job : dropped)
        Q_EMIT finished(job.ticket, PlanReport{0, 0, job.plan.commandCount()});
}

bool PlanRunner::isBusy() const
{
    std::lock_guard lock(m_mutex);
    return m_running || !m_queue.empty();
}

void PlanRunner::work()
{
    prctl(PR_SET_TIMERSLACK, 1UL); // timers of this thread fire as exactly as the kernel can
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_quit)
            return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        const PlanReport report = runJob(job, lock);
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
    const quint64 generation = m_stopGeneration;
    const auto& steps = job.plan.steps;
    const int stepCount = static_cast<int>(steps.size());
    PlanReport report;
    for (int i = 0; i < stepCount; ++i) {
        const PlanStep& step = steps[static_cast<std::size_t>(i)];
        if (m_stopGeneration != generation || m_quit) {
            for (int j = i; j < stepCount; ++j)
                report.dropped += steps[static_cast<std::size_t>(j)].bytes.empty() ? 0 : 1;
            break;
        }
        // A command whose port was closed after it was planned is dropped with its pause: the
        // pause only paces that port's device.
        const bool skipped = !step.bytes.empty() && !runStep(step, lock);
        if (skipped)
            ++report.skipped;
        else
            report.sent += step.bytes.empty() ? 0 : 1;
        if (!skipped)
            pauseUntil(Clock::now() + step.pauseAfter, generation, lock);
        lock.unlock();
        Q_EMIT progress(job.ticket, i + 1, stepCount);
        lock.lock();
    }
    return report;
}

void PlanRunner::pauseUntil(
    std::chrono::steady_clock::time_point end, quint64 generation, std::unique_lock<std::mutex>& lock)
{
    const auto stopped = [&] { return m_stopGeneration != generation || m_quit; };
    if (m_wake.wait_until(lock, end - kSpinWindow, stopped))
        return;
    while (!stopped() && Clock::now() < end) {
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
}

bool PlanRunner::runStep(const PlanStep& step, std::unique_lock<std::mutex>& lock)
{
    TSerialPort* port = m_ports[static_cast<std::size_t>(step.port)];
    lock.unlock();
    bool sent = false;
    if (port && port->SendData(step.bytes.data(), static_cast<int>(step.bytes.size())) > 0) {
        sent = port->IsOpened();
        if (!sent)
            Q_EMIT portLost(step.port);
    }
    lock.lock();
    return sent;
}

} // namespace tessara::link
