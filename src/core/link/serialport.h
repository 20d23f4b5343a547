#pragma once

// One serial device, written a frame at a time with bounded waits. The boxes never answer and
// have no flow control, so every wait here has an upper bound: a stalled or vanished line
// costs a caller at most about a second per frame, never a hang.
//
// Thread use: the plan runner writes from its worker thread while the window opens, closes
// and looks at the port. Writes, reads, opening and closing take the port's mutex; whether
// the port is open, its device and the last open error are read without waiting for a writer,
// and Close() first wakes a writer that waits on a stalled or draining line so that closing
// stays quick.

#include "core/link/port.h"
#include "core/link/portinfo.h"
#include "core/link/wakeablewait.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace tessara::link {

class PortTable;

class TSerialPort : public Port {
public:
    explicit TSerialPort(const PortTable& table);
    ~TSerialPort() override;
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens COM n (through the port table) at the given baud rate: exclusive, 8 data bits,
    // no parity, one stop bit, no flow control, raw. An open port stays as it is, whatever
    // number is passed: callers that switch ports Close() first. False when the device is
    // missing, held by anyone else, not a serial line (a regular file, a FIFO, the
    // pseudo-terminal multiplexer) or refuses the baud rate (0 is always refused); lastError()
    // then says which.
    bool Open(int comNumber, int baud);
    bool OpenDevice(const std::string& path, int baud);
    // Always true; a closed port is left alone.
    bool Close();
    [[nodiscard]] bool IsOpened() const override;
    // Closes the port when its device has gone away (adapter pulled, other end hung up);
    // false then. Costs one poll and never waits: while a writer has the port, the writer is
    // the one to notice.
    bool CheckPresent();
    // The device that is open, or empty.
    [[nodiscard]] std::string devicePath() const;
    // Why the last Open() or OpenDevice() failed, in a few words; empty after a success.
    [[nodiscard]] std::string lastError() const;

    // Writes the bytes and waits until they have left the port. Returns count when they all
    // did; 0 when the port is closed, or closes meanwhile (Close() from another thread, or
    // the device vanished, which IsOpened() then reports); kStalled when a wait for the line
    // gave up (each gives up after 1000 ms, the drain after that plus the bytes' wire time).
    int SendData(const std::uint8_t* bytes, int count) override;
    // Waits up to 2000 ms for received bytes; returns how many are waiting.
    int ReadDataWaiting();
    // Reads up to capacity waiting bytes and discards whatever else was waiting.
    int ReadData(std::uint8_t* buffer, int capacity);

    static constexpr int kWriteWaitMs = 1000;
    static constexpr int kReadWaitMs = 2000;

private:
    using Wait = WakeableWait::Result;

    bool openLocked(const std::string& path, int baud);
    void closeLocked();
    bool configure(int fd, int baud);
    Wait waitWritable(int fd);
    Wait drain(int fd, int count);

    const PortTable& m_table;
    mutable std::mutex m_mutex; // held through writes, reads, open and close
    int m_fd = -1;
    WakeableWait m_wake; // Close() cuts a writer's wait short
    int m_baud = 0;
    std::atomic<bool> m_open = false;
    PortInfo m_info;
};

} // namespace tessara::link
