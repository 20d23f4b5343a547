/*
 * Turns a layout of forms and fields into the bytes of a switch command, and tests given bytes
 * against the same layout. The factory functions fill plain Field values, which build() and
 * mayBuild() then interpret. Both encode values through encodeValue and checksums through
 * checksumOf, so writing and reading agree on each encoding. build() runs in two passes, fields
 * first and checksums second, while mayBuild() walks the bytes once per form and can answer with
 * only part of the values known. No state is kept between calls.
 */
#include "core/matrix/layout.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tessara::matrix::layout {

namespace {

// Also the size of FieldBytes, so it must stay at least as large as the widest other encoding,
// which is three characters.
constexpr int kSlotCount = 8;

// Wraps values outside a byte: 256 gives 0 and -1 gives 0xFF.
std::uint8_t low8(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

// Does not stop at "9": 12 gives 0x3C, the character "<".
std::uint8_t character(int value)
{
    return low8(0x30 + value);
}

// Masks to the low four bits, so callers may pass a value that has only been shifted.
char hexDigit(int nibble, bool upper)
{
    constexpr std::string_view lower = "0123456789abcdef";
    const char c = lower[static_cast<std::size_t>(nibble & 0xF)];
    return upper && c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Recognises the plain terms by function address. Any other term counts as reading all three
// values, which is the careful answer: its field is then compared only once everything is known. A
// new plain term has to be listed here to be judged earlier.
Uses usesOf(Term term)
{
    if (term == address)
        return kUsesAddress;
    if (term == input || term == inputHigh || term == inputHighNibble || term == inputLowNibble)
        return kUsesInput;
    if (term == output || term == outputHigh || term == outputHighNibble || term == outputLowNibble)
        return kUsesOutput;
    return kUsesAll;
}

Field valueField(Encoding encoding, Term term, int offset = 0)
{
    Field field;
    field.encoding = encoding;
    field.term = term;
    field.offset = offset;
    field.uses = usesOf(term);
    return field;
}

Field checksumField(ChecksumKind kind, int first, int last)
{
    Field field;
    field.encoding = Encoding::Checksum;
    field.checksum.kind = kind;
    field.checksum.first = first;
    field.checksum.last = last;
    field.uses = kUsesNone;
    return field;
}

// The bytes of one value field, built without allocating.
constexpr std::size_t kMaxFieldBytes = kSlotCount;
using FieldBytes = std::array<std::uint8_t, kMaxFieldBytes>;

// Characters of the last `width` decimal digits (d3, l2; d2 keeps every digit above the
// last in its first character). Negative values have no digits: 0 characters.
std::size_t putDecimal(FieldBytes& out, int value, int width)
{
    // A count of 0 is the failure signal that build() and readForm() act on.
    if (value < 0)
        return 0;
    std::size_t count = 0;
    // Hundreds are not reduced, so 1234 at width 3 becomes "<34": 0x30 + 12, then "3" and "4".
    if (width == 3)
        out[count++] = character(value / 100);
    if (width >= 2)
        out[count++] = character(value % 100 / 10);
    out[count++] = character(value % 10);
    return count;
}

// Writes one value field; the count of its bytes, 0 when the value cannot be written in its
// encoding.
std::size_t encodeValue(const Field& field, const Values& values, FieldBytes& out)
{
    constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Needs a term, which literal and checksum fields lack; both callers handle those two
    // encodings before coming here.
    const int v = field.term(values) + field.offset;
    switch (field.encoding) {
    case Encoding::Byte:
        out[0] = low8(v);
        return 1;
    case Encoding::Char:
        out[0] = character(v);
        return 1;
    case Encoding::Two:
        if (v < 0)
            return 0;
        // The tens are not reduced modulo 10: 123 gives "<3" here, where LastTwo gives "23".
        out[0] = character(v / 10);
        out[1] = character(v % 10);
        return 2;
    case Encoding::LastTwo:
        return putDecimal(out, v, 2);
    case Encoding::Three:
        return putDecimal(out, v, 3);
    case Encoding::Plain:
        // The width follows the value: 7 gives "7", 42 gives "42", 105 gives "105". A negative
        // value takes width 1 and is refused in putDecimal.
        return putDecimal(out, v, v >= 100 ? 3 : v >= 10 ? 2 : 1);
    case Encoding::HexUpper:
    case Encoding::HexLower:
        // Only the low 8 bits show, as hexDigit masks each nibble: 0x1A5 gives "A5".
        out[0] = static_cast<std::uint8_t>(hexDigit(v >> 4, field.encoding == Encoding::HexUpper));
        out[1] = static_cast<std::uint8_t>(hexDigit(v, field.encoding == Encoding::HexUpper));
        return 2;
    case Encoding::Digit:
        // 35 is the last value with a digit, "z"; from 36 on the field cannot be written.
        if (v < 0 || std::cmp_greater_equal(v, digits.size()))
            return 0;
        out[0] = static_cast<std::uint8_t>(digits[static_cast<std::size_t>(v)]);
        return 1;
    case Encoding::OutputSlots:
        // Output 10 puts the input in slot 1, since (10 - 1) mod 8 is 1. Output 0 selects no slot,
        // so all eight bytes are 0.
        for (int slot = 0; slot < kSlotCount; ++slot)
            out[std::size_t(slot)]
                = values.output >= 1 && (values.output - 1) % kSlotCount == slot ? low8(values.input) : 0;
        return kSlotCount;
    case Encoding::Literal:
    case Encoding::Checksum:
        break;
    }
    return 0;
}

// The shortest and the longest a field can be, whatever its value.
std::pair<std::size_t, std::size_t> widthRange(const Field& field)
{
    switch (field.encoding) {
    case Encoding::Literal:
        return {field.literal.size(), field.literal.size()};
    case Encoding::Byte:
    case Encoding::Char:
    case Encoding::Digit:
    case Encoding::Checksum:
        return {1, 1};
    case Encoding::Two:
    case Encoding::LastTwo:
    case Encoding::HexUpper:
    case Encoding::HexLower:
        return {2, 2};
    case Encoding::Three:
        return {3, 3};
    case Encoding::Plain:
        return {1, 3};
    case Encoding::OutputSlots:
        return {kSlotCount, kSlotCount};
    }
    return {0, 0};
}

// The checksum over `bytes`, the bytes at the `zeroed` positions counted as 0 (the checksum's
// own byte, and those of the checksums still to be filled in).
std::uint8_t checksumOf(const Checksum& c, std::span<const std::uint8_t> bytes, std::span<const std::size_t> zeroed)
{
    int total = 0;
    // A range reaching past the last byte is cut off at the end of the command, and a range with
    // first above last sums to 0.
    for (int i = c.first; i <= c.last && std::cmp_less(i, bytes.size()); ++i) {
        const auto at = static_cast<std::size_t>(i);
        const int b = std::ranges::count(zeroed, at) ? 0 : bytes[at];
        total = c.kind == ChecksumKind::Xor ? total ^ b : total + b;
    }
    std::uint8_t result = low8(total);
    // A sum of 0x1F0 has low byte 0xF0 and gives 0x10; a low byte of 0 gives 256, which low8
    // brings back to 0.
    if (c.kind == ChecksumKind::NegatedSum)
        result = low8(256 - result);
    else if (c.kind == ChecksumKind::Sum7)
        result &= 0x7F;
    // The mask comes before the replacement, so replaceValue is compared with the byte that would
    // really be sent. An unset replaceValue equals no result.
    result ^= c.xorMask;
    return c.replaceValue == result ? c.replacement : result;
}

// Order decides: the first form that holds wins, and a form without a condition hides those after
// it.
const Form* chooseForm(const Layout& layout, const Values& values)
{
    for (const Form& form : layout) {
        if (!form.when || form.when(values))
            return &form;
    }
    return nullptr;
}

// Whether the fields can fill `remaining` bytes, whatever their values.
bool restFits(std::span<const Field> fields, std::size_t remaining)
{
    // For an unknown dv field followed by a one-byte literal, the remaining bytes must number 2 to
    // 4.
    std::size_t shortest = 0;
    std::size_t longest = 0;
    for (const Field& field : fields) {
        const auto [least, most] = widthRange(field);
        shortest += least;
        longest += most;
    }
    return remaining >= shortest && remaining <= longest;
}

// A form's commands hold at most this many checksums: one, in every layout so far.
constexpr std::size_t kMaxChecksums = 4;

// Reads the bytes field by field: literals and the fields of known values must be there as
// built, the fields of other values take their width, and the checksums are checked once every
// byte's place is known. False only where no values with the known parts build the bytes.
bool readForm(const Form& form, const Values& values, Uses known, std::span<const std::uint8_t> bytes)
{
    // An empty form sends nothing, so it matches no bytes, not even an empty span.
    if (form.fields.empty())
        return false;
    std::array<std::size_t, kMaxChecksums> sumAt{};
    std::array<const Checksum*, kMaxChecksums> sums{};
    std::size_t sumCount = 0;
    std::size_t at = 0;
    const std::span<const Field> fields(form.fields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields[i];
        if (field.encoding == Encoding::Literal) {
            const auto& literal = field.literal;
            // The subtraction cannot wrap, because each branch checks the length before it
            // advances `at`. The length test must also come before subspan.
            if (bytes.size() - at < literal.size() || !std::ranges::equal(literal, bytes.subspan(at, literal.size())))
                return false;
            at += literal.size();
        } else if (field.encoding == Encoding::Checksum) {
            if (at >= bytes.size())
                return false;
            if (sumCount == kMaxChecksums) // beyond what a command holds: build it and compare
                return known != kUsesAll || build({form}, values) == link::Bytes(bytes.begin(), bytes.end());
            // Only the place is noted here, since the range may cover bytes not reached yet.
            sumAt[sumCount] = at++;
            sums[sumCount++] = &field.checksum;
        } else if ((field.uses & known) == field.uses) {
            // Encoded only when every value the field reads is known; the unset values hold
            // defaults that would reject good bytes.
            FieldBytes out;
            const std::size_t count = encodeValue(field, values, out);
            if (count == 0 || bytes.size() - at < count
                || !std::ranges::equal(std::span(out).first(count), bytes.subspan(at, count)))
                return false;
            at += count;
        } else if (const auto [least, most] = widthRange(field); least == most) {
            // The value is open but its width is fixed, so the fields behind it can still be
            // compared at their exact places.
            if (bytes.size() - at < least)
                return false;
            at += least;
        } else {
            // A decimal of a value not known yet is of a length not known either: the rest is
            // judged on its length.
            return restFits(fields.subspan(i), bytes.size() - at);
        }
    }
    // Bytes left over mean a longer command than this form builds.
    if (at != bytes.size())
        return false;
    const auto positions = std::span(sumAt).first(sumCount);
    for (std::size_t k = 0; k < sumCount; ++k) {
        // Zeroes this checksum and the later ones but keeps the earlier ones as read, matching the
        // order in which build() fills them in.
        if (checksumOf(*sums[k], bytes, positions.subspan(k)) != bytes[sumAt[k]])
            return false;
    }
    return true;
}

} // namespace

// Like xorWith and reading, returns a changed copy, so calls can be chained. The order of
// replacing and xorWith in the chain does not matter, as checksumOf fixes the order of the steps.
Field Field::replacing(std::uint8_t from, std::uint8_t to) const
{
    Field field = *this;
    field.checksum.replaceValue = from;
    field.checksum.replacement = to;
    return field;
}

Field Field::xorWith(std::uint8_t mask) const
{
    Field field = *this;
    field.checksum.xorMask = mask;
    return field;
}

// `values` must name everything the term reads. If one is left out, readForm compares the field
// too early, using a default, and mayBuild can reject bytes that build() would produce.
Field Field::reading(Uses values) const
{
    Field field = *this;
    field.uses = values;
    return field;
}

Layout always(std::vector<Field> fields)
{
    return {otherwise(std::move(fields))};
}

Form when(Condition condition, std::vector<Field> fields)
{
    return {condition, std::move(fields)};
}

// Belongs last in a layout, since chooseForm stops at a form with no condition.
Form otherwise(std::vector<Field> fields)
{
    return {nullptr, std::move(fields)};
}

Field hex(std::string_view bytes)
{
    Field field;
    // Steps by two digits and one separator, which is skipped unread; a single digit left at the
    // end is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 3) {
        // OR with 0x20 folds "A" to "a", so both cases are read. Characters are not checked, so
        // the text must hold hexadecimal digits only.
        const auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
        field.literal.push_back(static_cast<std::uint8_t>(nibble(bytes[i]) << 4 | nibble(bytes[i + 1])));
    }
    return field;
}

Field text(std::string_view ascii)
{
    Field field;
    field.literal.assign(ascii.begin(), ascii.end());
    return field;
}

// The offset is added before the value is cut to 8 bits: input 255 with offset 1 sends 0.
Field byte(Term term, int offset)
{
    return valueField(Encoding::Byte, term, offset);
}

Field chr(Term term, int offset)
{
    return valueField(Encoding::Char, term, offset);
}

Field d2(Term term)
{
    return valueField(Encoding::Two, term);
}

Field l2(Term term)
{
    return valueField(Encoding::LastTwo, term);
}

Field d3(Term term)
{
    return valueField(Encoding::Three, term);
}

Field dv(Term term)
{
    return valueField(Encoding::Plain, term);
}

Field hexUpper(Term term)
{
    return valueField(Encoding::HexUpper, term);
}

Field hexLower(Term term)
{
    return valueField(Encoding::HexLower, term);
}

Field digit(Term term)
{
    return valueField(Encoding::Digit, term);
}

// The term covers only the output, but encodeValue also takes the input for this encoding, so the
// uses are widened to both.
Field outputSlots()
{
    return valueField(Encoding::OutputSlots, output).reading(kUsesInput | kUsesOutput);
}

// For all four checksum kinds, positions count bytes of the finished command from 0, not fields. A
// dv field ahead of the range therefore shifts what it covers.
Field sum(int first, int last)
{
    return checksumField(ChecksumKind::Sum, first, last);
}

Field xorOf(int first, int last)
{
    return checksumField(ChecksumKind::Xor, first, last);
}

Field negatedSum(int first, int last)
{
    return checksumField(ChecksumKind::NegatedSum, first, last);
}

Field sum7(int first, int last)
{
    return checksumField(ChecksumKind::Sum7, first, last);
}

int address(const Values& v)
{
    return v.address;
}

int input(const Values& v)
{
    return v.input;
}

int output(const Values& v)
{
    return v.output;
}

// Paired with input in byte fields, this sends a 16-bit number: 300 is 0x012C, sent as 01 and 2C.
int inputHigh(const Values& v)
{
    return v.input >> 8;
}

int outputHigh(const Values& v)
{
    return v.output >> 8;
}

// Not masked to four bits: input 0x123 gives 0x12.
int inputHighNibble(const Values& v)
{
    return v.input >> 4;
}

int inputLowNibble(const Values& v)
{
    return v.input & 0xF;
}

int outputHighNibble(const Values& v)
{
    return v.output >> 4;
}

int outputLowNibble(const Values& v)
{
    return v.output & 0xF;
}

// For example, hex("01 04"), byte(input), sum(0, 2) with input 5 first gives 01 04 05 00, and the
// second pass turns the last byte into 0A.
std::optional<link::Bytes> build(const Layout& layout, const Values& values)
{
    const Form* form = chooseForm(layout, values);
    if (!form || form->fields.empty())
        return std::nullopt;
    link::Bytes out;
    std::vector<std::pair<std::size_t, const Checksum*>> checksums;
    for (const Field& field : form->fields) {
        if (field.encoding == Encoding::Literal) {
            out.insert(out.end(), field.literal.begin(), field.literal.end());
        } else if (field.encoding == Encoding::Checksum) {
            // The 0 holds the checksum's place, so later bytes get their final positions and the
            // checksum counts itself as 0. The stored pointer refers into the caller's layout,
            // which stays unchanged during the call.
            checksums.emplace_back(out.size(), &field.checksum);
            out.push_back(0);
        } else {
            FieldBytes bytes;
            const std::size_t count = encodeValue(field, values, bytes);
            // One field that cannot be written drops the whole command; no partial command is
            // returned.
            if (count == 0)
                return std::nullopt;
            out.insert(out.end(), bytes.begin(), bytes.begin() + long(count));
        }
    }
    // After the other fields: a checksum may cover bytes that follow it.
    for (const auto& [position, checksum] : checksums)
        out[position] = checksumOf(*checksum, out, {});
    return out;
}

bool mayBuild(const Layout& layout, const Values& values, Uses known, std::span<const std::uint8_t> bytes)
{
    if (known == kUsesAll) {
        // Only the chosen form counts: bytes that fit a later form are not what build() would give
        // for these values.
        const Form* form = chooseForm(layout, values);
        return form && readForm(*form, values, known, bytes);
    }
    // Which form holds depends on values not all known: any of them may.
    return std::ranges::any_of(layout, [&](const Form& form) { return readForm(form, values, known, bytes); });
}

std::bitset<256> firstBytes(const Layout& layout)
{
    std::bitset<256> first;
    // Conditions are ignored, so the set covers every form, and a form with no fields adds
    // nothing.
    for (const Form& form : layout) {
        for (const Field& field : form.fields) {
            // An empty literal puts out no byte, so the next field decides the first one.
            if (field.encoding == Encoding::Literal && field.literal.empty())
                continue;
            if (field.encoding == Encoding::Literal)
                first.set(field.literal.front());
            else
                first.set(); // a value or a checksum: any byte
            break;
        }
    }
    return first;
}

} // namespace tessara::matrix::layout
