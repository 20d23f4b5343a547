#pragma once

// A serial line on a serial device server, reached over TCP: socket://HOST:PORT passes the
// bytes as they are, rfc2217://HOST:PORT speaks Telnet with the COM-PORT-OPTION and sets the
// server's line (baud rate, 8 data bits, no parity, one stop bit).
//
// Towards its callers it behaves as TSerialPort: opening waits a bounded time, writes wait at
// most kWriteWaitMs for room and for the server to take the bytes, and a connection the server
// dropped closes the port (SendData() returns 0 and IsOpened() turns false), found by the next
// write or by CheckPresent(). The next write after that connects again, once, within the
// connect wait; when that fails, the write returns 0 and lastError() says why.

#include "core/link/descriptorport.h"
#include "core/link/telnetcomport.h"

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessara::link {

struct NetworkAddress {
    enum class Kind { Raw, Rfc2217 };
    Kind kind = Kind::Raw;
    std::string host; // without the brackets of an IPv6 address
    int port = 0;
    bool operator==(const NetworkAddress&) const = default;
};

// Whether a device name is a network address (socket:// or rfc2217://), well formed or not.
bool isNetworkDevice(std::string_view device);
// The address of socket://HOST:PORT or rfc2217://HOST:PORT (HOST may be [IPv6]); nothing
// when the name is not one, has no host, or its port is not 1..65535.
std::optional<NetworkAddress> parseNetworkAddress(std::string_view device);

// The addresses a host name stands for, or why it stands for none.
struct Resolution {
    struct Address {
        sockaddr_storage address{};
        socklen_t size = 0;
    };
    std::vector<Address> addresses;
    std::string error; // as the rest of a sentence: "name or service not known"
};
// Looks a host name up; may take as long as the name servers do.
using Resolver = std::function<Resolution(const std::string& host, int port)>;
// The system's resolver (getaddrinfo).
Resolution systemResolve(const std::string& host, int port);

class NetworkPort : public DescriptorPort {
public:
    // resolver: how host names are looked up (a test puts a slow one here).
    explicit NetworkPort(Resolver resolver = systemResolve);
    ~NetworkPort() override;

    // OpenDevice() looks the host name up, connects to the address and, for rfc2217,
    // negotiates and sets the line, all within kConnectWaitMs; lastError() says why it did not
    // ("cannot resolve HOST within 3 s", "cannot reach HOST:PORT: connection refused"). CheckPresent() reads what the
    // server sent (answering its Telnet commands) and closes the port when the server has closed the connection.
    // SendData() returns once the server's machine has taken all the bytes, kStalled when the server took none for
    // kWriteWaitMs.

    static constexpr int kConnectWaitMs = 3000;
    static constexpr int kWriteWaitMs = 1000;

private:
    bool openLocked(const std::string& device, int baud) override;
    Wait writeLocked(const std::uint8_t* bytes, int count) override;
    bool presentLocked() override;
    void releaseLocked() override;
    [[nodiscard]] bool reconnects() const override { return true; }
    bool connectTo(const NetworkAddress& address, std::chrono::steady_clock::time_point deadline);
    bool setUpLine(int baud, std::chrono::steady_clock::time_point deadline);
    Wait writeAll(const Bytes& bytes, std::chrono::steady_clock::time_point deadline);
    // answerBy: how long answers to the server's commands may wait for room; by default the
    // write wait.
    Wait readWaiting(std::optional<std::chrono::steady_clock::time_point> answerBy = std::nullopt);
    Wait delivered(std::chrono::steady_clock::time_point deadline);
    void fail(const std::string& error);

    Resolver m_resolver;
    std::optional<TelnetComPort> m_telnet; // set for rfc2217
    std::string m_name;                    // HOST:PORT for the messages
};

} // namespace tessara::link
