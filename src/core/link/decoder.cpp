/*
 * Turns a byte stream back into frames and explains each in English and Chinese. decodeBus walks
 * the stream and asks frameAt at each position for a whole command or data frame; a match is taken
 * in one piece, and the bytes between matches become Raw pieces. Each frame reader first checks
 * the lengths, then fills the fields of Decoded, and only then has the texts made from them. The
 * command table supplies the name and the DataMeaning by which dataText reads the data bytes. Hex
 * text is written and parsed here too.
 */
#include "core/link/decoder.h"

#include <cstdarg>
#include <cstdio>

namespace tessara::link {

namespace {

constexpr std::uint8_t kFrameStart = 0xE0;
constexpr std::uint8_t kCommandType = 0x07;
constexpr std::uint8_t kDataType = 0x06;
// Start, length, type, code and address before the data, and the checksum after it.
constexpr int kDataFrameOverhead = 6;
constexpr int kMaxDataFrameLength = kMaxDataFrameBytes + kDataFrameOverhead;
constexpr std::uint8_t kStepUp = 7;
constexpr std::uint8_t kStepDown = 8;
constexpr std::uint8_t kStepSet = 9;
constexpr std::uint8_t kKeepSources = 0xFF;

// Text beyond 255 bytes is cut off, as it is in say.
__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...)
{
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// The pattern of the language, both checked against the values.
__attribute__((format(printf, 2, 4), format(printf, 3, 4))) std::string say(
    TextLanguage language, const char* english, const char* chinese, ...)
{
    char text[256];
    va_list args;
    va_start(args, chinese);
    std::vsnprintf(text, sizeof text, language == TextLanguage::Chinese ? chinese : english, args);
    va_end(args);
    return text;
}

const char* pick(TextLanguage language, const char* english, const char* chinese)
{
    return language == TextLanguage::Chinese ? chinese : english;
}

std::string regionText(const Region& r, TextLanguage l)
{
    // Regions count from 0 and people from 1, so top 0 and bottom 1 read as "rows 1-2". The last
    // two numbers are sizes and stay as they are.
    return say(l, "rows %d-%d, columns %d-%d of %dx%d", "第 %d-%d 行，第 %d-%d 列（%d×%d）", r.top + 1, r.bottom + 1,
        r.left + 1, r.right + 1, r.rows, r.columns);
}

// The first byte selects the action, and the second is read only for a set: 9, 50 gives "set 50",
// 7 gives "step +", and an unlisted 12 gives "value 12".
std::string stepText(std::span<const std::uint8_t> d, TextLanguage l)
{
    switch (d[0]) {
    case kStepUp:
        return pick(l, "step +", "步进 +");
    case kStepDown:
        return pick(l, "step -", "步进 -");
    case kStepSet:
        return say(l, "set %d", "设为 %d", d[1]);
    default:
        return say(l, "value %d", "值 %d", d[0]);
    }
}

int word(std::span<const std::uint8_t> d, std::size_t at)
{
    // High byte first, then read as signed, so FF F6 gives -10 and not 65526.
    return static_cast<std::int16_t>((d[at] << 8) | d[at + 1]);
}

std::string layoutText(std::span<const std::uint8_t> d, TextLanguage l)
{
    // Kept in a named string because its c_str() must live until say has formatted the line. The
    // data FF 02 05 05 03 reads "sources kept, merged, bezels 5/5 mm, input ID 3".
    const std::string source = d[0] == kKeepSources ? std::string(pick(l, "sources kept", "信源不变"))
                                                    : say(l, "source %d", "信源 %d", d[0]);
    const char* mode = d[1] == 2 ? pick(l, "merged", "合并")
        : d[1] == 1              ? pick(l, "separate", "分开")
                                 : pick(l, "mode ?", "模式 ?");
    return say(l, "%s, %s, bezels %d/%d mm, input ID %d", "%s，%s，拼缝 %d/%d mm，输入ID %d", source.c_str(), mode,
        d[2], d[3], d[4]);
}

std::string fanText(std::span<const std::uint8_t> d, TextLanguage l)
{
    static constexpr const char* kModes[] = {"off", "auto", "max"};
    static constexpr const char* kChineseModes[] = {"关闭", "自动", "最大"};
    // The test keeps the byte from the wire inside the three-entry arrays; 3 and above show "?".
    const char* mode = d[0] < 3 ? pick(l, kModes[d[0]], kChineseModes[d[0]]) : "?";
    return say(l, "fan %s, on at %d C", "风扇%s，%d °C 开启", mode, d[1]);
}

// Apart from Address, the cases index d without testing its size, so the caller must pass as many
// bytes as the meaning reads.
std::string dataText(DataMeaning meaning, std::span<const std::uint8_t> d, TextLanguage l)
{
    switch (meaning) {
    case DataMeaning::None:
    // A scene's number is already told by commandMeaning, and join leaves out the empty text.
    case DataMeaning::Scene:
        return {};
    case DataMeaning::Layout:
        return layoutText(d, l);
    case DataMeaning::Source:
        return say(l, "source %d", "信源 %d", d[0]);
    case DataMeaning::Bezels:
        return say(l, "bezels %d/%d mm", "拼缝 %d/%d mm", d[0], d[1]);
    case DataMeaning::Step:
        return stepText(d, l);
    case DataMeaning::Value:
        return say(l, "value %d", "值 %d", d[0]);
    case DataMeaning::Fan:
        return fanText(d, l);
    case DataMeaning::Colour:
        return say(l, "colour %d,%d,%d", "颜色 %d,%d,%d", d[0], d[1], d[2]);
    case DataMeaning::Clock:
        return format("%02d%02d-%02d-%02d %02d:%02d", d[0], d[1], d[2], d[3], d[4], d[5]);
    case DataMeaning::PowerClock:
        return say(l, "off mode %d at %02d:%02d, on mode %d at %02d:%02d",
            "关机模式 %d 于 %02d:%02d，开机模式 %d 于 %02d:%02d", d[0], d[1], d[2], d[3], d[4], d[5]);
    case DataMeaning::Geometry:
        // Positions and sizes alternate in the data: position comes from bytes 0 and 4, size from
        // bytes 2 and 6, and the total from 8 and 10.
        return say(l, "position %d,%d size %d,%d of %dx%d", "位置 %d,%d 大小 %d,%d（%d×%d）", word(d, 0), word(d, 4),
            word(d, 2), word(d, 6), word(d, 8), word(d, 10));
    case DataMeaning::Address:
        // A data frame's own length byte sets how much data it has, possibly none, so the size is
        // tested here. A command's data length follows from its code instead.
        return d.size() >= 3 ? say(l, "new address %d, code %d", "新地址 %d，代码 %d", d[0], (d[1] << 8) | d[2])
                             : std::string(pick(l, "too short", "太短"));
    }
    // With no default in the switch, compilers that warn about unhandled enumerators can point out
    // a DataMeaning added without a case.
    return {};
}

std::string join(std::string a, const std::string& b, TextLanguage l)
{
    // An empty side brings no separator, so callers can chain parts that may have nothing to say.
    if (a.empty())
        return b;
    return b.empty() ? a : a + pick(l, ", ", "，") + b;
}

std::string codeName(const Decoded& d, TextLanguage l)
{
    if (d.known)
        return std::string(l == TextLanguage::Chinese ? d.known->chineseName : d.known->name);
    return say(l, "Unknown code 0x%02X", "未知代码 %02X（十六进制）", d.code);
}

std::string unknownData(const Decoded& d, TextLanguage l)
{
    return pick(l, "data ", "数据 ") + hexText(d.data);
}

std::string commandMeaning(const Decoded& d, TextLanguage l)
{
    const auto b = std::span(d.bytes);
    const Region region{b[5], b[6], b[7], b[8], b[9], b[10]};
    // In the scene codes byte 5 is the scene number, so only the columns and the wall size are
    // told from the region.
    const std::string where = d.scene ? say(l, "scene %d, columns %d-%d of %dx%d", "场景 %d，第 %d-%d 列（%d×%d）",
                                  *d.scene, region.left + 1, region.right + 1, region.rows, region.columns)
                                      : regionText(region, l);
    return join(where, d.known ? dataText(d.known->data, d.data, l) : unknownData(d, l), l);
}

std::string dataFrameMeaning(const Decoded& d, TextLanguage l)
{
    const std::string data = d.known ? dataText(d.known->data, d.data, l) : unknownData(d, l);
    const char* checksum
        = d.checksumRight ? pick(l, "checksum right", "校验和正确") : pick(l, "CHECKSUM WRONG", "校验和错误");
    return join(join(say(l, "box %d", "拼接盒 %d", d.address), data, l), checksum, l);
}

// Both languages' name and meaning, from what was read of the bytes.
void nameBoth(
    Decoded& d, std::string (*name)(const Decoded&, TextLanguage), std::string (*meaning)(const Decoded&, TextLanguage))
{
    d.name = name(d, TextLanguage::English);
    d.meaning = meaning(d, TextLanguage::English);
    d.chineseName = name(d, TextLanguage::Chinese);
    d.chineseMeaning = meaning(d, TextLanguage::Chinese);
}

// A command frame starting at `at`, when one is there whole.
std::optional<Decoded> commandAt(std::span<const std::uint8_t> s, std::size_t at)
{
    // The code at offset 4 decides how long the frame must be, so five bytes are needed before
    // anything else can be checked. The subtraction relies on `at` lying inside the stream, as
    // decodeBus ensures.
    if (s.size() - at < 5 || s[at + 2] != kCommandType || s[at + 3] != 0x02)
        return std::nullopt;
    const std::uint8_t code = s[at + 4];
    const auto length = static_cast<std::size_t>(commandFrameLength(code));
    // The length byte must agree with the code's length, and the stream must hold the whole frame;
    // a frame cut off at the end of the stream is left to become raw bytes.
    if (s[at + 1] != length || s.size() - at < length)
        return std::nullopt;
    Decoded d;
    d.kind = DecodedKind::Command;
    d.bytes.assign(s.begin() + long(at), s.begin() + long(at + length));
    d.code = code;
    d.known = findCommandCode(code);
    // A data-frame code inside a command frame is treated as unknown: 0x83 would show as "Unknown
    // code 0x83" with its data in hex.
    if (d.known && d.known->dataFrame)
        d.known = nullptr;
    const auto b = std::span(d.bytes);
    // The data follows five header bytes and six region bytes, hence offset 11.
    d.data.assign(b.begin() + 11, b.begin() + 11 + commandDataLength(code));
    // The wire counts scenes from 0, so byte 5 values 0 to 255 become scenes 1 to 256. The region
    // stays unset for these codes.
    if (code == kCodeSceneRecall || code == kCodeSceneStore)
        d.scene = b[5] + 1;
    else
        d.region = Region{b[5], b[6], b[7], b[8], b[9], b[10]};
    // Must come last, since the naming functions read the fields set above.
    nameBoth(d, codeName, commandMeaning);
    return d;
}

std::optional<Decoded> dataFrameAt(std::span<const std::uint8_t> s, std::size_t at)
{
    if (s.size() - at < kDataFrameOverhead || s[at + 2] != kDataType)
        return std::nullopt;
    const std::size_t length = s[at + 1];
    // Below 6 the data range taken further down would end before it begins. A length of exactly 6
    // means no data; a length of 9 means three data bytes, at offsets 5 to 7, with the checksum at
    // 8.
    if (length < kDataFrameOverhead || length > kMaxDataFrameLength || s.size() - at < length)
        return std::nullopt;
    Decoded d;
    d.kind = DecodedKind::DataFrame;
    d.bytes.assign(s.begin() + long(at), s.begin() + long(at + length));
    d.code = d.bytes[3];
    d.address = d.bytes[4];
    d.data.assign(d.bytes.begin() + 5, d.bytes.end() - 1);
    // The sum covers all bytes but the last. A mismatch does not reject the frame; it is kept and
    // its meaning says the checksum is wrong.
    d.checksumRight = FrameChecksum(std::span(d.bytes).first(length - 1)) == d.bytes.back();
    d.known = findCommandCode(d.code);
    if (d.known && !d.known->dataFrame)
        d.known = nullptr;
    nameBoth(d, codeName, dataFrameMeaning);
    return d;
}

std::optional<Decoded> frameAt(std::span<const std::uint8_t> s, std::size_t at)
{
    // Three bytes are enough to reach the type byte, which both readers test. The types differ, so
    // at most one of them can accept the position.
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
    nameRaw(d);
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
            // rawStart stays behind while `at` moves on, so a run of unmatched bytes grows into a
            // single Raw piece.
            ++at;
            continue;
        }
        // Skipped when two frames touch, which avoids empty Raw pieces. With three stray bytes
        // before a 9-byte frame, the Raw piece covers 0 to 2, the frame 3 to 11, and both
        // positions move to 12.
        if (rawStart < at)
            out.push_back(raw(stream.subspan(rawStart, at - rawStart)));
        // The size must be read before the frame is moved into the list below. Jumping over the
        // whole frame also keeps a 0xE0 in its data from being tried as a start.
        at += frame->bytes.size();
        rawStart = at;
        out.push_back(std::move(*frame));
    }
    if (rawStart < stream.size())
        out.push_back(raw(stream.subspan(rawStart)));
    return out;
}

// The texts count piece.bytes, so the bytes must be filled in first. Fields other than the kind
// and the texts are left as they were.
void nameRaw(Decoded& piece)
{
    piece.kind = DecodedKind::Raw;
    piece.name = "Raw bytes";
    piece.chineseName = "原始字节";
    piece.meaning = format("%zu bytes that are no frame", piece.bytes.size());
    piece.chineseMeaning = format("%zu 个字节，不成帧", piece.bytes.size());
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
    // The first digit of a pair waiting for its second, or -1 when none is waiting.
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
            // Digits E and 0 become 14 << 4 | 0, which is 0xE0.
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    // Text ending in half a byte, such as "E0 1", is refused as a whole. Empty text or separators
    // alone give an empty list, which differs from nothing.
    if (high >= 0)
        return std::nullopt;
    return bytes;
}

} // namespace tessara::link
