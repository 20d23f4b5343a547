#pragma once

// WallScene: the wall as the program believes it to be, its size and, for every panel, the
// source last chosen and the matrix input last switched to it. 3600 bytes little-endian in
// the scene store:
//
//     0   12    scene name, GBK, zero-terminated, at most 11 bytes
//     12  1     rows, 1 ... 16
//     13  1     columns, 1 ... 16
//     14  2     zero
//     16  2048  16 x 16 cells of 8 bytes, row-major: cell (r, c) at 16 + r * 128 + c * 8
//     2064 1536 zero
//
// Cell: byte 0 source code, bytes 1 ... 3 zero, bytes 4 ... 7 matrix input (signed, 1-based,
// 0 for none). All 256 cells exist whatever the size; cells outside it keep their values
// for when the wall grows. The bytes shown as zero are kept as read, so a record read and
// written back is the same bytes.

#include "core/link/frames.h"
#include "core/link/plan.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <span>

namespace tessara::files {

inline constexpr int kMaxWallRows = 16;
inline constexpr int kMaxWallColumns = 16;
inline constexpr std::size_t kWallSceneSize = 3600;
inline constexpr std::size_t kSceneNameField = 12;
inline constexpr std::size_t kSceneNameBytes = 11; // what a rename fills

struct WallCell {
    std::uint8_t sourceCode = 0;
    std::array<std::uint8_t, 3> spare{};
    std::int32_t matrixInput = 0;
    bool operator==(const WallCell&) const = default;
};

struct WallScene {
    std::array<std::uint8_t, kSceneNameField> name{};
    std::uint8_t rows = 0;
    std::uint8_t columns = 0;
    std::array<std::uint8_t, 2> spare{};
    std::array<WallCell, kMaxWallRows * kMaxWallColumns> cells{};
    std::array<std::uint8_t, 1536> tail{};

    // row and column 0-based, each 0 ... 15.
    [[nodiscard]] WallCell& cell(int row, int column);
    [[nodiscard]] const WallCell& cell(int row, int column) const;
    bool operator==(const WallScene&) const = default;
};

using WallSceneBytes = std::array<std::uint8_t, kWallSceneSize>;

void encodeWallScene(const WallScene& scene, std::span<std::uint8_t, kWallSceneSize> bytes);
WallScene decodeWallScene(std::span<const std::uint8_t, kWallSceneSize> bytes);

// No layout to show: rows or columns 0 (a slot never written), or above 16. A size above 16
// only comes from a damaged file; the cell table cannot hold it, and clamping it would show
// a wall nobody saved, so such a record counts as empty and is never applied.
[[nodiscard]] bool isEmpty(const WallScene& scene);

// The name up to its terminating zero (at most the 12 bytes of the field), from GBK.
[[nodiscard]] QString sceneName(const WallScene& scene);
// Fills bytes 0 ... 10 with as much of the name as fits without cutting a two-byte character,
// then zeros; byte 11 is left alone.
void setSceneName(WallScene& scene, QStringView name);

// The region bytes of a block of this wall.
link::Region regionOf(const link::CellBlock& block, const WallScene& scene);
// Every cell of this wall.
inline link::CellBlock wholeWall(const WallScene& scene)
{
    return {.top = 0, .left = 0, .bottom = scene.rows - 1, .right = scene.columns - 1};
}

} // namespace tessara::files
