/*
 * Polls a caller's descriptor together with an eventfd whose counter wake() raises and clear()
 * resets. The waits never read that counter, so a wake stays in force for later waits until
 * clear() is called. If the eventfd could not be created, its negative descriptor is ignored by
 * poll and the waits still work, only without being wakeable.
 */
#include "core/link/wakeablewait.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tessara::link {

WakeableWait::WakeableWait()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WakeableWait::~WakeableWait()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

WakeableWait::Result WakeableWait::wait(int fd, short events, std::chrono::steady_clock::time_point deadline) const
{
    pollfd fds[2] = {{fd, events, 0}, {m_fd, POLLIN, 0}};
    int ready = 0;
    do {
        // Worked out again after every signal, so interruptions do not stretch the wait. A passed
        // deadline becomes zero, since ppoll rejects a negative timeout.
        const auto left = std::max(std::chrono::nanoseconds(0), deadline - std::chrono::steady_clock::now());
        const timespec wait{
            static_cast<time_t>(left.count() / 1'000'000'000), static_cast<long>(left.count() % 1'000'000'000)};
        ready = ::ppoll(fds, 2, &wait, nullptr);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return Result::Gone;
    // Tested first: a wake wins even when the descriptor is ready too.
    if (fds[1].revents & POLLIN)
        return Result::Woken;
    if ((fds[0].revents & events) != 0)
        return Result::Ready;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
        return Result::Gone;
    return Result::TimedOut;
}

void WakeableWait::waitReadable(int fd, int timeoutMs) const
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_fd, POLLIN, 0}};
    while (::poll(fds, 2, timeoutMs) < 0 && errno == EINTR) { }
}

void WakeableWait::wake() const
{
    if (m_fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_fd, &one, sizeof one);
    }
}

void WakeableWait::clear() const
{
    if (m_fd >= 0) {
        std::uint64_t value = 0;
        // One read resets the counter however many wakes were added; non-blocking, it returns at
        // once when there were none.
        [[maybe_unused]] const auto n = ::read(m_fd, &value, sizeof value);
    }
}

} // namespace tessara::link
