#pragma once

// A port that is not a device: what is written to it goes to a receiver in the program (the
// virtual wall) instead of a tty. A write takes as long as the bytes would take on a line at
// the baud rate it was opened with, so plans keep their timing.

#include "core/link/frames.h"
#include "core/link/port.h"
#include "core/link/portinfo.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace tessara::link {

class VirtualPort : public Port {
public:
    // Called on the writing thread with every write, in order.
    using Receiver = std::function<void(const Bytes&)>;

    // Without a receiver there is no virtual wall to send to, and the port does not open.
    explicit VirtualPort(Receiver receiver);

    // False for a baud rate of 0 or less, as a serial line refuses it.
    bool Open(int baud);
    // The virtual wall's name (kVirtualDevice) is the only device here.
    bool OpenDevice(const std::string& device, int baud) override;
    bool Close() override;
    [[nodiscard]] bool IsOpened() const override { return m_open; }
    // Always there while open.
    bool CheckPresent() override { return m_open; }
    [[nodiscard]] std::string devicePath() const override { return m_info.device(); }
    [[nodiscard]] std::string lastError() const override { return m_info.lastError(); }
    int SendData(const std::uint8_t* bytes, int count) override;

private:
    Receiver m_receiver;
    std::mutex m_writeMutex; // writes reach the receiver one at a time
    std::atomic<bool> m_open = false;
    std::atomic<int> m_baud = 0;
    PortInfo m_info;
};

} // namespace tessara::link
