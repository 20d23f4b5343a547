#pragma once

// One serial device, written a frame at a time with bounded waits. The boxes never answer and
// have no flow control, so every wait here has an upper bound: a stalled or vanished line
// costs a caller at most about a second per frame, never a hang.
//
// Thread use: the plan runner writes from its worker thread while the window opens and closes
// the port; every operation takes the port's mutex, and Close() first wakes a writer that is
// waiting on a stalled line so that closing stays quick.

#include <cstdint>
#include <mutex>
#include <string>

namespace tessara::link {

class PortTable;

class TSerialPort {
public:
    explicit TSerialPort(const PortTable& table);
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens COM n (through the port table) at the given baud rate: exclusive, 8 data bits,
    // no parity, one stop bit, no flow control, raw. An open port stays as it is, whatever
    // number is passed: callers that switch ports Close() first. False when the device is
    // missing, held by anyone else, or refuses the baud rate (0 is always refused).
    bool Open(int comNumber, int baud);
    bool OpenDevice(const std::string& path, int baud);
    // Always true; a closed port is left alone.
    bool Close();
    [[nodiscard]] bool IsOpened() const;
    // Closes the port when its device has gone away (adapter pulled, other end hung up);
    // false then. Costs one poll and never waits.
    bool CheckPresent();
    // The device that is open, or empty.
    [[nodiscard]] std::string devicePath() const;

    // Writes the bytes and waits until they have left the port. Returns 0 when the port is
    // closed, else count, also when the line stalled (each wait for the line gives up after
    // 1000 ms, and the rest of that frame is abandoned rather than sent torn). A device that
    // vanished closes the port, which IsOpened() then reports.
    int SendData(const std::uint8_t* bytes, int count);
    // Waits up to 2000 ms for received bytes; returns how many are waiting.
    int ReadDataWaiting();
    // Reads up to capacity waiting bytes and discards whatever else was waiting.
    int ReadData(std::uint8_t* buffer, int capacity);

    static constexpr int kWriteWaitMs = 1000;
    static constexpr int kReadWaitMs = 2000;

private:
    bool openLocked(const std::string& path, int baud);
    void closeLocked();
    bool configure(int fd, int baud);
    bool waitWritable(int fd);
    void drain(int fd, int count);
    void wakeWriter();
    void clearWake();

    const PortTable& m_table;
    mutable std::mutex m_mutex;
    int m_fd = -1;
    int m_wakeFd = -1;
    int m_baud = 0;
    std::string m_path;
};

} // namespace tessara::link
