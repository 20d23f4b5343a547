#pragma once

// The small language the switcher commands are written in. A layout is a list of forms; the
// first form whose condition holds is built, field by field. A field is a literal, or a value
// (address, input, output or a formula of them) in one of the encodings the makers use, or a
// checksum over earlier bytes. Every encoding is written once here; the catalogue is data.
//
// Values are ints; a byte field sends the low 8 bits. Characters are c(x) = 0x30 + x (low 8
// bits), so a digit field of a value above its width shows characters beyond "9", as the
// switchers have always been sent.

#include "core/link/frames.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tessara::matrix::layout {

// What a command is built from.
struct Values {
    int address = 0;
    int input = 0;  // 0 to 65535
    int output = 0; // 0 and above
};

using Term = int (*)(const Values&);
using Condition = bool (*)(const Values&);

// Which of the values a term reads, or a reader knows; the formulas of the catalogue count as
// reading all three unless their field says otherwise.
using Uses = std::uint8_t;
inline constexpr Uses kUsesNone = 0;
inline constexpr Uses kUsesAddress = 1;
inline constexpr Uses kUsesInput = 2;
inline constexpr Uses kUsesOutput = 4;
inline constexpr Uses kUsesAll = kUsesAddress | kUsesInput | kUsesOutput;

enum class Encoding : std::uint8_t {
    Literal,     // fixed bytes
    Byte,        // low 8 bits of the value
    Char,        // c(x)
    Two,         // d2: c(x div 10) c(x mod 10)
    LastTwo,     // l2: c((x mod 100) div 10) c(x mod 10)
    Three,       // d3: c(x div 100) c((x mod 100) div 10) c(x mod 10)
    Plain,       // dv: decimal without leading zeros (three characters from 100 on)
    HexUpper,    // two upper-case hexadecimal characters of the low 8 bits
    HexLower,    // two lower-case hexadecimal characters of the low 8 bits
    Digit,       // one character 0-9, then a-z: the value as a single digit of base 36
    OutputSlots, // eight bytes: the input in slot (output - 1) mod 8, the rest 0
    Checksum,
};

enum class ChecksumKind : std::uint8_t {
    Sum,        // low 8 bits of the sum
    Xor,        // exclusive or
    NegatedSum, // (256 - sum) mod 256
    Sum7,       // sum AND 0x7F
};

struct Checksum {
    ChecksumKind kind = ChecksumKind::Sum;
    int first = 0; // byte positions, inclusive; the checksum's own byte counts as 0
    int last = 0;
    std::uint8_t xorMask = 0;
    // Some switchers take the first byte of a command as a start mark wherever it appears, so
    // a checksum equal to it is sent as another value.
    std::optional<std::uint8_t> replaceValue;
    std::uint8_t replacement = 0;
};

struct Field {
    Encoding encoding = Encoding::Literal;
    Term term = nullptr;
    int offset = 0;       // added to the term's value
    Uses uses = kUsesAll; // what the term reads
    link::Bytes literal;
    Checksum checksum;

    // For checksum fields: send `to` in place of a checksum equal to `from`.
    [[nodiscard]] Field replacing(std::uint8_t from, std::uint8_t to) const;
    // For checksum fields: the checksum XOR a constant.
    [[nodiscard]] Field xorWith(std::uint8_t mask) const;
    // For value fields of a formula: it reads only these values.
    [[nodiscard]] Field reading(Uses values) const;
};

struct Form {
    Condition when = nullptr;  // nullptr: always
    std::vector<Field> fields; // empty: nothing is sent for these values
};

using Layout = std::vector<Form>;

// A layout of one form.
Layout always(std::vector<Field> fields);
Form when(Condition condition, std::vector<Field> fields);
Form otherwise(std::vector<Field> fields);

// Literals: hexadecimal bytes separated by blanks ("01 04 A0"), or ASCII text.
Field hex(std::string_view bytes);
Field text(std::string_view ascii);

Field byte(Term term, int offset = 0);
Field chr(Term term, int offset = 0);
Field d2(Term term);
Field l2(Term term);
Field d3(Term term);
Field dv(Term term);
Field hexUpper(Term term);
Field hexLower(Term term);
Field digit(Term term);
Field outputSlots();

Field sum(int first, int last);
Field xorOf(int first, int last);
Field negatedSum(int first, int last);
Field sum7(int first, int last);

// The plain terms.
int address(const Values& v);
int input(const Values& v);
int output(const Values& v);
int inputHigh(const Values& v);       // bits 8-15
int outputHigh(const Values& v);      // bits 8-15
int inputHighNibble(const Values& v); // I >> 4
int inputLowNibble(const Values& v);  // I & 0xF
int outputHighNibble(const Values& v);
int outputLowNibble(const Values& v);

// The bytes of the first form whose condition holds. Nothing when no form holds, the form is
// empty, or a decimal field would get a negative value (it has no digits to send).
std::optional<link::Bytes> build(const Layout& layout, const Values& values);

// Reads bytes against a layout, for values of which only the parts in `known` are set: false
// when no values with those parts build these bytes, judged on the literals, the lengths, the
// checksums and the fields of the known values. With every part known it is exactly whether
// build() gives these bytes. Allocates nothing.
bool mayBuild(const Layout& layout, const Values& values, Uses known, std::span<const std::uint8_t> bytes);

// The bytes a command of the layout can start with.
std::bitset<256> firstBytes(const Layout& layout);

} // namespace tessara::matrix::layout
