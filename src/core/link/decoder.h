#pragma once

// Reads back what the program sends: a byte stream of the bus turned into its frames, each
// with its code's name and what its region and data bytes mean to the boxes. Bytes that are
// no frame are kept as raw pieces, never dropped, so the decoded list covers every byte.

#include "core/link/commandcodes.h"
#include "core/link/frames.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessara::link {

enum class DecodedKind : std::uint8_t { Command, DataFrame, Switcher, Raw };
// The two languages a piece is named and explained in.
enum class TextLanguage : std::uint8_t { English, Chinese };

struct Decoded {
    DecodedKind kind = DecodedKind::Raw;
    Bytes bytes;                        // the whole piece as it was on the wire
    std::uint8_t code = 0;              // Command and DataFrame
    const CommandCode* known = nullptr; // nothing: a code the program never sends
    std::optional<Region> region;       // Command (not for the scene codes' byte 5)
    std::optional<int> scene;           // the scene codes: 1 ... 256
    std::uint8_t address = 0;           // DataFrame
    bool checksumRight = true;          // DataFrame
    Bytes data;                         // Command and DataFrame: the data bytes
    int switcherFamily = -1;            // Switcher: the family's index; -1 when no model sends it
    int input = 0;                      // Switcher: the input routed
    std::vector<int> outputs;           // Switcher: to these outputs
    std::string name;                   // the code's name, the switcher family, or "Raw bytes"
    std::string meaning;                // the region and the data in words
    std::string chineseName;            // the same two in Chinese (UTF-8)
    std::string chineseMeaning;
    [[nodiscard]] const std::string& nameIn(TextLanguage language) const
    {
        return language == TextLanguage::Chinese ? chineseName : name;
    }
    [[nodiscard]] const std::string& meaningIn(TextLanguage language) const
    {
        return language == TextLanguage::Chinese ? chineseMeaning : meaning;
    }
};

// Every frame of a bus stream in order; what lies between frames comes out as Raw pieces.
std::vector<Decoded> decodeBus(std::span<const std::uint8_t> stream);

// Names the piece as bytes that are no frame, in both languages.
void nameRaw(Decoded& piece);

// "E0 10 07 ...": upper-case hex, one space between bytes.
std::string hexText(std::span<const std::uint8_t> bytes);
// The bytes of hex text, spaces, commas and line breaks between bytes or none; nothing for any
// other character or an odd number of digits in a run.
std::optional<Bytes> parseHex(std::string_view text);

} // namespace tessara::link
