/*
 * Opens a COM number or a device name as one of three port kinds and points m_current at the kind
 * chosen, so that the calls forwarded through current() reach it.
 */
#include "core/link/comport.h"

#include "core/link/porttable.h"

namespace tessara::link {

ComPort::ComPort(const PortTable& table, VirtualPort::Receiver receiver)
    : m_table(table)
    , m_serial(table)
    , m_virtual(std::move(receiver))
    , m_current(&m_serial)
{
}

bool ComPort::Open(int comNumber, int baud)
{
    // An open port stays as it is, whatever number or baud is asked for; close it first to change
    // them.
    if (IsOpened())
        return true;
    const std::string device = m_table.deviceFor(comNumber);
    if (!device.empty())
        return OpenDevice(device, baud);
    m_current = &m_serial;
    return m_serial.Open(comNumber, baud); // tells that no device has the number
}

bool ComPort::OpenDevice(const std::string& device, int baud)
{
    if (IsOpened())
        return true;
    Port& kind = kindFor(device);
    // Set before opening, so that after a failure lastError and devicePath come from the kind just
    // tried.
    m_current = &kind;
    return kind.OpenDevice(device, baud);
}

Port& ComPort::kindFor(const std::string& device)
{
    if (isNetworkDevice(device))
        return m_network;
    if (device == kVirtualDevice)
        return m_virtual;
    // Any name that is neither a network address nor the virtual wall's is taken as a serial
    // device path.
    return m_serial;
}

} // namespace tessara::link
