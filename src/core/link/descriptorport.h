#pragma once

// A port on a file descriptor guarded by a mutex, so any thread may write: a serial device or
// a connection to a device server. Writes, opening and closing take the mutex; whether the
// port is open, its device and the last error are read without waiting for a writer, and
// Close() first wakes a writer that waits on a stalled line so that closing stays quick.
// Each kind says how it opens, writes, closes and tells that its device has gone.

#include "core/link/port.h"
#include "core/link/portinfo.h"
#include "core/link/wakeablewait.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace tessara::link {

class DescriptorPort : public Port {
public:
    DescriptorPort() = default;
    DescriptorPort(const DescriptorPort&) = delete;
    DescriptorPort& operator=(const DescriptorPort&) = delete;

    bool OpenDevice(const std::string& device, int baud) final;
    bool Close() final;
    [[nodiscard]] bool IsOpened() const final { return m_open; }
    // While a writer has the port, the writer is the one to notice that the device went.
    bool CheckPresent() final;
    [[nodiscard]] std::string devicePath() const final { return m_info.device(); }
    [[nodiscard]] std::string lastError() const final { return m_info.lastError(); }
    [[nodiscard]] bool reopensOnWrite() const final { return m_reopenPending; }
    // 0 for no bytes, as for a closed port. A kind that reconnects (reconnects()) opens a port
    // it lost again first, once a write, within its own opening bound.
    int SendData(const std::uint8_t* bytes, int count) final;

protected:
    using Wait = WakeableWait::Result;

    // Each kind's destructor closes the port itself: by the time this one runs, the kind's
    // own part of closing is gone.
    ~DescriptorPort() override = default;

    // With the mutex held and the port closed: sets m_fd, m_info and m_open on success.
    virtual bool openLocked(const std::string& device, int baud) = 0;
    // With the mutex held and the port open: Ready once the bytes have gone, Gone when the
    // device has, Woken when Close() cut a wait short, TimedOut when the line gave up.
    virtual Wait writeLocked(const std::uint8_t* bytes, int count) = 0;
    // With the mutex held and the port open, without waiting: whether the device is still there.
    virtual bool presentLocked() = 0;
    // With the mutex held, just before the descriptor is closed.
    virtual void releaseLocked() { }
    // Whether a port of this kind that lost its device opens it again on the next write.
    [[nodiscard]] virtual bool reconnects() const { return false; }
    void closeLocked();

    std::mutex m_mutex; // held through writes, reads, open and close
    int m_fd = -1;
    WakeableWait m_wake; // Close() cuts a writer's wait short
    std::atomic<bool> m_open = false;
    PortInfo m_info;

private:
    struct Reopen {
        std::string device;
        int baud = 0;
    };
    // With the mutex held: the device went; the port closes, to be opened again if its kind
    // reconnects.
    void loseLocked();
    bool reopenLocked();

    // After a reconnect failed, the writes of this long give up at once: the rest of a plan
    // does not wait for the opening bound command after command.
    static constexpr std::chrono::milliseconds kReopenHoldOff{1000};

    int m_baud = 0; // of the last opening
    std::chrono::steady_clock::time_point m_nextReopen;
    std::optional<Reopen> m_reopen; // a lost port the next write opens again
    std::atomic<bool> m_reopenPending = false;
};

} // namespace tessara::link
