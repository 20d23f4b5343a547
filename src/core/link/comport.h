#pragma once

// A COM number as the settings name it: the serial device the port table maps it to, a serial
// line on a device server (socket://HOST:PORT, rfc2217://HOST:PORT), or the virtual port when
// the table maps it to the virtual wall. The windows open and close it as one port; the plan
// runner writes to whichever is open.

#include "core/link/networkport.h"
#include "core/link/serialport.h"
#include "core/link/virtualport.h"

#include <string>

namespace tessara::link {

class PortTable;

class ComPort : public Port {
public:
    // Without a receiver there is no virtual wall to send to, and a port mapped to it does
    // not open.
    ComPort(const PortTable& table, VirtualPort::Receiver receiver);

    // As TSerialPort::Open, for whichever kind of port the table maps the number to.
    bool Open(int comNumber, int baud);
    // A device path, a network address or the virtual wall's name, without the table.
    bool OpenDevice(const std::string& device, int baud);
    bool Close();
    [[nodiscard]] bool IsOpened() const override;
    [[nodiscard]] bool isVirtual() const { return m_virtual.IsOpened(); }
    // The virtual port is always present; a network port is while its connection lasts.
    bool CheckPresent();
    // The device path, the network address, or the virtual wall's name.
    [[nodiscard]] std::string devicePath() const;
    [[nodiscard]] std::string lastError() const;
    int SendData(const std::uint8_t* bytes, int count) override;

    // The serial side, for what only a device has.
    [[nodiscard]] TSerialPort& serial() { return m_serial; }

private:
    [[nodiscard]] Port& current();

    const PortTable& m_table;
    TSerialPort m_serial;
    NetworkPort m_network;
    bool m_hasReceiver; // before m_virtual, which takes the receiver
    VirtualPort m_virtual;
    // Which kind the last open tried, so its reason is the one told; Own for the virtual wall.
    enum class Tried { Serial, Network, Own } m_tried = Tried::Serial;
    std::string m_ownError;
};

} // namespace tessara::link
