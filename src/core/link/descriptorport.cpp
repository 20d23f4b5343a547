/*
 * Moves a descriptor port between open, lost and closed under m_mutex, leaving the opening,
 * writing and presence test themselves to the derived kind. A write or presence check that finds
 * the device gone closes the port and, for a kind that reconnects, keeps its device and baud rate
 * so that a later write can open it again. A deliberate close or a new opening drops that kept
 * target.
 */
#include "core/link/descriptorport.h"

#include "core/link/logging.h"

#include <unistd.h>

namespace tessara::link {

bool DescriptorPort::OpenDevice(const std::string& device, int baud)
{
    if (IsOpened())
        return true;
    std::lock_guard lock(m_mutex);
    // Checked again under the mutex, since another thread may have opened the port after the first
    // look.
    if (m_fd >= 0)
        return true;
    m_reopen.reset();
    m_reopenPending = false;
    if (!openLocked(device, baud))
        return false;
    m_baud = baud;
    return true;
}

bool DescriptorPort::Close()
{
    m_wake.wake();
    std::lock_guard lock(m_mutex);
    closeLocked();
    m_reopen.reset(); // closed on purpose: it stays closed
    m_reopenPending = false;
    return true;
}

void DescriptorPort::loseLocked()
{
    if (reconnects() && m_fd >= 0) {
        // Copied before closeLocked(), which clears the device in m_info.
        m_reopen = Reopen{m_info.device(), m_baud};
        m_reopenPending = true;
        qCWarning(lcLink).noquote() << "lost" << QString::fromStdString(m_reopen->device)
                                    << "- the next command opens it again";
    }
    closeLocked();
}

bool DescriptorPort::reopenLocked()
{
    if (!m_reopen || std::chrono::steady_clock::now() < m_nextReopen)
        return false;
    const QString device = QString::fromStdString(m_reopen->device);
    qCInfo(lcLink).noquote() << "reconnecting to" << device;
    if (!openLocked(m_reopen->device, m_reopen->baud)) {
        qCWarning(lcLink).noquote() << "cannot reconnect to" << device << "-" << QString::fromStdString(lastError());
        // Counted from the end of the failed attempt: one that fails at 5.0 s makes writes return
        // 0 at once until 6.0 s. m_reopen stays set, so the first write after that tries again.
        m_nextReopen = std::chrono::steady_clock::now() + kReopenHoldOff;
        return false;
    }
    qCInfo(lcLink).noquote() << "reconnected to" << device;
    m_reopen.reset();
    m_reopenPending = false;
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
    // A writer can hold the mutex for its whole wait, so a busy port reports its last known state
    // instead of blocking the caller.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return IsOpened();
    if (m_fd < 0)
        return false;
    if (!presentLocked()) {
        loseLocked();
        return false;
    }
    return true;
}

int DescriptorPort::SendData(const std::uint8_t* bytes, int count)
{
    std::lock_guard lock(m_mutex);
    // The count is tested first, so an empty write never starts a reconnect.
    if (count <= 0 || (m_fd < 0 && !reopenLocked()))
        return 0;
    switch (writeLocked(bytes, count)) {
    case Wait::Ready:
        return count;
    case Wait::TimedOut:
        return kStalled;
    case Wait::Gone:
        loseLocked();
        return 0;
    case Wait::Woken:
        break;
    }
    return 0; // Close() is waiting for the mutex
}

} // namespace tessara::link
