#pragma once

// The switch command of every model: matrix type number, switcher address, input and output
// in, the bytes the switcher expects out. Pure functions: no ports, no settings.

#include "core/link/frames.h"
#include "core/matrix/catalogue.h"

#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

namespace tessara::matrix {

// Why nothing is sent.
enum class Refusal : std::uint8_t {
    None,
    PortClosed,         // the port the guard tests, or the port the command would take, is closed
    NoCommand,          // the type number has no switch command
    AddressOutOfRange,  // the model takes addresses 0 to 99 only
    NoCommandForValues, // the model has no command for this input, output or address
    NoOutput,           // the panel has no entry in the output table
    NoMultiCommand,     // the model has no command for several outputs at once
    NoAddressCommand,   // the AV model has no address command
};

// The value of each family's address box, indexed by Family.
using Addresses = std::array<int, kFamilyCount>;

// The value of an address box's text: a decimal integer, surrounding blanks allowed; any
// other text, as an empty box, counts as 0.
int addressValue(const QString& boxText);

struct BuiltCommand {
    link::Bytes bytes; // empty: nothing is sent
    Refusal refusal = Refusal::None;
};

// The model's command routing `input` to `output`. Outputs are 0 (none) and above.
BuiltCommand switchCommand(int typeNumber, const Addresses& addresses, std::uint16_t input, int output);

// Reading a command back: the values a search has settled so far, in the order it settles them.
struct ReadValues {
    int address = 0; // in every address box
    int input = 0;
    int output = 0;
};
enum class Settled : std::uint8_t { Nothing, Address, AddressAndInput, All };

// Whether the model's command can be `bytes` for values with the settled ones given (the rest
// may be anything), judged on the command's literals, length, checksum and the fields of the
// settled values. With all settled, exactly whether switchCommand(typeNumber, {a, a, a},
// input, output) builds `bytes`. Allocates nothing.
bool commandMayBe(int typeNumber, const ReadValues& values, Settled settled, std::span<const std::uint8_t> bytes);
// The bytes the model's commands can start with; none when it has no command.
std::bitset<256> commandFirstBytes(int typeNumber);

// Whether the model routes one input to a list of outputs in one command (its catalogue row
// says so).
bool hasMultiOutputCommand(int typeNumber);
inline constexpr int kMultiCommandLimit = 300;
// dv(input) "V" dv(output) "," ... with the last character made ".", split into as few
// commands of at most kMultiCommandLimit characters as the list needs, in list order. An
// empty list is one command ("123." for input 123). Nothing when an output is negative.
std::vector<link::Bytes> multiOutputCommands(std::uint16_t input, std::span<const int> outputs);

// The address command of the AV row's "OK" button, for the AV model at `position`.
BuiltCommand avAddressCommand(int position, int avAddress);

} // namespace tessara::matrix
