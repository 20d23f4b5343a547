/*
 * Moves the matrix linkage settings between the settings file, the session's MatrixSettings value
 * and the MatrixContext that the switch operations read. Loading ends in normalised, so numbers
 * out of range never leave loadMatrixSettings. Families are handled by index throughout, which
 * requires kFamilyKeys, the arrays in MatrixSettings and the context's rows to share one order.
 */
#include "core/matrix/matrixsettings.h"

#include "core/link/pacing.h"

namespace tessara::matrix {

namespace {
// The fallback is 0 even where the range starts at 1, so a bad value ends as "no item" and is not
// moved to the nearest valid one.
int inRangeOrZero(int value, int first, int last)
{
    return value >= first && value <= last ? value : 0;
}
} // namespace

MatrixSettings normalised(MatrixSettings settings)
{
    for (const Family family : kFamilies) {
        const auto i = static_cast<std::size_t>(indexOf(family));
        // The limit is the length of that family's own list: with 12 models, 12 stays and 13
        // becomes 0.
        settings.typeNumbers[i] = inRangeOrZero(settings.typeNumbers[i], 1, static_cast<int>(modelList(family).size()));
    }
    settings.matrixInput = inRangeOrZero(settings.matrixInput, 1, kMatrixInputCount);
    settings.delayIndex = inRangeOrZero(settings.delayIndex, 0, link::kDelayIndexCount - 1);
    return settings;
}

MatrixSettings loadMatrixSettings(const files::Settings& stored)
{
    using files::Setting;
    MatrixSettings settings;
    for (std::size_t i = 0; i < kFamilyKeys.size(); ++i) {
        settings.typeNumbers[i] = stored.integer(kFamilyKeys[i].typeNumber);
        settings.idTexts[i] = QString::number(stored.integer(kFamilyKeys[i].id));
        settings.ownPorts[i] = stored.flag(kFamilyKeys[i].ownPort);
    }
    settings.linkageOn = stored.flag(Setting::MatrixEnabled);
    settings.mixedOn = stored.flag(Setting::MixedMatrixEnabled);
    settings.matrixInput = stored.integer(Setting::MatrixInputNo);
    settings.delayIndex = stored.integer(Setting::MatrixDelayTime);
    return normalised(settings);
}

void addSceneKeys(
    files::Settings::Batch& batch, const MatrixSettings& settings, const std::array<int, kFamilyCount>& ids)
{
    using files::Setting;
    // The own-port boxes and the delay are not added to the batch. Addresses come from ids, since
    // idTexts holds free text.
    batch.set(Setting::MatrixEnabled, settings.linkageOn ? 1 : 0)
        .set(Setting::MixedMatrixEnabled, settings.mixedOn ? 1 : 0)
        .set(Setting::MatrixInputNo, settings.matrixInput);
    for (std::size_t i = 0; i < kFamilyKeys.size(); ++i)
        batch.set(kFamilyKeys[i].id, ids[i]);
    for (std::size_t i = 0; i < kFamilyKeys.size(); ++i)
        batch.set(kFamilyKeys[i].typeNumber, settings.typeNumbers[i]);
}

MatrixContext contextOf(const MatrixSettings& settings, link::OpenPorts openPorts, const MatrixOutputTable& outputs)
{
    MatrixContext context;
    // Type numbers count from 1 and row positions from 0: type 3 becomes position 2, and 0 becomes
    // -1, a position that names no item.
    for (std::size_t i = 0; i < context.rows.size(); ++i)
        context.rows[i] = {settings.typeNumbers[i] - 1, settings.idTexts[i], settings.ownPorts[i]};
    context.openPorts = openPorts;
    context.outputs = outputs;
    context.delayIndex = settings.delayIndex;
    return context;
}

} // namespace tessara::matrix
