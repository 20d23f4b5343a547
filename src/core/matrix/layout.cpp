#include "core/matrix/layout.h"

#include <utility>

namespace tessara::matrix::layout {

namespace {

constexpr int kSlotCount = 8;

std::uint8_t low8(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::uint8_t character(int value)
{
    return low8(0x30 + value);
}

char hexDigit(int nibble, bool upper)
{
    constexpr std::string_view lower = "0123456789abcdef";
    const char c = lower[static_cast<std::size_t>(nibble & 0xF)];
    return upper && c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
}

Field valueField(Encoding encoding, Term term, int offset = 0)
{
    Field field;
    field.encoding = encoding;
    field.term = term;
    field.offset = offset;
    return field;
}

Field checksumField(ChecksumKind kind, int first, int last)
{
    Field field;
    field.encoding = Encoding::Checksum;
    field.checksum.kind = kind;
    field.checksum.first = first;
    field.checksum.last = last;
    return field;
}

// Characters of the last `width` decimal digits (d3, l2; d2 keeps every digit above the
// last in its first character). Negative values have no digits.
bool appendDecimal(link::Bytes& out, int value, int width)
{
    if (value < 0)
        return false;
    if (width == 3)
        out.push_back(character(value / 100));
    if (width >= 2)
        out.push_back(character(value % 100 / 10));
    out.push_back(character(value % 10));
    return true;
}

// Appends one value field; false when the value cannot be written in its encoding.
bool appendValue(link::Bytes& out, const Field& field, const Values& values)
{
    constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    const int v = field.term(values) + field.offset;
    switch (field.encoding) {
    case Encoding::Byte:
        out.push_back(low8(v));
        return true;
    case Encoding::Char:
        out.push_back(character(v));
        return true;
    case Encoding::Two:
        if (v < 0)
            return false;
        out.push_back(character(v / 10));
        out.push_back(character(v % 10));
        return true;
    case Encoding::LastTwo:
        return appendDecimal(out, v, 2);
    case Encoding::Three:
        return appendDecimal(out, v, 3);
    case Encoding::Plain:
        return appendDecimal(out, v, v >= 100 ? 3 : v >= 10 ? 2 : 1);
    case Encoding::HexUpper:
    case Encoding::HexLower:
        out.push_back(static_cast<std::uint8_t>(hexDigit(v >> 4, field.encoding == Encoding::HexUpper)));
        out.push_back(static_cast<std::uint8_t>(hexDigit(v, field.encoding == Encoding::HexUpper)));
        return true;
    case Encoding::Digit:
        if (v < 0 || std::cmp_greater_equal(v, digits.size()))
            return false;
        out.push_back(static_cast<std::uint8_t>(digits[static_cast<std::size_t>(v)]));
        return true;
    case Encoding::OutputSlots:
        for (int slot = 0; slot < kSlotCount; ++slot)
            out.push_back(values.output >= 1 && (values.output - 1) % kSlotCount == slot ? low8(values.input) : 0);
        return true;
    case Encoding::Literal:
    case Encoding::Checksum:
        break;
    }
    return false;
}

std::uint8_t checksumOf(const Checksum& c, const link::Bytes& bytes)
{
    int total = 0;
    for (int i = c.first; i <= c.last && std::cmp_less(i, bytes.size()); ++i)
        total = c.kind == ChecksumKind::Xor ? total ^ bytes[static_cast<std::size_t>(i)]
                                            : total + bytes[static_cast<std::size_t>(i)];
    std::uint8_t result = low8(total);
    if (c.kind == ChecksumKind::NegatedSum)
        result = low8(256 - result);
    else if (c.kind == ChecksumKind::Sum7)
        result &= 0x7F;
    result ^= c.xorMask;
    return c.replaceValue == result ? c.replacement : result;
}

const Form* chooseForm(const Layout& layout, const Values& values)
{
    for (const Form& form : layout) {
        if (!form.when || form.when(values))
            return &form;
    }
    return nullptr;
}

} // namespace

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

Layout always(std::vector<Field> fields)
{
    return {otherwise(std::move(fields))};
}

Form when(Condition condition, std::vector<Field> fields)
{
    return {condition, std::move(fields)};
}

Form otherwise(std::vector<Field> fields)
{
    return {nullptr, std::move(fields)};
}

Field hex(std::string_view bytes)
{
    Field field;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 3) {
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

Field outputSlots()
{
    return valueField(Encoding::OutputSlots, output);
}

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

int inputHigh(const Values& v)
{
    return v.input >> 8;
}

int outputHigh(const Values& v)
{
    return v.output >> 8;
}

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
            checksums.emplace_back(out.size(), &field.checksum);
            out.push_back(0);
        } else if (!appendValue(out, field, values)) {
            return std::nullopt;
        }
    }
    // After the other fields: a checksum may cover bytes that follow it.
    for (const auto& [position, checksum] : checksums)
        out[position] = checksumOf(*checksum, out);
    return out;
}

} // namespace tessara::matrix::layout
