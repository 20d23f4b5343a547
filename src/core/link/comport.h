#pragma once

// A COM number as the settings name it: the serial device the port table maps it to, a serial
// line on a device server (socket://HOST:PORT, rfc2217://HOST:PORT), or the virtual port when
// the table maps it to the virtual wall. The windows open and close it as one port; the plan
// runner writes to whichever kind the last opening chose.

#include "core/link/networkport.h"
#include "core/link/serialport.h"
#include "core/link/virtualport.h"

#include <atomic>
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
    bool OpenDevice(const std::string& device, int baud) override;
    bool Close() override { return current().Close(); }
    [[nodiscard]] bool IsOpened() const override { return current().IsOpened(); }
    [[nodiscard]] bool isVirtual() const { return m_virtual.IsOpened(); }
    // The virtual port is always present; a network port is while its connection lasts.
    bool CheckPresent() override { return current().CheckPresent(); }
    // The device path, the network address, or the virtual wall's name.
    [[nodiscard]] std::string devicePath() const override { return current().devicePath(); }
    // Why the last opening failed, told by the kind it tried.
    [[nodiscard]] std::string lastError() const override { return current().lastError(); }
    [[nodiscard]] bool reopensOnWrite() const override { return current().reopensOnWrite(); }
    int SendData(const std::uint8_t* bytes, int count) override { return current().SendData(bytes, count); }

private:
    [[nodiscard]] Port& current() const { return *m_current.load(); }
    [[nodiscard]] Port& kindFor(const std::string& device);

    const PortTable& m_table;
    TSerialPort m_serial;
    NetworkPort m_network;
    VirtualPort m_virtual;
    // Only the kind the last opening tried can be open. Atomic: the runner writes from its own
    // thread while the window opens another kind.
    std::atomic<Port*> m_current;
};

} // namespace tessara::link
