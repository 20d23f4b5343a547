#pragma once

// One serial device, written a frame at a time with bounded waits. The boxes never answer and
// have no flow control, so every wait here has an upper bound: a stalled or vanished line
// costs a caller at most about a second per frame, never a hang.
//
// Thread use: the plan runner writes from its worker thread while the window opens, closes
// and looks at the port, as for every port on a descriptor; reads take the port's mutex too.

#include "core/link/descriptorport.h"

#include <string>

namespace tessara::link {

class PortTable;

class TSerialPort : public DescriptorPort {
public:
    explicit TSerialPort(const PortTable& table);
    ~TSerialPort() override;

    // Opens COM n (through the port table) at the given baud rate: exclusive, 8 data bits,
    // no parity, one stop bit, no flow control, raw. OpenDevice() as for every port. False
    // when the device is missing, held by anyone else, not a serial line (a regular file, a
    // FIFO, the pseudo-terminal multiplexer) or refuses the baud rate (0 is always refused);
    // lastError() then says which.
    bool Open(int comNumber, int baud);

    // CheckPresent() and SendData() close the port when its device has gone away (adapter
    // pulled, other end hung up). SendData() waits until the bytes have left the port; each
    // wait for the line gives up after kWriteWaitMs, the drain after that plus the bytes' wire
    // time.

    // Waits up to 2000 ms for received bytes; returns how many are waiting.
    int ReadDataWaiting();
    // Reads up to capacity waiting bytes and discards whatever else was waiting.
    int ReadData(std::uint8_t* buffer, int capacity);

    static constexpr int kWriteWaitMs = 1000;
    static constexpr int kReadWaitMs = 2000;

private:
    bool openLocked(const std::string& path, int baud) override;
    Wait writeLocked(const std::uint8_t* bytes, int count) override;
    bool presentLocked() override;
    void releaseLocked() override;
    bool configure(int fd, int baud);
    Wait waitWritable(int fd);
    Wait drain(int fd, int count);

    const PortTable& m_table;
    int m_baud = 0;
};

} // namespace tessara::link
