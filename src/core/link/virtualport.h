#pragma once

// A port that is not a device: what is written to it goes to a receiver in the program (the
// virtual wall) instead of a tty. A write takes as long as the bytes would take on a line at
// the baud rate it was opened with, so plans keep their timing.

#include "core/link/frames.h"
#include "core/link/port.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace tessara::link {

class VirtualPort : public Port {
public:
    // Called on the writing thread with every write, in order.
    using Receiver = std::function<void(const Bytes&)>;

    explicit VirtualPort(Receiver receiver);

    // False for a baud rate of 0 or less, as a serial line refuses it.
    bool Open(int baud);
    void Close();
    [[nodiscard]] bool IsOpened() const override { return m_open; }
    int SendData(const std::uint8_t* bytes, int count) override;

private:
    Receiver m_receiver;
    std::mutex m_writeMutex; // writes reach the receiver one at a time
    std::atomic<bool> m_open = false;
    std::atomic<int> m_baud = 0;
};

} // namespace tessara::link
