#include "core/link/virtualport.h"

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
    if (baud <= 0)
        return false;
    m_baud = baud;
    m_open = true;
    return true;
}

void VirtualPort::Close()
{
    m_open = false;
}

int VirtualPort::SendData(const std::uint8_t* bytes, int count)
{
    if (!m_open || count <= 0)
        return 0;
    const auto wireTime = std::chrono::microseconds(std::int64_t(count) * kBitsPerByte * 1'000'000 / m_baud);
    const auto end = std::chrono::steady_clock::now() + wireTime;
    {
        std::lock_guard lock(m_writeMutex);
        if (m_receiver)
            m_receiver(Bytes(bytes, bytes + count));
    }
    std::this_thread::sleep_until(end);
    return count;
}

} // namespace tessara::link
