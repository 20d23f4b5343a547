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
#include <mutex>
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
    // 0 for no bytes, as for a closed port.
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
    void closeLocked();

    std::mutex m_mutex; // held through writes, reads, open and close
    int m_fd = -1;
    WakeableWait m_wake; // Close() cuts a writer's wait short
    std::atomic<bool> m_open = false;
    PortInfo m_info;
};

} // namespace tessara::link
