/*
 * Hands each written block to a callback, then sleeps until a serial line would have finished
 * sending it. SendData passes bytes on only between a successful Open and Close, and the port can
 * be opened again afterwards.
 */
#include "core/link/virtualport.h"

#include "core/link/porttable.h"

#include <chrono>
#include <thread>

namespace tessara::link {

namespace {
constexpr int kBitsPerByte = 10; // start, eight data bits, stop
} // namespace

VirtualPort::VirtualPort(Receiver receiver)
    : m_receiver(std::move(receiver))
{
}

bool VirtualPort::Open(int baud)
{
    if (m_open)
        return true;
    if (!m_receiver) {
        m_info.set({}, "the virtual wall is there only while the program's window runs");
        return false;
    }
    if (baud <= 0) {
        m_info.set({}, "baud rate " + std::to_string(baud) + " refused");
        return false;
    }
    // Stored before m_open, so a writer that sees the port open never divides by a zero rate.
    m_baud = baud;
    m_info.set(std::string(kVirtualDevice), {});
    m_open = true;
    return true;
}

bool VirtualPort::OpenDevice(const std::string& device, int baud)
{
    if (m_open || device == kVirtualDevice)
        return Open(baud);
    m_info.set({}, "not the virtual wall: \"" + device + "\"");
    return false;
}

bool VirtualPort::Close()
{
    m_open = false;
    m_info.clearDevice();
    return true;
}

int VirtualPort::SendData(const std::uint8_t* bytes, int count)
{
    if (!m_open || count <= 0)
        return 0;
    // Widened to 64 bits before multiplying. 12 bytes at 9600 baud make 120 bits, or 12,500
    // microseconds.
    const auto wireTime = std::chrono::microseconds(std::int64_t(count) * kBitsPerByte * 1'000'000 / m_baud);
    // Fixed before the receiver runs, so the receiver's own time counts towards the wire time.
    const auto end = std::chrono::steady_clock::now() + wireTime;
    {
        std::lock_guard lock(m_writeMutex);
        m_receiver(Bytes(bytes, bytes + count));
    }
    std::this_thread::sleep_until(end);
    return count;
}

} // namespace tessara::link
