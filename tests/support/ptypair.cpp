#include "support/ptypair.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tessara::test {

using Clock = std::chrono::steady_clock;

PtyPair::PtyPair()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        closeMaster();
        return;
    }
    m_device = ::ptsname(m_master);
    // Without an open device end the test's end reports a hang-up between the program's opens.
    m_keepOpen = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Raw on the test's side too, so bytes arrive exactly as written.
    termios tio{};
    ::tcgetattr(m_master, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_master, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (m_keepOpen >= 0)
        ::close(m_keepOpen);
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

std::vector<PtyPair::Chunk> PtyPair::readTimed(int count, std::chrono::milliseconds timeout)
{
    std::vector<Chunk> chunks;
    int total = 0;
    const auto deadline = Clock::now() + timeout;
    while (total < count && m_master >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd fd{m_master, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        if (!(fd.revents & POLLIN)) {
            ::usleep(1000);
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            chunks.push_back({Clock::now(), QByteArray(buffer, static_cast<int>(n))});
            total += static_cast<int>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
    }
    return chunks;
}

QByteArray PtyPair::read(int count, std::chrono::milliseconds timeout)
{
    QByteArray all;
    for (const auto& chunk : readTimed(count, timeout))
        all += chunk.bytes;
    return all;
}

QByteArray PtyPair::readAll(std::chrono::milliseconds within)
{
    return read(1 << 30, within);
}

// Output suspended on the device end's terminal (as by ^S) stays suspended through opens,
// flushes and the program's raw mode, which only lift a stop that came as a character.
void PtyPair::stopLine()
{
    ::ioctl(m_keepOpen, TCXONC, TCOOFF);
}

void PtyPair::startLine()
{
    ::ioctl(m_keepOpen, TCXONC, TCOON);
}

bool PtyPair::write(const QByteArray& bytes)
{
    return m_master >= 0
        && ::write(m_master, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
}

} // namespace tessara::test
