#pragma once

// The two frame shapes the splicing boxes understand. Both start with 0xE0; the boxes never
// answer, so these bytes are the whole protocol.

#include "core/link/cellblock.h"
#include "core/link/commandcodes.h"
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessara::link {

using Bytes = std::vector<std::uint8_t>;

// A rectangle of the wall as the boxes read it from bytes 5 to 10 of a command frame:
// top, left, bottom and right are 0-based and inclusive; rows and columns are the wall's size.
struct Region {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int rows = 1;
    int columns = 1;

    static Region wholeWall(int rows, int columns);
    // The bytes of a block of a wall of that size.
    static Region of(const CellBlock& block, int rows, int columns);
    // Six bytes, each value truncated to its low byte as the boxes expect.
    [[nodiscard]] std::array<std::uint8_t, 6> bytes() const;
    bool operator==(const Region&) const = default;
};

// Command codes whose frames differ from the 16-byte default.
inline constexpr std::uint8_t kCodeSceneRecall = code::SceneRecall;
inline constexpr std::uint8_t kCodeSceneStore = code::SceneStore;
inline constexpr std::uint8_t kCodeClock = code::Clock;
inline constexpr std::uint8_t kCodePowerClock = code::PowerClock;
inline constexpr std::uint8_t kCodeIrregularGeometry = code::IrregularGeometry;

// 16, 19 or 27: the length of a command frame depends only on its code.
int commandFrameLength(std::uint8_t code);
// The number of data bytes a command frame of this code carries (5, 8 or 15; a 27-byte frame
// ends with one zero byte after them).
int commandDataLength(std::uint8_t code);

// A command frame: E0, length, 07, 02, code, b5..b10, then the data bytes. Data shorter than
// the code needs is padded with zeros; extra data is ignored. For the scene codes 0x1C and
// 0x1D byte 5 carries data[0] (the scene number) instead of b5.
Bytes commandFrame(std::uint8_t code, std::span<const std::uint8_t, 6> b5to10, std::span<const std::uint8_t> data);
Bytes commandFrame(std::uint8_t code, const Region& region, std::span<const std::uint8_t> data);

// The largest data block a data frame carries (the frame is at most 128 bytes).
inline constexpr int kMaxDataFrameBytes = 122;

// A data frame to one box: E0, n + 6, 06, code, address, n data bytes, checksum.
// Empty when there are more than kMaxDataFrameBytes data bytes.
std::optional<Bytes> dataFrame(std::uint8_t code, std::uint8_t address, std::span<const std::uint8_t> data);

// The inverted 8-bit sum (0xFF - sum mod 256) that closes a data frame.
std::uint8_t FrameChecksum(std::span<const std::uint8_t> bytes);

// The number a box answers to: row-major from 1, rows and columns 0-based.
int panelNumber(int row, int column, int columns);

} // namespace tessara::link
