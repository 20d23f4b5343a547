#pragma once

// What a port tells the window about itself, the device it has open and why it last failed,
// behind a mutex of its own: the window may ask while a writer holds the port's mutex
// through a long wait.

#include <mutex>
#include <string>

namespace tessara::link {

class PortInfo {
public:
    [[nodiscard]] std::string device() const
    {
        std::lock_guard lock(m_mutex);
        return m_device;
    }
    [[nodiscard]] std::string lastError() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastError;
    }
    void set(std::string device, std::string error)
    {
        std::lock_guard lock(m_mutex);
        m_device = std::move(device);
        m_lastError = std::move(error);
    }
    void setError(std::string error)
    {
        std::lock_guard lock(m_mutex);
        m_lastError = std::move(error);
    }
    // Closed: the last error stays to be read.
    void clearDevice()
    {
        std::lock_guard lock(m_mutex);
        m_device.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::string m_device;
    std::string m_lastError;
};

} // namespace tessara::link
