/*
 * Converts a scene slot between its struct and its fixed-size byte form: the wall scene first,
 * then the matrix link. Encoding and decoding share one table of offsets, so a field moved there
 * moves for both. A separate function builds the starting state in memory.
 */
#include "core/files/sceneslot.h"

#include "core/files/bytefields.h"

namespace tessara::files {

namespace {

constexpr std::size_t kLinkAt = kWallSceneSize;
constexpr std::size_t kInputAt = kLinkAt;
constexpr std::size_t kLinkageAt = kLinkAt + 4;
constexpr std::size_t kMixedAt = kLinkAt + 5;
constexpr std::size_t kDelayAt = kLinkAt + 6;
constexpr std::size_t kTypesAt = kLinkAt + 7;
constexpr std::size_t kIdsAt = kLinkAt + 10;
constexpr std::size_t kReservedAt = kLinkAt + 13;
// The link takes 16 bytes after the scene: input at 0 to 3, three single bytes at 4 to 6, then
// three-byte groups at 7, 10 and 13.
static_assert(kReservedAt + 3 == kSceneSlotSize);

constexpr std::uint8_t kStartSourceCode = 8;
constexpr std::uint8_t kStartSize = 2;

} // namespace

SceneSlotBytes encodeSceneSlot(const SceneSlot& slot)
{
    SceneSlotBytes bytes{};
    encodeWallScene(slot.scene, std::span(bytes).first<kWallSceneSize>());
    const SceneMatrixLink& link = slot.link;
    putLe32(bytes, kInputAt, link.matrixInput);
    bytes[kLinkageAt] = link.linkageOn;
    bytes[kMixedAt] = link.mixedOn;
    bytes[kDelayAt] = link.delayIndex;
    putBytes(bytes, kTypesAt, link.typeNumbers);
    putBytes(bytes, kIdsAt, link.ids);
    // Reserved bytes are carried through both ways, so decoding and re-encoding a slot keeps them.
    putBytes(bytes, kReservedAt, link.reserved);
    return bytes;
}

SceneSlot decodeSceneSlot(std::span<const std::uint8_t, kSceneSlotSize> bytes)
{
    SceneSlot slot;
    slot.scene = decodeWallScene(bytes.first<kWallSceneSize>());
    SceneMatrixLink& link = slot.link;
    link.matrixInput = getLe32(bytes, kInputAt);
    link.linkageOn = bytes[kLinkageAt];
    link.mixedOn = bytes[kMixedAt];
    link.delayIndex = bytes[kDelayAt];
    getBytes(bytes, kTypesAt, link.typeNumbers);
    getBytes(bytes, kIdsAt, link.ids);
    getBytes(bytes, kReservedAt, link.reserved);
    return slot;
}

SceneSlot defaultLiveState()
{
    SceneSlot slot;
    slot.scene.rows = kStartSize;
    slot.scene.columns = kStartSize;
    // Goes through the whole cell array, whatever rows and columns say; the link keeps its default
    // values.
    for (WallCell& cell : slot.scene.cells)
        cell.sourceCode = kStartSourceCode;
    return slot;
}

} // namespace tessara::files
