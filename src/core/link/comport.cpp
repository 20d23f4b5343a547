#include "core/link/comport.h"

#include "core/link/porttable.h"

namespace tessara::link {

ComPort::ComPort(const PortTable& table, VirtualPort::Receiver receiver)
    : m_table(table)
    , m_serial(table)
    , m_hasReceiver(static_cast<bool>(receiver))
    , m_virtual(std::move(receiver))
{
}

bool ComPort::Open(int comNumber, int baud)
{
    if (IsOpened())
        return true;
    const std::string device = m_table.deviceFor(comNumber);
    if (device.empty() || (!isNetworkDevice(device) && device != kVirtualDevice)) {
        m_tried = Tried::Serial;
        return m_serial.Open(comNumber, baud);
    }
    return OpenDevice(device, baud);
}

bool ComPort::OpenDevice(const std::string& device, int baud)
{
    if (IsOpened())
        return true;
    if (isNetworkDevice(device)) {
        m_tried = Tried::Network;
        return m_network.Open(device, baud);
    }
    if (device != kVirtualDevice) {
        m_tried = Tried::Serial;
        return m_serial.OpenDevice(device, baud);
    }
    m_tried = Tried::Own;
    m_ownError.clear();
    if (!m_hasReceiver) {
        m_ownError = "the virtual wall is there only while the program's window runs";
        return false;
    }
    if (!m_virtual.Open(baud)) {
        m_ownError = "baud rate " + std::to_string(baud) + " refused";
        return false;
    }
    return true;
}

bool ComPort::Close()
{
    m_virtual.Close();
    m_network.Close();
    return m_serial.Close();
}

bool ComPort::IsOpened() const
{
    return m_virtual.IsOpened() || m_network.IsOpened() || m_serial.IsOpened();
}

bool ComPort::CheckPresent()
{
    if (m_virtual.IsOpened())
        return true;
    return m_network.IsOpened() ? m_network.CheckPresent() : m_serial.CheckPresent();
}

std::string ComPort::devicePath() const
{
    if (m_virtual.IsOpened())
        return std::string(kVirtualDevice);
    return m_network.IsOpened() ? m_network.devicePath() : m_serial.devicePath();
}

std::string ComPort::lastError() const
{
    switch (m_tried) {
    case Tried::Network:
        return m_network.lastError();
    case Tried::Own:
        return m_ownError;
    case Tried::Serial:
        break;
    }
    return m_serial.lastError();
}

Port& ComPort::current()
{
    if (m_virtual.IsOpened())
        return m_virtual;
    if (m_network.IsOpened())
        return m_network;
    return m_serial;
}

int ComPort::SendData(const std::uint8_t* bytes, int count)
{
    return current().SendData(bytes, count);
}

} // namespace tessara::link
