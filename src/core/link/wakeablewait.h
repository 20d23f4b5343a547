#pragma once

// A bounded wait on a port's descriptor that another thread can cut short: poll() on the
// descriptor and on an eventfd that wake() makes readable, so that Close() from the window's
// thread ends a writer's wait at once instead of after the write wait.

#include <chrono>

namespace tessara::link {

class WakeableWait {
public:
    enum class Result { Ready, TimedOut, Woken, Gone };

    WakeableWait();
    ~WakeableWait();
    WakeableWait(const WakeableWait&) = delete;
    WakeableWait& operator=(const WakeableWait&) = delete;

    // Until fd has one of the events (Ready), has failed or hung up (Gone), wake() was called
    // (Woken) or the deadline passed (TimedOut). Events that are there win over a hang-up, so
    // that what a peer sent before it went can still be read.
    Result wait(int fd, short events, std::chrono::steady_clock::time_point deadline) const;
    // Until the descriptor can be read, woken or the time is up; nothing is told.
    void waitReadable(int fd, int timeoutMs) const;
    // Cuts the current and the next wait short, until clear().
    void wake() const;
    void clear() const;

private:
    int m_fd = -1;
};

} // namespace tessara::link
