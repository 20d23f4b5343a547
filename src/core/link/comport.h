#pragma once

// A COM number as the settings name it: the serial device the port table maps it to, or the
// virtual port when the table maps it to the virtual wall. The windows open and close it as
// one port; the plan runner writes to whichever is open.

#include "core/link/serialport.h"
#include "core/link/virtualport.h"

#include <string>

namespace tessara::link {

class PortTable;

class ComPort : public Port {
public:
    ComPort(const PortTable& table, VirtualPort::Receiver receiver);

    // As TSerialPort::Open; a COM number mapped to the virtual wall opens the virtual port.
    bool Open(int comNumber, int baud);
    bool Close();
    [[nodiscard]] bool IsOpened() const override;
    [[nodiscard]] bool isVirtual() const { return m_virtual.IsOpened(); }
    // The virtual port is always present.
    bool CheckPresent();
    [[nodiscard]] std::string devicePath() const;
    [[nodiscard]] std::string lastError() const;
    int SendData(const std::uint8_t* bytes, int count) override;

    // The serial side, for what only a device has.
    [[nodiscard]] TSerialPort& serial() { return m_serial; }

private:
    const PortTable& m_table;
    TSerialPort m_serial;
    VirtualPort m_virtual;
};

} // namespace tessara::link
