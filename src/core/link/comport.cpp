#include "core/link/comport.h"

#include "core/link/porttable.h"

namespace tessara::link {

ComPort::ComPort(const PortTable& table, VirtualPort::Receiver receiver)
    : m_table(table)
    , m_serial(table)
    , m_virtual(std::move(receiver))
{
}

bool ComPort::Open(int comNumber, int baud)
{
    if (IsOpened())
        return true;
    if (m_table.deviceFor(comNumber) == kVirtualDevice)
        return m_virtual.Open(baud);
    return m_serial.Open(comNumber, baud);
}

bool ComPort::Close()
{
    m_virtual.Close();
    return m_serial.Close();
}

bool ComPort::IsOpened() const
{
    return m_virtual.IsOpened() || m_serial.IsOpened();
}

bool ComPort::CheckPresent()
{
    return m_virtual.IsOpened() || m_serial.CheckPresent();
}

std::string ComPort::devicePath() const
{
    return m_virtual.IsOpened() ? std::string(kVirtualDevice) : m_serial.devicePath();
}

std::string ComPort::lastError() const
{
    return m_serial.lastError();
}

int ComPort::SendData(const std::uint8_t* bytes, int count)
{
    return m_virtual.IsOpened() ? m_virtual.SendData(bytes, count) : m_serial.SendData(bytes, count);
}

} // namespace tessara::link
