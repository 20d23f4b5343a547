/*
 * Builds the byte frames sent to the boxes. A command frame has a length fixed by its code and
 * usually takes bytes 5 to 10 from a Region, while a data frame grows with its data and ends in a
 * checksum. Both are returned as byte vectors; sending them is left to the caller.
 */
#include "core/link/frames.h"

#include <algorithm>
#include <array>

namespace tessara::link {

Region Region::wholeWall(int rows, int columns)
{
    // Bottom and right are inclusive, hence the minus one: 4 rows and 6 columns give the bytes 0,
    // 0, 3, 5, 4, 6.
    return of({.top = 0, .left = 0, .bottom = rows - 1, .right = columns - 1}, rows, columns);
}

Region Region::of(const CellBlock& block, int rows, int columns)
{
    return {.top = block.top,
        .left = block.left,
        .bottom = block.bottom,
        .right = block.right,
        .rows = rows,
        .columns = columns};
}

std::array<std::uint8_t, 6> Region::bytes() const
{
    // Values wrap instead of being clamped: 256 becomes 0 and 257 becomes 1.
    const auto low = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
    return {low(top), low(left), low(bottom), low(right), low(rows), low(columns)};
}

int commandFrameLength(std::uint8_t code)
{
    switch (code) {
    case kCodeIrregularGeometry:
        return 27;
    case kCodeClock:
    case kCodePowerClock:
        return 19;
    default:
        return 16;
    }
}

int commandDataLength(std::uint8_t code)
{
    // Data starts at byte 11, so 16 - 11 = 5 and 19 - 11 = 8 bytes fill those frames exactly.
    switch (commandFrameLength(code)) {
    case 27:
        return 15; // byte 26 stays 0x00
    case 19:
        return 8;
    default:
        return 5;
    }
}

Bytes commandFrame(std::uint8_t code, std::span<const std::uint8_t, 6> b5to10, std::span<const std::uint8_t> data)
{
    const int length = commandFrameLength(code);
    Bytes frame(static_cast<std::size_t>(length), 0);
    frame[0] = 0xE0;
    frame[1] = static_cast<std::uint8_t>(length);
    frame[2] = 0x07;
    frame[3] = 0x02;
    frame[4] = code;
    std::copy(b5to10.begin(), b5to10.end(), frame.begin() + 5);
    // The smaller count keeps the copy inside both the caller's data and the frame; bytes not
    // copied keep the zero they were created with.
    const auto copied = std::min<std::size_t>(data.size(), static_cast<std::size_t>(commandDataLength(code)));
    std::copy_n(data.begin(), copied, frame.begin() + 11);
    // The scene number then stands in byte 5 as well as byte 11; with empty data, byte 5 keeps the
    // caller's value.
    if ((code == kCodeSceneRecall || code == kCodeSceneStore) && !data.empty())
        frame[5] = data[0];
    return frame;
}

Bytes commandFrame(std::uint8_t code, const Region& region, std::span<const std::uint8_t> data)
{
    const auto b = region.bytes();
    return commandFrame(code, std::span<const std::uint8_t, 6>(b), data);
}

std::optional<Bytes> dataFrame(std::uint8_t code, std::uint8_t address, std::span<const std::uint8_t> data)
{
    // Refused rather than cut short; the limit also keeps n + 6 within the single length byte.
    if (data.size() > static_cast<std::size_t>(kMaxDataFrameBytes))
        return std::nullopt;
    const std::size_t n = data.size();
    Bytes frame(n + 6, 0);
    frame[0] = 0xE0;
    frame[1] = static_cast<std::uint8_t>(n + 6);
    frame[2] = 0x06;
    frame[3] = code;
    frame[4] = address;
    std::copy(data.begin(), data.end(), frame.begin() + 5);
    // Covers every byte before it, the leading 0xE0 included. Code 0x01, address 0x02 and no data
    // sum to 0xEF, so the checksum is 0x10.
    frame[n + 5] = FrameChecksum(std::span(frame).first(n + 5));
    return frame;
}

std::uint8_t FrameChecksum(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (const auto b : bytes)
        sum += b;
    return static_cast<std::uint8_t>(0xFF - (sum & 0xFF));
}

int panelNumber(int row, int column, int columns)
{
    // With 6 columns, row 1 and column 2 give 1 * 6 + 2 + 1 = 9.
    return row * columns + column + 1;
}

} // namespace tessara::link
