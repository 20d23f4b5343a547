/*
 * Converts a wall scene to and from its fixed 3600-byte record and answers small questions about
 * its size and name. Encoding and decoding walk the same offsets, so a change of layout has to be
 * made in both. Decoding takes the bytes as they are and refuses nothing; isEmpty tells afterwards
 * whether the size can be used.
 */
#include "core/files/wallscene.h"

#include "core/files/bytefields.h"
#include "core/files/gbk.h"

#include <stdexcept>

namespace tessara::files {

namespace {

constexpr std::size_t kRowsAt = 12;
constexpr std::size_t kColumnsAt = 13;
constexpr std::size_t kSpareAt = 14;
constexpr std::size_t kCellsAt = 16;
constexpr std::size_t kCellSize = 8;
constexpr std::size_t kCellSpareAt = 1;
constexpr std::size_t kCellInputAt = 4;
constexpr std::size_t kTailAt = kCellsAt + kCellSize * kMaxWallRows * kMaxWallColumns;
// 16 + 8 * 256 puts the tail at 2064, and its 1536 bytes end at 3600; a field that changes size
// stops the build here.
static_assert(kTailAt + std::tuple_size_v<decltype(WallScene::tail)> == kWallSceneSize);

std::size_t cellIndex(int row, int column)
{
    // Both bounds are tested before the sum, since row 0, column 16 would otherwise land on index
    // 16, the first cell of row 1.
    if (row < 0 || row >= kMaxWallRows || column < 0 || column >= kMaxWallColumns)
        throw std::out_of_range("wall cell outside 16 x 16");
    return static_cast<std::size_t>(row * kMaxWallColumns + column);
}

} // namespace

WallCell& WallScene::cell(int row, int column)
{
    return cells[cellIndex(row, column)];
}

const WallCell& WallScene::cell(int row, int column) const
{
    return cells[cellIndex(row, column)];
}

void encodeWallScene(const WallScene& scene, std::span<std::uint8_t, kWallSceneSize> bytes)
{
    putBytes(bytes, 0, scene.name);
    bytes[kRowsAt] = scene.rows;
    bytes[kColumnsAt] = scene.columns;
    putBytes(bytes, kSpareAt, scene.spare);
    for (std::size_t i = 0; i < scene.cells.size(); ++i) {
        // Cell (1, 2) has index 18 and starts at 16 + 18 * 8 = 160.
        const std::size_t at = kCellsAt + i * kCellSize;
        bytes[at] = scene.cells[i].sourceCode;
        putBytes(bytes, at + kCellSpareAt, scene.cells[i].spare);
        putLe32(bytes, at + kCellInputAt, scene.cells[i].matrixInput);
    }
    putBytes(bytes, kTailAt, scene.tail);
}

WallScene decodeWallScene(std::span<const std::uint8_t, kWallSceneSize> bytes)
{
    WallScene scene;
    getBytes(bytes, 0, scene.name);
    scene.rows = bytes[kRowsAt];
    scene.columns = bytes[kColumnsAt];
    getBytes(bytes, kSpareAt, scene.spare);
    for (std::size_t i = 0; i < scene.cells.size(); ++i) {
        const std::size_t at = kCellsAt + i * kCellSize;
        scene.cells[i].sourceCode = bytes[at];
        getBytes(bytes, at + kCellSpareAt, scene.cells[i].spare);
        scene.cells[i].matrixInput = getLe32(bytes, at + kCellInputAt);
    }
    getBytes(bytes, kTailAt, scene.tail);
    return scene;
}

bool isEmpty(const WallScene& scene)
{
    return scene.rows == 0 || scene.columns == 0 || scene.rows > kMaxWallRows || scene.columns > kMaxWallColumns;
}

QString sceneName(const WallScene& scene)
{
    // A name without a zero runs to the end of the field, all 12 bytes.
    const auto end = std::find(scene.name.begin(), scene.name.end(), std::uint8_t{0});
    return fromGbk(QByteArrayView(scene.name.data(), end - scene.name.begin()));
}

void setSceneName(WallScene& scene, QStringView name)
{
    const QByteArray bytes = gbkPrefix(name, kSceneNameBytes);
    // Cleared first, or "Day" written over "Morning" would read "Dayning".
    std::fill_n(scene.name.begin(), kSceneNameBytes, std::uint8_t{0});
    std::copy(bytes.begin(), bytes.end(), scene.name.begin());
}

link::Region regionOf(const link::CellBlock& block, const WallScene& scene)
{
    return link::Region::of(block, scene.rows, scene.columns);
}

} // namespace tessara::files
