#pragma once

// What the plan runner writes to and the windows open, close and look at: a serial device, a
// serial line on a device server, the virtual wall, or the COM number that picks one of them.
// Opening, closing and writing may come from different threads; each kind says how it copes.

#include <cstdint>
#include <string>

namespace tessara::link {

class Port {
public:
    virtual ~Port() = default;

    // What SendData() returns when a wait for the line ran out: the rest of that frame is
    // abandoned rather than sent torn, and nothing of it counts as sent.
    static constexpr int kStalled = -1;

    // Opens the device of that name at the baud rate. An open port stays as it is, whatever
    // name is passed: callers that switch ports Close() first. False with lastError() saying
    // why otherwise.
    virtual bool OpenDevice(const std::string& device, int baud) = 0;
    // Always true; a closed port is left alone.
    virtual bool Close() = 0;
    [[nodiscard]] virtual bool IsOpened() const = 0;
    // Closes the port when its device has gone away; false then. Never waits.
    virtual bool CheckPresent() = 0;
    // The device that is open, or empty.
    [[nodiscard]] virtual std::string devicePath() const = 0;
    // Why the last opening failed, in a few words; empty after a success.
    [[nodiscard]] virtual std::string lastError() const = 0;

    // Lost but opened again by the next write (a connection to a device server): commands
    // for it are still planned, and the write tells whether they went.
    [[nodiscard]] virtual bool reopensOnWrite() const { return false; }

    // Writes the bytes and returns once they have left: count when they all did, 0 when the
    // port is closed (or closes meanwhile), kStalled when the line gave up.
    virtual int SendData(const std::uint8_t* bytes, int count) = 0;
};

} // namespace tessara::link
