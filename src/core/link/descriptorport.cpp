#include "core/link/descriptorport.h"

#include <unistd.h>

namespace tessara::link {

bool DescriptorPort::OpenDevice(const std::string& device, int baud)
{
    if (IsOpened())
        return true;
    std::lock_guard lock(m_mutex);
    return m_fd >= 0 || openLocked(device, baud);
}

bool DescriptorPort::Close()
{
    m_wake.wake();
    std::lock_guard lock(m_mutex);
    closeLocked();
    return true;
}

void DescriptorPort::closeLocked()
{
    if (m_fd >= 0) {
        releaseLocked();
        ::close(m_fd);
    }
    m_fd = -1;
    m_open = false;
    m_info.clearDevice();
    m_wake.clear();
}

bool DescriptorPort::CheckPresent()
{
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return IsOpened();
    if (m_fd < 0)
        return false;
    if (!presentLocked()) {
        closeLocked();
        return false;
    }
    return true;
}

int DescriptorPort::SendData(const std::uint8_t* bytes, int count)
{
    std::lock_guard lock(m_mutex);
    if (m_fd < 0 || count <= 0)
        return 0;
    switch (writeLocked(bytes, count)) {
    case Wait::Ready:
        return count;
    case Wait::TimedOut:
        return kStalled;
    case Wait::Gone:
        closeLocked();
        return 0;
    case Wait::Woken:
        break;
    }
    return 0; // Close() is waiting for the mutex
}

} // namespace tessara::link
