#include "core/scenes/sceneslot.h"

#include "core/files/bytefields.h"
#include "core/files/decimal.h"

namespace tessara::scenes {

namespace {

constexpr std::size_t kLinkAt = files::kWallSceneSize;
constexpr std::size_t kInputAt = kLinkAt;
constexpr std::size_t kLinkageAt = kLinkAt + 4;
constexpr std::size_t kMixedAt = kLinkAt + 5;
constexpr std::size_t kDelayAt = kLinkAt + 6;
constexpr std::size_t kTypesAt = kLinkAt + 7;
constexpr std::size_t kIdsAt = kLinkAt + 10;
constexpr std::size_t kReservedAt = kLinkAt + 13;
static_assert(kReservedAt + 3 == kSceneSlotSize);

constexpr std::uint8_t kStartSourceCode = 8;
constexpr std::uint8_t kStartSize = 2;

} // namespace

SceneSlotBytes encodeSceneSlot(const SceneSlot& slot)
{
    SceneSlotBytes bytes{};
    files::encodeWallScene(slot.scene, std::span(bytes).first<files::kWallSceneSize>());
    const SceneMatrixLink& link = slot.link;
    files::putLe32(bytes, kInputAt, link.matrixInput);
    bytes[kLinkageAt] = link.linkageOn;
    bytes[kMixedAt] = link.mixedOn;
    bytes[kDelayAt] = link.delayIndex;
    files::putBytes(bytes, kTypesAt, link.typeNumbers);
    files::putBytes(bytes, kIdsAt, link.ids);
    files::putBytes(bytes, kReservedAt, link.reserved);
    return bytes;
}

SceneSlot decodeSceneSlot(std::span<const std::uint8_t, kSceneSlotSize> bytes)
{
    SceneSlot slot;
    slot.scene = files::decodeWallScene(bytes.first<files::kWallSceneSize>());
    SceneMatrixLink& link = slot.link;
    link.matrixInput = files::getLe32(bytes, kInputAt);
    link.linkageOn = bytes[kLinkageAt];
    link.mixedOn = bytes[kMixedAt];
    link.delayIndex = bytes[kDelayAt];
    files::getBytes(bytes, kTypesAt, link.typeNumbers);
    files::getBytes(bytes, kIdsAt, link.ids);
    files::getBytes(bytes, kReservedAt, link.reserved);
    return slot;
}

SceneSlot defaultLiveState()
{
    SceneSlot slot;
    slot.scene.rows = kStartSize;
    slot.scene.columns = kStartSize;
    for (files::WallCell& cell : slot.scene.cells)
        cell.sourceCode = kStartSourceCode;
    return slot;
}

std::optional<int> matrixId(const QString& idText)
{
    return files::parseDecimal(QStringView(idText));
}

bool captureMatrixLink(const MatrixControls& controls, DelayIndex delay, SceneMatrixLink& link)
{
    std::array<std::uint8_t, MatrixFamilyCount> ids{};
    for (std::size_t family = 0; family < MatrixFamilyCount; ++family) {
        const std::optional<int> id = matrixId(controls.idTexts[family]);
        if (!id)
            return false;
        ids[family] = static_cast<std::uint8_t>(*id); // the slot keeps the low 8 bits
    }
    link.matrixInput = controls.matrixInput;
    link.linkageOn = controls.linkageOn ? 1 : 0;
    link.mixedOn = controls.mixedOn ? 1 : 0;
    if (delay == DelayIndex::Carry)
        link.delayIndex = static_cast<std::uint8_t>(controls.delayIndex);
    for (std::size_t family = 0; family < MatrixFamilyCount; ++family)
        link.typeNumbers[family] = static_cast<std::uint8_t>(controls.typeNumbers[family]);
    link.ids = ids;
    return true;
}

void applyMatrixLink(const SceneMatrixLink& link, DelayIndex delay, MatrixControls& controls)
{
    controls.matrixInput = link.matrixInput;
    for (std::size_t family = 0; family < MatrixFamilyCount; ++family) {
        controls.typeNumbers[family] = link.typeNumbers[family];
        controls.idTexts[family] = QString::number(link.ids[family]);
    }
    controls.linkageOn = link.linkageOn != 0;
    controls.mixedOn = link.mixedOn != 0;
    if (delay == DelayIndex::Carry)
        controls.delayIndex = link.delayIndex;
}

} // namespace tessara::scenes
