#pragma once

// A serial line on a serial device server, reached over TCP: socket://HOST:PORT passes the
// bytes as they are, rfc2217://HOST:PORT speaks Telnet with the COM-PORT-OPTION and sets the
// server's line (baud rate, 8 data bits, no parity, one stop bit).
//
// Towards its callers it behaves as TSerialPort: opening waits a bounded time, writes take
// the port's mutex and wait at most kWriteWaitMs for room and for the server to take the
// bytes, Close() wakes a waiting writer first, and a connection the server dropped closes the
// port (SendData() returns 0 and IsOpened() turns false), found by the next write or by
// CheckPresent(). A POSIX socket guarded by the mutex, so any thread may write.

#include "core/link/port.h"
#include "core/link/portinfo.h"
#include "core/link/telnetcomport.h"
#include "core/link/wakeablewait.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

class NetworkPort : public Port {
public:
    NetworkPort();
    ~NetworkPort() override;
    NetworkPort(const NetworkPort&) = delete;
    NetworkPort& operator=(const NetworkPort&) = delete;

    // Connects to the address and, for rfc2217, negotiates and sets the line, all within
    // kConnectWaitMs. An open port stays as it is. False with lastError() saying why
    // ("cannot reach HOST:PORT: connection refused") otherwise.
    bool Open(const std::string& device, int baud);
    // Always true; a closed port is left alone.
    bool Close();
    [[nodiscard]] bool IsOpened() const override { return m_open; }
    // Reads what the server sent (answering its Telnet commands) and closes the port when the
    // server has closed the connection; false then. Never waits.
    bool CheckPresent();
    // The address that is open, or empty.
    [[nodiscard]] std::string devicePath() const;
    [[nodiscard]] std::string lastError() const;

    // Returns once the server's machine has taken all the bytes (count), 0 when the port is
    // closed or the connection is lost meanwhile, kStalled when the server took none for
    // kWriteWaitMs.
    int SendData(const std::uint8_t* bytes, int count) override;

    static constexpr int kConnectWaitMs = 3000;
    static constexpr int kWriteWaitMs = 1000;

private:
    using Wait = WakeableWait::Result;

    bool openLocked(const std::string& device, int baud);
    bool connectTo(const NetworkAddress& address, std::chrono::steady_clock::time_point deadline);
    bool setUpLine(int baud, std::chrono::steady_clock::time_point deadline);
    void closeLocked();
    Wait writeAll(const Bytes& bytes, std::chrono::steady_clock::time_point deadline);
    Wait readWaiting();
    Wait delivered(std::chrono::steady_clock::time_point deadline);
    void fail(const std::string& error);

    mutable std::mutex m_mutex; // held through open, writes and close
    int m_fd = -1;
    WakeableWait m_wake;                   // Close() cuts a writer's wait short
    std::optional<TelnetComPort> m_telnet; // set for rfc2217
    std::string m_name;                    // HOST:PORT for the messages
    std::atomic<bool> m_open = false;
    PortInfo m_info;
};

} // namespace tessara::link
