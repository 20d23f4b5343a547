#include "core/link/networkport.h"

#include "core/link/logging.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace tessara::link {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kRawScheme = "socket://";
constexpr std::string_view kRfc2217Scheme = "rfc2217://";

// "connection refused": the system's words, as the rest of a sentence.
std::string asClause(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string reason(int error)
{
    return asClause(std::strerror(error));
}

} // namespace

bool isNetworkDevice(std::string_view device)
{
    return device.starts_with(kRawScheme) || device.starts_with(kRfc2217Scheme);
}

std::optional<NetworkAddress> parseNetworkAddress(std::string_view device)
{
    NetworkAddress address;
    if (device.starts_with(kRawScheme)) {
        device.remove_prefix(kRawScheme.size());
    } else if (device.starts_with(kRfc2217Scheme)) {
        address.kind = NetworkAddress::Kind::Rfc2217;
        device.remove_prefix(kRfc2217Scheme.size());
    } else {
        return std::nullopt;
    }
    const std::size_t colon = device.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view host = device.substr(0, colon);
    const std::string_view port = device.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find_first_of("[]:/") != std::string_view::npos)
        return std::nullopt;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), address.port);
    if (host.empty() || ec != std::errc() || end != port.data() + port.size() || address.port < 1
        || address.port > 65535)
        return std::nullopt;
    address.host = std::string(host);
    return address;
}

Resolution systemResolve(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    Resolution resolution;
    if (const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); error != 0) {
        resolution.error = asClause(::gai_strerror(error));
        return resolution;
    }
    for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
        Resolution::Address address;
        address.size = std::min<socklen_t>(candidate->ai_addrlen, sizeof address.address);
        std::memcpy(&address.address, candidate->ai_addr, address.size);
        resolution.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return resolution;
}

namespace {

// The resolver runs on a thread of its own that is left to finish alone when the deadline
// passes or Close() comes first: a silent name server cannot hold the opening past its bound,
// nor a Close() at all. The thread tells it is done through a pipe, so the wait is the port's
// wakeable one.
struct Lookup {
    Lookup()
    {
        if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            pipe[0] = pipe[1] = -1;
    }
    ~Lookup()
    {
        for (const int fd : pipe) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    int pipe[2];
    std::mutex mutex;
    std::optional<Resolution> result;
};

// Nothing when the deadline passed or the wait was cut short first.
std::optional<Resolution> resolveBy(
    const Resolver& resolver, const std::string& host, int port, const WakeableWait& wake, Clock::time_point deadline)
{
    auto lookup = std::make_shared<Lookup>();
    if (lookup->pipe[0] < 0)
        return Resolution{{}, reason(errno)};
    std::thread([lookup, resolver, host, port] {
        Resolution resolution = resolver(host, port);
        const std::lock_guard lock(lookup->mutex);
        lookup->result = std::move(resolution);
        const char done = 1;
        [[maybe_unused]] const ssize_t written = ::write(lookup->pipe[1], &done, 1);
    }).detach();
    if (wake.wait(lookup->pipe[0], POLLIN, deadline) != WakeableWait::Result::Ready)
        return std::nullopt;
    const std::lock_guard lock(lookup->mutex);
    return std::move(lookup->result);
}

} // namespace

NetworkPort::NetworkPort(Resolver resolver)
    : m_resolver(std::move(resolver))
{
}

NetworkPort::~NetworkPort()
{
    Close();
}

bool NetworkPort::openLocked(const std::string& device, int baud)
{
    const std::optional<NetworkAddress> address = parseNetworkAddress(device);
    if (!address) {
        fail("not a network address: \"" + device + "\" (socket://HOST:PORT or rfc2217://HOST:PORT)");
        return false;
    }
    if (baud <= 0) {
        fail("baud rate " + std::to_string(baud) + " refused");
        return false;
    }
    const bool ipv6 = address->host.find(':') != std::string::npos;
    m_name = (ipv6 ? "[" + address->host + "]" : address->host) + ":" + std::to_string(address->port);
    m_wake.clear();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectWaitMs);
    if (!connectTo(*address, deadline))
        return false;
    if (address->kind == NetworkAddress::Kind::Rfc2217) {
        m_telnet.emplace();
        if (!setUpLine(baud, deadline)) {
            closeLocked();
            return false;
        }
    }
    qCDebug(lcLink).noquote() << "opened" << QString::fromStdString(device) << "at" << baud << "baud";
    m_info.set(device, {});
    m_open = true;
    return true;
}

// Looks the host name up and tries each address it gives until one answers, all within the
// deadline.
bool NetworkPort::connectTo(const NetworkAddress& address, Clock::time_point deadline)
{
    const std::optional<Resolution> found = resolveBy(m_resolver, address.host, address.port, m_wake, deadline);
    if (!found) {
        fail(Clock::now() < deadline
                ? "cannot reach " + m_name + ": " + reason(ECANCELED)
                : "cannot resolve " + address.host + " within " + std::to_string(kConnectWaitMs / 1000) + " s");
        return false;
    }
    if (found->addresses.empty()) {
        fail("cannot resolve " + address.host + ": " + (found->error.empty() ? "no address" : found->error));
        return false;
    }
    int error = ETIMEDOUT;
    for (const Resolution::Address& candidate : found->addresses) {
        m_fd = ::socket(candidate.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            error = errno;
            continue;
        }
        const int on = 1; // each frame leaves at once, not held back to join the next one
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&candidate.address), candidate.size) == 0)
            break;
        error = errno;
        if (error == EINPROGRESS) {
            const Wait wait = m_wake.wait(m_fd, POLLOUT, deadline);
            socklen_t size = sizeof error;
            if (wait == Wait::Woken)
                error = ECANCELED;
            else if (wait == Wait::TimedOut)
                error = ETIMEDOUT;
            else if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
            if (error == 0)
                break;
        }
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd >= 0)
        return true;
    fail("cannot reach " + m_name + ": "
        + (error == ETIMEDOUT ? "no answer within " + std::to_string(kConnectWaitMs / 1000) + " s" : reason(error)));
    return false;
}

// Negotiates the COM-PORT-OPTION, sets the line and waits for the server to confirm the baud
// rate, so an open port is one whose line runs as asked.
bool NetworkPort::setUpLine(int baud, Clock::time_point deadline)
{
    const std::string closed = "cannot reach " + m_name + ": the connection was closed";
    const auto send = [&](const Bytes& bytes) {
        const Wait wait = writeAll(bytes, deadline);
        if (wait != Wait::Ready)
            fail(wait == Wait::TimedOut ? m_name + " takes no data" : closed);
        return wait == Wait::Ready;
    };
    const auto await = [&](const auto& done, const std::string& notDone) {
        while (true) {
            if (const Wait read = readWaiting(deadline); read != Wait::Ready) {
                fail(read == Wait::TimedOut ? m_name + " " + notDone : closed);
                return false;
            }
            if (done())
                return true;
            // A server that floods the connection keeps the descriptor readable: the deadline
            // is checked here, not only by the wait.
            const Wait wait = Clock::now() >= deadline ? Wait::TimedOut : m_wake.wait(m_fd, POLLIN, deadline);
            if (wait != Wait::Ready) {
                fail(wait == Wait::TimedOut ? m_name + " " + notDone : closed);
                return false;
            }
        }
    };
    if (!send(m_telnet->opening())
        || !await([&] { return m_telnet->comPortAgreed() || m_telnet->comPortRefused(); },
            "did not answer the Telnet negotiation"))
        return false;
    if (m_telnet->comPortRefused()) {
        fail(m_name + " does not offer serial port control (RFC 2217)");
        return false;
    }
    if (!send(TelnetComPort::lineSettings(static_cast<std::uint32_t>(baud)))
        || !await([&] { return m_telnet->baudRate().has_value(); }, "did not confirm the baud rate"))
        return false;
    if (*m_telnet->baudRate() != static_cast<std::uint32_t>(baud)) {
        fail(m_name + " refused baud rate " + std::to_string(baud) + " (its line runs at "
            + std::to_string(*m_telnet->baudRate()) + ")");
        return false;
    }
    return true;
}

void NetworkPort::releaseLocked()
{
    m_telnet.reset();
}

bool NetworkPort::presentLocked()
{
    return readWaiting() != Wait::Gone;
}

void NetworkPort::fail(const std::string& error)
{
    qCDebug(lcLink).noquote() << QString::fromStdString(error);
    m_info.setError(error);
}

NetworkPort::Wait NetworkPort::writeLocked(const std::uint8_t* bytes, int count)
{
    Wait wait = readWaiting(); // what the server said since, answered first
    if (wait != Wait::Ready)
        return wait;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteWaitMs);
    wait = writeAll(m_telnet ? TelnetComPort::escape(bytes, count) : Bytes(bytes, bytes + count), deadline);
    return wait == Wait::Ready ? delivered(deadline) : wait;
}

// Sends all the bytes within the deadline. A connection that took only part of them cannot
// carry the rest of that frame, nor a later one whole (half a doubled 0xFF would join the next
// frame), so it counts as lost.
NetworkPort::Wait NetworkPort::writeAll(const Bytes& bytes, Clock::time_point deadline)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return Wait::Gone;
        const Wait wait = m_wake.wait(m_fd, POLLOUT, deadline);
        if (wait == Wait::TimedOut && written > 0)
            return Wait::Gone;
        if (wait != Wait::Ready)
            return wait;
    }
    return Wait::Ready;
}

// Reads everything the server has sent without waiting, answering its Telnet commands; Gone
// when it has closed the connection.
NetworkPort::Wait NetworkPort::readWaiting(std::optional<Clock::time_point> answerBy)
{
    // A server that keeps sending cannot keep a writer here: what is left waits for the next call.
    constexpr int kMaxReads = 64;
    std::uint8_t buffer[4096];
    for (int reads = 0; reads < kMaxReads; ++reads) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
            return Wait::Gone;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? Wait::Ready : Wait::Gone;
        }
        if (!m_telnet)
            continue; // the line's received bytes: the boxes never answer
        const Bytes answers = m_telnet->receive(buffer, static_cast<int>(n));
        if (!answers.empty()) {
            const Wait wait
                = writeAll(answers, answerBy.value_or(Clock::now() + std::chrono::milliseconds(kWriteWaitMs)));
            if (wait != Wait::Ready)
                return wait == Wait::Woken || (wait == Wait::TimedOut && answerBy) ? wait : Wait::Gone;
        }
    }
    return Wait::Ready;
}

// There is no line here to drain: the server's own UART sends the bytes. The pause that
// follows a write is kept by starting it once the server's machine has acknowledged every
// byte (the socket's unacknowledged count is zero), so the time the bytes spend on the
// network is not taken out of the pause; the server then writes them to its line at once.
NetworkPort::Wait NetworkPort::delivered(Clock::time_point deadline)
{
    auto nap = std::chrono::microseconds(50);
    while (true) {
        int unacknowledged = 0;
        if (::ioctl(m_fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0)
            return Wait::Ready;
        if (Clock::now() >= deadline)
            return Wait::TimedOut;
        const Wait wait = m_wake.wait(m_fd, 0, std::min(deadline, Clock::now() + nap));
        if (wait == Wait::Woken || wait == Wait::Gone)
            return wait;
        nap = std::min(nap * 2, std::chrono::microseconds(2000));
    }
}

} // namespace tessara::link
