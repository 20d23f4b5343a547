#include "core/link/telnetcomport.h"

namespace tessara::link {

using namespace telnet;

namespace {

// Replies worth reading are a few bytes; a longer subnegotiation is read to its end and
// dropped, so a misbehaving server cannot grow the buffer.
constexpr std::size_t kMaxSubnegotiation = 64;
constexpr std::uint8_t kParityNone = 1;
constexpr std::uint8_t kOneStopBit = 1;
constexpr std::uint8_t kEightDataBits = 8;

void put(Bytes& out, std::uint8_t verb, std::uint8_t option)
{
    out.insert(out.end(), {kIac, verb, option});
}

// IAC SB COM-PORT-OPTION code value IAC SE, with 0xFF in the value doubled.
void putComPortCommand(Bytes& out, std::uint8_t code, const Bytes& value)
{
    out.insert(out.end(), {kIac, kSb, kComPortOption, code});
    for (const std::uint8_t byte : value) {
        out.push_back(byte);
        if (byte == kIac)
            out.push_back(kIac);
    }
    out.insert(out.end(), {kIac, kSe});
}

} // namespace

Bytes TelnetComPort::opening()
{
    Bytes out;
    m_ours[kBinary] = Option::WantYes;
    put(out, kWill, kBinary);
    m_theirs[kBinary] = Option::WantYes;
    put(out, kDo, kBinary);
    m_ours[kComPortOption] = Option::WantYes;
    put(out, kWill, kComPortOption);
    return out;
}

Bytes TelnetComPort::lineSettings(std::uint32_t baud)
{
    Bytes out;
    putComPortCommand(out, kSetBaudRate,
        {std::uint8_t(baud >> 24), std::uint8_t(baud >> 16), std::uint8_t(baud >> 8), std::uint8_t(baud)});
    putComPortCommand(out, kSetDataSize, {kEightDataBits});
    putComPortCommand(out, kSetParity, {kParityNone});
    putComPortCommand(out, kSetStopSize, {kOneStopBit});
    return out;
}

Bytes TelnetComPort::escape(const std::uint8_t* bytes, int count)
{
    Bytes out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == kIac)
            out.push_back(kIac);
    }
    return out;
}

bool TelnetComPort::comPortAgreed() const
{
    return m_ours[kComPortOption] == Option::Yes;
}

bool TelnetComPort::weSupport(std::uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

bool TelnetComPort::theySupport(std::uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead;
}

Bytes TelnetComPort::receive(const std::uint8_t* bytes, int count)
{
    Bytes answers;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        switch (m_read) {
        case Read::Data:
            if (byte == kIac)
                m_read = Read::Iac;
            break;
        case Read::Iac:
            if (byte >= kWill && byte <= kDont) {
                m_verb = byte;
                m_read = Read::Verb;
            } else if (byte == kSb) {
                m_sub.clear();
                m_subTooLong = false;
                m_read = Read::Sub;
            } else {
                m_read = Read::Data; // a doubled 0xFF of the data, or a command without an option
            }
            break;
        case Read::Verb:
            command(m_verb, byte, answers);
            m_read = Read::Data;
            break;
        case Read::Sub:
            if (byte == kIac)
                m_read = Read::SubIac;
            else if (m_sub.size() < kMaxSubnegotiation)
                m_sub.push_back(byte);
            else
                m_subTooLong = true;
            break;
        case Read::SubIac:
            if (byte == kSe) {
                if (!m_subTooLong)
                    subnegotiation();
                m_read = Read::Data;
            } else {
                if (m_sub.size() < kMaxSubnegotiation)
                    m_sub.push_back(byte); // IAC IAC: a 0xFF of the value
                m_read = Read::Sub;
            }
            break;
        }
    }
    return answers;
}

void TelnetComPort::command(std::uint8_t verb, std::uint8_t option, Bytes& answers)
{
    const bool aboutOurs = verb == kDo || verb == kDont;
    const bool enable = verb == kDo || verb == kWill;
    Option& state = aboutOurs ? m_ours[option] : m_theirs[option];
    const bool supported = aboutOurs ? weSupport(option) : theySupport(option);
    const std::uint8_t yes = aboutOurs ? kWill : kDo;
    const std::uint8_t no = aboutOurs ? kWont : kDont;
    if (enable) {
        if (state == Option::WantYes)
            state = Option::Yes; // the answer to our request
        else if (state == Option::No && supported) {
            state = Option::Yes;
            put(answers, yes, option);
        } else if (state == Option::No) {
            put(answers, no, option);
        }
        return;
    }
    if (aboutOurs && option == kComPortOption && state != Option::Yes)
        m_comPortRefused = true;
    if (state == Option::Yes)
        put(answers, no, option); // the server turns off what was on: agree
    state = Option::No;
}

void TelnetComPort::subnegotiation()
{
    if (m_sub.size() < 2 || m_sub[0] != kComPortOption)
        return;
    const std::uint8_t code = m_sub[1];
    if (code == kSetBaudRate + kServerReply && m_sub.size() == 6)
        m_baudRate = std::uint32_t(m_sub[2]) << 24 | std::uint32_t(m_sub[3]) << 16 | std::uint32_t(m_sub[4]) << 8
            | std::uint32_t(m_sub[5]);
    // Line and modem state notices, and the other settings' confirmations, change nothing
    // here: the boxes have no flow control and the port only sends.
}

} // namespace tessara::link
