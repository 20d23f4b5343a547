#include "core/link/serialport.h"

#include "core/link/porttable.h"

// termios2 (arbitrary baud rates such as 14400 and 56000) lives in the kernel's headers,
// which clash with glibc's <termios.h>; this file therefore uses only the kernel's.
#include <asm/termbits.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace tessara::link {

namespace {

using Clock = std::chrono::steady_clock;

// A UART reaches the rate it is asked for only to within its clock divider; beyond a few
// percent the far end can no longer read the bytes.
bool rateAccepted(unsigned requested, unsigned actual)
{
    const double ratio = static_cast<double>(actual) / requested;
    return ratio > 0.97 && ratio < 1.03;
}

// Write errors that mean the device is gone (USB adapter pulled, other side of a
// pseudo-terminal closed), as opposed to a line that is merely full.
bool deviceGone(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE || error == EBADF;
}

} // namespace

TSerialPort::TSerialPort(const PortTable& table)
    : m_table(table)
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TSerialPort::~TSerialPort()
{
    Close();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool TSerialPort::Open(int comNumber, int baud)
{
    if (IsOpened())
        return true;
    const std::string path = m_table.deviceFor(comNumber);
    return !path.empty() && OpenDevice(path, baud);
}

bool TSerialPort::OpenDevice(const std::string& path, int baud)
{
    std::lock_guard lock(m_mutex);
    return m_fd >= 0 || openLocked(path, baud);
}

bool TSerialPort::openLocked(const std::string& path, int baud)
{
    if (baud <= 0 || path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // flock excludes every other opener that locks, root included (TIOCEXCL alone does not
    // stop root); TIOCEXCL also keeps out programs that do not lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !configure(fd, baud)) {
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    ::ioctl(fd, TCFLSH, TCIOFLUSH);
    clearWake();
    m_fd = fd;
    m_baud = baud;
    m_path = path;
    return true;
}

bool TSerialPort::configure(int fd, int baud)
{
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_iflag
        &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &tio) != 0)
        return false;
    termios2 actual{};
    return ::ioctl(fd, TCGETS2, &actual) == 0 && rateAccepted(tio.c_ospeed, actual.c_ospeed);
}

bool TSerialPort::Close()
{
    wakeWriter();
    std::lock_guard lock(m_mutex);
    closeLocked();
    return true;
}

void TSerialPort::closeLocked()
{
    if (m_fd < 0)
        return;
    ::ioctl(m_fd, TCFLSH, TCIOFLUSH);
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    clearWake();
}

bool TSerialPort::IsOpened() const
{
    std::lock_guard lock(m_mutex);
    return m_fd >= 0;
}

bool TSerialPort::CheckPresent()
{
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return false;
    pollfd fd{m_fd, 0, 0};
    if (::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        closeLocked();
        return false;
    }
    return true;
}

std::string TSerialPort::devicePath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

int TSerialPort::SendData(const std::uint8_t* bytes, int count)
{
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return 0;
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(m_fd, bytes + written, static_cast<std::size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitWritable(m_fd))
                break;
        } else {
            if (n < 0 && deviceGone(errno))
                closeLocked();
            break;
        }
    }
    if (m_fd >= 0)
        drain(m_fd, written);
    return count;
}

// Waits for room in the output queue for at most one write wait. False when the line stayed
// full, Close() asked the writer to give up, or the device vanished (then the port is closed).
bool TSerialPort::waitWritable(int fd)
{
    pollfd fds[2] = {{fd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
    int ready = 0;
    do {
        ready = ::poll(fds, 2, kWriteWaitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0 || (fds[1].revents & POLLIN))
        return false;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        closeLocked();
        return false;
    }
    return (fds[0].revents & POLLOUT) != 0;
}

// Waits until the bytes have left the wire, so that the pause that follows is the gap the
// boxes see. tcdrain() could wait forever on a stuck line; this polls the output queue and the
// transmitter with a deadline instead.
void TSerialPort::drain(int fd, int count)
{
    const auto onWire = std::chrono::microseconds(10'000'000LL * count / std::max(m_baud, 1));
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteWaitMs) + onWire;
    while (Clock::now() < deadline) {
        int queued = 0;
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0)
            return;
        unsigned lineStatus = TIOCSER_TEMT;
        if (queued == 0 && (::ioctl(fd, TIOCSERGETLSR, &lineStatus) != 0 || (lineStatus & TIOCSER_TEMT)))
            return; // queue empty and the shift register too (or the driver cannot tell)
        const auto byteTime = std::chrono::microseconds(10'000'000LL / std::max(m_baud, 1));
        std::this_thread::sleep_for(std::max(byteTime * std::max(queued, 1), std::chrono::microseconds(100)));
    }
}

int TSerialPort::ReadDataWaiting()
{
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return 0;
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    while (::poll(fds, 2, kReadWaitMs) < 0 && errno == EINTR) { }
    int queued = 0;
    return ::ioctl(m_fd, FIONREAD, &queued) == 0 ? queued : 0;
}

int TSerialPort::ReadData(std::uint8_t* buffer, int capacity)
{
    std::lock_guard lock(m_mutex);
    if (m_fd < 0 || capacity <= 0)
        return 0;
    int queued = 0;
    if (::ioctl(m_fd, FIONREAD, &queued) != 0 || queued <= 0)
        return 0;
    const ssize_t n = ::read(m_fd, buffer, static_cast<std::size_t>(std::min(queued, capacity)));
    ::ioctl(m_fd, TCFLSH, TCIFLUSH);
    return n > 0 ? static_cast<int>(n) : 0;
}

void TSerialPort::wakeWriter()
{
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void TSerialPort::clearWake()
{
    if (m_wakeFd >= 0) {
        std::uint64_t value = 0;
        [[maybe_unused]] const auto n = ::read(m_wakeFd, &value, sizeof value);
    }
}

} // namespace tessara::link
