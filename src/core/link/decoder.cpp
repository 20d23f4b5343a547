#include "core/link/decoder.h"

#include <cstdarg>
#include <cstdio>

namespace tessara::link {

namespace {

constexpr std::uint8_t kFrameStart = 0xE0;
constexpr std::uint8_t kCommandType = 0x07;
constexpr std::uint8_t kDataType = 0x06;
constexpr int kDataFrameOverhead = 6;
constexpr int kMaxDataFrameLength = kMaxDataFrameBytes + kDataFrameOverhead;
constexpr std::uint8_t kStepUp = 7;
constexpr std::uint8_t kStepDown = 8;
constexpr std::uint8_t kStepSet = 9;
constexpr std::uint8_t kKeepSources = 0xFF;

__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...)
{
    char text[160];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

std::string regionText(const Region& r)
{
    return format(
        "rows %d-%d, columns %d-%d of %dx%d", r.top + 1, r.bottom + 1, r.left + 1, r.right + 1, r.rows, r.columns);
}

std::string stepText(std::span<const std::uint8_t> d)
{
    switch (d[0]) {
    case kStepUp:
        return "step +";
    case kStepDown:
        return "step -";
    case kStepSet:
        return format("set %d", d[1]);
    default:
        return format("value %d", d[0]);
    }
}

int word(std::span<const std::uint8_t> d, std::size_t at)
{
    return static_cast<std::int16_t>((d[at] << 8) | d[at + 1]);
}

std::string dataText(DataMeaning meaning, std::span<const std::uint8_t> d)
{
    switch (meaning) {
    case DataMeaning::None:
    case DataMeaning::Scene:
        return {};
    case DataMeaning::Layout: {
        const std::string source = d[0] == kKeepSources ? std::string("sources kept") : format("source %d", d[0]);
        const char* mode = d[1] == 2 ? "merged" : d[1] == 1 ? "separate" : "mode ?";
        return format("%s, %s, bezels %d/%d mm, input ID %d", source.c_str(), mode, d[2], d[3], d[4]);
    }
    case DataMeaning::Source:
        return format("source %d", d[0]);
    case DataMeaning::Bezels:
        return format("bezels %d/%d mm", d[0], d[1]);
    case DataMeaning::Step:
        return stepText(d);
    case DataMeaning::Value:
        return format("value %d", d[0]);
    case DataMeaning::Fan: {
        static constexpr const char* kModes[] = {"off", "auto", "max"};
        return format("fan %s, on at %d C", d[0] < 3 ? kModes[d[0]] : "?", d[1]);
    }
    case DataMeaning::Colour:
        return format("colour %d,%d,%d", d[0], d[1], d[2]);
    case DataMeaning::Clock:
        return format("%02d%02d-%02d-%02d %02d:%02d", d[0], d[1], d[2], d[3], d[4], d[5]);
    case DataMeaning::PowerClock:
        return format("off mode %d at %02d:%02d, on mode %d at %02d:%02d", d[0], d[1], d[2], d[3], d[4], d[5]);
    case DataMeaning::Geometry:
        return format("position %d,%d size %d,%d of %dx%d", word(d, 0), word(d, 4), word(d, 2), word(d, 6), word(d, 8),
            word(d, 10));
    case DataMeaning::Address:
        return d.size() >= 3 ? format("new address %d, code %d", d[0], (d[1] << 8) | d[2]) : std::string("too short");
    }
    return {};
}

std::string join(std::string a, const std::string& b)
{
    if (a.empty())
        return b;
    return b.empty() ? a : a + ", " + b;
}

std::string unknownName(std::uint8_t code)
{
    return format("Unknown code 0x%02X", code);
}

// A command frame starting at `at`, when one is there whole.
std::optional<Decoded> commandAt(std::span<const std::uint8_t> s, std::size_t at)
{
    if (s.size() - at < 5 || s[at + 2] != kCommandType || s[at + 3] != 0x02)
        return std::nullopt;
    const std::uint8_t code = s[at + 4];
    const auto length = static_cast<std::size_t>(commandFrameLength(code));
    if (s[at + 1] != length || s.size() - at < length)
        return std::nullopt;
    Decoded d;
    d.kind = DecodedKind::Command;
    d.bytes.assign(s.begin() + long(at), s.begin() + long(at + length));
    d.code = code;
    d.known = findCommandCode(code);
    if (d.known && d.known->dataFrame)
        d.known = nullptr;
    const auto b = std::span(d.bytes);
    d.data.assign(b.begin() + 11, b.begin() + 11 + commandDataLength(code));
    const Region region{b[5], b[6], b[7], b[8], b[9], b[10]};
    std::string where;
    if (code == kCodeSceneRecall || code == kCodeSceneStore) {
        d.scene = b[5] + 1;
        where = format("scene %d, columns %d-%d of %dx%d", *d.scene, region.left + 1, region.right + 1, region.rows,
            region.columns);
    } else {
        d.region = region;
        where = regionText(region);
    }
    d.name = d.known ? std::string(d.known->name) : unknownName(code);
    d.meaning = join(where, d.known ? dataText(d.known->data, d.data) : "data " + hexText(d.data));
    return d;
}

std::optional<Decoded> dataFrameAt(std::span<const std::uint8_t> s, std::size_t at)
{
    if (s.size() - at < kDataFrameOverhead || s[at + 2] != kDataType)
        return std::nullopt;
    const std::size_t length = s[at + 1];
    if (length < kDataFrameOverhead || length > kMaxDataFrameLength || s.size() - at < length)
        return std::nullopt;
    Decoded d;
    d.kind = DecodedKind::DataFrame;
    d.bytes.assign(s.begin() + long(at), s.begin() + long(at + length));
    d.code = d.bytes[3];
    d.address = d.bytes[4];
    d.data.assign(d.bytes.begin() + 5, d.bytes.end() - 1);
    d.checksumRight = FrameChecksum(std::span(d.bytes).first(length - 1)) == d.bytes.back();
    d.known = findCommandCode(d.code);
    if (d.known && !d.known->dataFrame)
        d.known = nullptr;
    d.name = d.known ? std::string(d.known->name) : unknownName(d.code);
    const std::string data = d.known ? dataText(d.known->data, d.data) : "data " + hexText(d.data);
    d.meaning = join(join(format("box %d", d.address), data), d.checksumRight ? "checksum right" : "CHECKSUM WRONG");
    return d;
}

std::optional<Decoded> frameAt(std::span<const std::uint8_t> s, std::size_t at)
{
    if (s[at] != kFrameStart || s.size() - at < 3)
        return std::nullopt;
    if (auto command = commandAt(s, at))
        return command;
    return dataFrameAt(s, at);
}

Decoded raw(std::span<const std::uint8_t> bytes)
{
    Decoded d;
    d.bytes.assign(bytes.begin(), bytes.end());
    d.name = "Raw bytes";
    d.meaning = format("%zu bytes that are no frame", bytes.size());
    return d;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::vector<Decoded> decodeBus(std::span<const std::uint8_t> stream)
{
    std::vector<Decoded> out;
    std::size_t rawStart = 0;
    std::size_t at = 0;
    while (at < stream.size()) {
        auto frame = frameAt(stream, at);
        if (!frame) {
            ++at;
            continue;
        }
        if (rawStart < at)
            out.push_back(raw(stream.subspan(rawStart, at - rawStart)));
        at += frame->bytes.size();
        rawStart = at;
        out.push_back(std::move(*frame));
    }
    if (rawStart < stream.size())
        out.push_back(raw(stream.subspan(rawStart)));
    return out;
}

std::string hexText(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (const auto b : bytes) {
        if (!text.empty())
            text += ' ';
        text += format("%02X", b);
    }
    return text;
}

std::optional<Bytes> parseHex(std::string_view text)
{
    Bytes bytes;
    int high = -1;
    for (const char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            if (c != ' ' && c != ',' && c != '\n' && c != '\r' && c != '\t')
                return std::nullopt;
            if (high >= 0)
                return std::nullopt; // an odd digit before a separator
            continue;
        }
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return bytes;
}

} // namespace tessara::link
