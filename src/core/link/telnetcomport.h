#pragma once

// The client side of a serial port reached over Telnet with the COM-PORT-OPTION (RFC 2217):
// what to send to open the port and set its line, how the data goes on the connection, and
// what to make of the server's replies. No connection here: bytes in, bytes out.
//
// Data and replies travel on one connection, so every 0xFF of the data is doubled, and the
// server's commands (option requests and answers, subnegotiations) arrive mixed into what it
// sends back. Options are negotiated as RFC 1143 asks, so neither side loops: a request for
// what is already on gets no answer, a refusal of our own request gets none either.

#include "core/link/frames.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tessara::link {

namespace telnet {
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPortOption = 44;
// The COM-PORT-OPTION commands a client sends; the server answers each with the code + 100.
inline constexpr std::uint8_t kSignature = 0;
inline constexpr std::uint8_t kSetBaudRate = 1;
inline constexpr std::uint8_t kSetDataSize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopSize = 4;
inline constexpr std::uint8_t kServerReply = 100;
} // namespace telnet

class TelnetComPort {
public:
    // The opening requests: binary both ways (a CR in a frame stays a CR), and the
    // COM-PORT-OPTION from this side.
    Bytes opening();
    // The line the boxes need at this baud rate: 8 data bits, no parity, one stop bit.
    [[nodiscard]] static Bytes lineSettings(std::uint32_t baud);
    // The data as it goes on the connection: every 0xFF doubled.
    [[nodiscard]] static Bytes escape(const std::uint8_t* bytes, int count);

    // Takes what the server sent, in pieces of any size: its commands are acted on, its data
    // (the line's received bytes) is dropped, since the boxes never answer. Returns the
    // answers to send back, empty when there are none.
    Bytes receive(const std::uint8_t* bytes, int count);

    // The server agreed to the COM-PORT-OPTION, or refused it.
    [[nodiscard]] bool comPortAgreed() const;
    [[nodiscard]] bool comPortRefused() const { return m_comPortRefused; }
    // The baud rate the server last said its line runs at.
    [[nodiscard]] std::optional<std::uint32_t> baudRate() const { return m_baudRate; }

private:
    // One side of one option (RFC 1143 without the queue bit: a request is never revoked).
    enum class Option : std::uint8_t { No, Yes, WantYes };
    enum class Read : std::uint8_t { Data, Iac, Verb, Sub, SubIac };

    void command(std::uint8_t verb, std::uint8_t option, Bytes& answers);
    void subnegotiation();
    static bool weSupport(std::uint8_t option);
    static bool theySupport(std::uint8_t option);

    std::array<Option, 256> m_ours{};   // options this side does
    std::array<Option, 256> m_theirs{}; // options the server does
    Read m_read = Read::Data;
    std::uint8_t m_verb = 0;
    Bytes m_sub;
    bool m_subTooLong = false;
    bool m_comPortRefused = false;
    std::optional<std::uint32_t> m_baudRate;
};

} // namespace tessara::link
