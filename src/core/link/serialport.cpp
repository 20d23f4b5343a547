#include "core/link/serialport.h"

#include "core/link/deviceaccess.h"

#include "core/link/logging.h"

#include "core/link/porttable.h"

// termios2 (arbitrary baud rates such as 14400 and 56000) lives in the kernel's headers,
// which clash with glibc's <termios.h>; this file therefore uses only the kernel's.
#include <asm/termbits.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <unistd.h>
#include <vector>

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

// Why open() or the checks after it refused a device, as a caller shows it.
std::string openError(int error)
{
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return "no such device";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EBUSY:
    case EWOULDBLOCK:
        return "in use by another program";
    default:
        return std::strerror(error);
    }
}

// The programs that hold a device open ("minicom, process 812"), from /proc; empty when none
// can be seen (another user's processes are hidden from a user).
std::string holdersOf(const std::string& path)
{
    struct stat device { };
    if (::stat(path.c_str(), &device) != 0)
        return {};
    std::vector<std::string> holders;
    std::error_code ec;
    const pid_t self = ::getpid();
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit) || std::stoi(pid) == self)
            continue;
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            struct stat open { };
            if (::stat(fd.path().c_str(), &open) == 0 && S_ISCHR(open.st_mode) && open.st_rdev == device.st_rdev) {
                std::ifstream comm(process.path() / "comm");
                std::string name;
                std::getline(comm, name);
                holders.push_back(name + ", process " + pid);
                break;
            }
        }
    }
    std::string text;
    for (const auto& holder : holders)
        text += (text.empty() ? "" : "; ") + holder;
    return text;
}

std::string busyReason(const std::string& path)
{
    const std::string holders = holdersOf(path);
    return holders.empty() ? "in use by another program" : "in use by another program (" + holders + ")";
}

// Why opening the device failed, with what the user can do about it where that is known.
std::string openErrorOf(const std::string& path, int error)
{
    if (error == EACCES || error == EPERM)
        return accessDeniedReason(path);
    if (error == EBUSY || error == EWOULDBLOCK)
        return busyReason(path);
    return openError(error);
}

const std::string kNotASerialLine = "not a serial line";

// A serial line is a terminal device. A pseudo-terminal's device end is one (and the tests'
// stand-in for a line); the multiplexer /dev/ptmx and the other ends it hands out are not.
bool isSerialLine(int fd)
{
    termios2 tio{};
    unsigned ptyNumber = 0;
    return ::ioctl(fd, TCGETS2, &tio) == 0 && ::ioctl(fd, TIOCGPTN, &ptyNumber) != 0;
}

} // namespace

TSerialPort::TSerialPort(const PortTable& table)
    : m_table(table)
{
}

TSerialPort::~TSerialPort()
{
    Close();
}

bool TSerialPort::Open(int comNumber, int baud)
{
    if (IsOpened())
        return true;
    const std::string path = m_table.deviceFor(comNumber);
    if (path.empty()) {
        m_info.set({}, "no device for " + comName(comNumber));
        return false;
    }
    return OpenDevice(path, baud);
}

bool TSerialPort::openLocked(const std::string& path, int baud)
{
    if (baud <= 0 || path.empty()) {
        m_info.set({}, path.empty() ? "no device" : "baud rate " + std::to_string(baud) + " refused");
        return false;
    }
    // A FIFO or a regular file is refused before it is opened: opening a FIFO could wait for
    // its other end, and neither is a line.
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0) {
        m_info.set({}, openErrorOf(path, errno));
        return false;
    }
    if (!S_ISCHR(info.st_mode)) {
        m_info.set({}, kNotASerialLine);
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const std::string why = openErrorOf(path, errno);
        qCDebug(lcLink).noquote()
            << QStringLiteral("cannot open %1: %2").arg(QString::fromStdString(path), QString::fromStdString(why));
        m_info.set({}, why);
        return false;
    }
    std::string error;
    // flock excludes every other opener that locks, root included (TIOCEXCL alone does not
    // stop root); TIOCEXCL also keeps out programs that do not lock.
    if (!isSerialLine(fd))
        error = kNotASerialLine;
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = openErrorOf(path, errno);
    else if (!configure(fd, baud))
        error = "baud rate " + std::to_string(baud) + " refused";
    if (!error.empty()) {
        ::close(fd);
        qCDebug(lcLink).noquote()
            << QStringLiteral("cannot open %1: %2").arg(QString::fromStdString(path), QString::fromStdString(error));
        m_info.set({}, error);
        return false;
    }
    qCDebug(lcLink).noquote() << "opened" << QString::fromStdString(path) << "at" << baud << "baud";
    ::ioctl(fd, TIOCEXCL);
    ::ioctl(fd, TCFLSH, TCIOFLUSH);
    m_wake.clear();
    m_fd = fd;
    m_baud = baud;
    m_info.set(path, {});
    m_open = true;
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

void TSerialPort::releaseLocked()
{
    ::ioctl(m_fd, TCFLSH, TCIOFLUSH);
    ::ioctl(m_fd, TIOCNXCL);
}

bool TSerialPort::presentLocked()
{
    pollfd fd{m_fd, 0, 0};
    return !(::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)));
}

TSerialPort::Wait TSerialPort::writeLocked(const std::uint8_t* bytes, int count)
{
    int written = 0;
    Wait wait = Wait::Ready;
    while (written < count && wait == Wait::Ready) {
        const ssize_t n = ::write(m_fd, bytes + written, static_cast<std::size_t>(count - written));
        if (n > 0)
            written += static_cast<int>(n);
        else if (n == 0 || errno == EAGAIN)
            wait = waitWritable(m_fd);
        else if (deviceGone(errno))
            wait = Wait::Gone;
        else if (errno != EINTR)
            wait = Wait::TimedOut; // the line refused the bytes: not sent, the port stays
    }
    return wait == Wait::Ready ? drain(m_fd, written) : wait;
}

// Waits for room in the output queue for at most one write wait.
TSerialPort::Wait TSerialPort::waitWritable(int fd)
{
    return m_wake.wait(fd, POLLOUT, Clock::now() + std::chrono::milliseconds(kWriteWaitMs));
}

// Waits until the bytes have left the wire, so that the pause that follows is the gap the
// boxes see. tcdrain() could wait forever on a stuck line and cannot be woken; this polls the
// output queue and the transmitter with a deadline instead, and Close() cuts it short.
TSerialPort::Wait TSerialPort::drain(int fd, int count)
{
    const auto byteTime = std::chrono::microseconds(10'000'000LL / std::max(m_baud, 1));
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteWaitMs) + byteTime * count;
    while (true) {
        int queued = 0;
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0)
            return Wait::Ready; // the driver cannot tell
        unsigned lineStatus = TIOCSER_TEMT;
        if (queued == 0 && (::ioctl(fd, TIOCSERGETLSR, &lineStatus) != 0 || (lineStatus & TIOCSER_TEMT)))
            return Wait::Ready; // queue empty and the shift register too (or the driver cannot tell)
        if (Clock::now() >= deadline)
            return Wait::TimedOut;
        // Napping for the whole queue overshoots where it empties faster than the line (a
        // pseudo-terminal, a USB adapter's own buffer): the last bytes are watched in steps of
        // half a byte time.
        constexpr int kNearEnd = 8;
        const auto nap = std::max(
            queued > kNearEnd ? byteTime * (queued - kNearEnd) : byteTime / 2, std::chrono::microseconds(100));
        if (const Wait wait = m_wake.wait(fd, 0, Clock::now() + nap); wait == Wait::Woken || wait == Wait::Gone)
            return wait;
    }
}

int TSerialPort::ReadDataWaiting()
{
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return 0;
    m_wake.waitReadable(m_fd, kReadWaitMs);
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

} // namespace tessara::link
