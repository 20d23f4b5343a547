#pragma once

// Executes plans on their ports, in the order they were submitted, on a worker thread of its
// own, so the thread that submits them (the window's) never waits for the wire. Each step's
// bytes are written and drained, then its pause is taken; stop() cuts a pause short. The
// worker runs at the highest priority the system permits it, so that a busy machine does not
// stretch its pauses.
//
// Every signal, finished() of a stopped plan included, is emitted from the worker thread, and
// finished() exactly once for every plan submitted; receivers in other threads get them queued.

#include "core/link/plan.h"

#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessara::link {

class Port;

// What became of one plan's commands (steps with bytes).
struct PlanReport {
    int sent = 0;
    int skipped = 0; // their port was closed when their turn came (their pauses are skipped too)
    int dropped = 0; // stop() came first
    // Their port's line stalled: the command whose write gave up, and the rest of that port's
    // commands (and their pauses) in this plan and in those queued behind it then.
    int stalled = 0;
    // The cells the commands that did not go out would have shown (PlanStep::shows), and why.
    std::vector<UnsentCells> unsent;
    // What the port said when it took no command (a lost connection that could not be opened
    // again); empty when it said nothing.
    std::string portError;
    bool operator==(const PlanReport&) const = default;
};

// One command (step with bytes) the runner came to: sent, or why it was not.
struct CommandDone {
    PortRole port = PortRole::Bus;
    Bytes bytes;
    std::optional<NotSent> notSent;
    qint64 atMs = 0; // when it left, or was given up, in ms since the epoch
};

class PlanRunner : public QObject {
    Q_OBJECT
public:
    explicit PlanRunner(QObject* parent = nullptr);
    ~PlanRunner() override;

    // The port a role's steps go to; nullptr (the default) skips them.
    void setPort(PortRole role, Port* port);

    // Queues a plan behind those already queued and returns its ticket.
    quint64 submit(Plan plan);
    // Drops every queued plan and the rest of the running one; each still reports finished().
    void stop();
    // Drops one plan: queued, or the rest of it when it runs; it still reports finished().
    void cancel(quint64 ticket);
    [[nodiscard]] bool isBusy() const;

Q_SIGNALS:
    // After each command (step with bytes) the plan has come to, sent or not.
    void progress(quint64 ticket, int commandsDone, int commandCount);
    // The same command with its bytes and fate, for whoever lists what was sent; only built
    // while something is connected.
    void commandDone(quint64 ticket, tessara::link::CommandDone command);
    void finished(quint64 ticket, tessara::link::PlanReport report);
    // A port closed while writing to it (its device vanished, or it was closed meanwhile).
    void portLost(tessara::link::PortRole role);
    // A lost port was opened again by a write to it.
    void portReopened(tessara::link::PortRole role);
    // The queue ran empty.
    void idle();

private:
    struct Job {
        quint64 ticket;
        quint64 generation; // a stop() since it was submitted drops it
        Plan plan;
        bool cancelled = false;
    };
    enum class Outcome { Sent, Skipped, Stalled };

    void work();
    PlanReport runJob(const Job& job, std::unique_lock<std::mutex>& lock);
    Outcome runCommand(const Job& job, const PlanStep& step, PlanReport& report, std::unique_lock<std::mutex>& lock);
    [[nodiscard]] bool stopped(const Job& job) const
    {
        return m_stopGeneration != job.generation || m_quit || job.cancelled || job.ticket == m_cancelled;
    }
    void reportCommand(const Job& job, const PlanStep& step, std::optional<NotSent> why, qint64 atMs,
        std::unique_lock<std::mutex>& lock);
    void pauseUntil(std::chrono::steady_clock::time_point end, const Job& job, std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::array<Port*, kPortRoleCount> m_ports{};
    quint64 m_nextTicket = 1;
    quint64 m_stopGeneration = 0;
    quint64 m_runningTicket = 0;
    quint64 m_cancelled = 0; // the running plan, when cancel() named it
    // A stalled port takes no commands of the plans up to this ticket (those queued when it
    // stalled); later plans try it again.
    std::map<const Port*, quint64> m_stalledThrough;
    bool m_running = false;
    bool m_quit = false;
    // Counts stop(), cancel() and the end: a spinning pause watches it without the lock.
    std::atomic<quint64> m_interrupts = 0;
    std::thread m_worker;
};

} // namespace tessara::link
