/*
 * Copies matrix settings into a scene slot's link and back, family by family, so both sides must
 * keep the same family order. Numbers are narrowed to the link's bytes on the way in.
 */
#include "core/scenes/sceneslot.h"

#include "core/files/decimal.h"

namespace tessara::scenes {

std::optional<int> matrixId(const QString& idText)
{
    return files::parseDecimal(QStringView(idText));
}

bool captureMatrixLink(const MatrixSettings& settings, DelayIndex delay, SceneMatrixLink& link)
{
    // All addresses are parsed into this local array before link is touched, so a bad text in the
    // last family still leaves link as it was.
    std::array<std::uint8_t, MatrixFamilyCount> ids{};
    for (std::size_t family = 0; family < MatrixFamilyCount; ++family) {
        const std::optional<int> id = matrixId(settings.idTexts[family]);
        if (!id)
            return false;
        // An address of 300 is kept as 300 - 256 = 44, and applyMatrixLink later shows 44.
        ids[family] = static_cast<std::uint8_t>(*id); // the slot keeps the low 8 bits
    }
    link.matrixInput = settings.matrixInput;
    link.linkageOn = settings.linkageOn ? 1 : 0;
    link.mixedOn = settings.mixedOn ? 1 : 0;
    // With Keep, link holds on to the delay index it already had.
    if (delay == DelayIndex::Carry)
        link.delayIndex = static_cast<std::uint8_t>(settings.delayIndex);
    for (std::size_t family = 0; family < MatrixFamilyCount; ++family)
        link.typeNumbers[family] = static_cast<std::uint8_t>(settings.typeNumbers[family]);
    link.ids = ids;
    return true;
}

void applyMatrixLink(const SceneMatrixLink& link, DelayIndex delay, MatrixSettings& settings)
{
    settings.matrixInput = link.matrixInput;
    for (std::size_t family = 0; family < MatrixFamilyCount; ++family) {
        settings.typeNumbers[family] = link.typeNumbers[family];
        settings.idTexts[family] = QString::number(link.ids[family]);
    }
    settings.linkageOn = link.linkageOn != 0;
    settings.mixedOn = link.mixedOn != 0;
    if (delay == DelayIndex::Carry)
        settings.delayIndex = link.delayIndex;
}

} // namespace tessara::scenes
