#pragma once

// What the plan runner writes to: a serial device, or a port that is not one.

#include <cstdint>

namespace tessara::link {

class Port {
public:
    virtual ~Port() = default;

    // What SendData() returns when a wait for the line ran out: the rest of that frame is
    // abandoned rather than sent torn, and nothing of it counts as sent.
    static constexpr int kStalled = -1;

    // Writes the bytes and returns once they have left: count when they all did, 0 when the
    // port is closed (or closes meanwhile), kStalled when the line gave up.
    virtual int SendData(const std::uint8_t* bytes, int count) = 0;
    [[nodiscard]] virtual bool IsOpened() const = 0;
};

} // namespace tessara::link
