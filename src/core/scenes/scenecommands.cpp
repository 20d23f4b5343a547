/*
 * Decides what a recall leaves in the live state and puts the two scene commands on a plan.
 * recallSlot() works on values only and sends nothing, so its caller re-switches the matrices and
 * then calls sendSceneRecall(). The exit save first repairs address texts and then goes through
 * the ordinary store function.
 */
#include "core/scenes/scenecommands.h"

#include <array>

namespace tessara::scenes {

namespace {

constexpr std::uint8_t kEmptySceneSize = 2;
constexpr std::uint8_t kEmptySceneSource = 6; // "VGA" for every product type
const QString kEmptySceneId = QStringLiteral("2");

void sendSceneCommand(link::PlanBuilder& plan, std::uint8_t code, int v, const link::Region& region)
{
    // Only the first data byte is used, for the zero-based scene number: scene 16 is sent as 15.
    const std::array<std::uint8_t, 5> data = {static_cast<std::uint8_t>(v), 0, 0, 0, 0};
    plan.SendToSelection(code, region, data);
}

SceneSlot emptyScene()
{
    SceneSlot slot;
    slot.scene.rows = kEmptySceneSize;
    slot.scene.columns = kEmptySceneSize;
    for (int row = 0; row < kEmptySceneSize; ++row) {
        for (int column = 0; column < kEmptySceneSize; ++column)
            slot.scene.cell(row, column).sourceCode = kEmptySceneSource;
    }
    return slot;
}

void setEmptySceneMatrix(DelayIndex delay, MatrixSettings& matrixSettings)
{
    matrixSettings.matrixInput = 1;
    matrixSettings.typeNumbers.fill(1);
    matrixSettings.idTexts.fill(kEmptySceneId);
    matrixSettings.linkageOn = false;
    matrixSettings.mixedOn = false;
    // With Keep the caller's delay index survives even an empty scene.
    if (delay == DelayIndex::Carry)
        matrixSettings.delayIndex = 0;
}

} // namespace

void sendSceneRecall(link::PlanBuilder& plan, int v, const link::Region& region)
{
    // The pause stands ahead of the command, so the time passes after any matrix switching already
    // on the plan.
    plan.pause(kBeforeRecall);
    sendSceneCommand(plan, link::kCodeSceneRecall, v, region);
}

void sendSceneStore(link::PlanBuilder& plan, int v, const link::Region& region)
{
    sendSceneCommand(plan, link::kCodeSceneStore, v, region);
}

SceneRecall recallSlot(
    const std::optional<SceneSlot>& stored, DelayIndex delay, SceneSlot& live, MatrixSettings& matrixSettings)
{
    if (!stored)
        return SceneRecall::Unreadable;
    // The default replaces the matrix settings as well as the wall, so nothing of the scene shown
    // before lingers in either.
    if (files::isEmpty(stored->scene)) {
        live = emptyScene();
        setEmptySceneMatrix(delay, matrixSettings);
        return SceneRecall::Empty;
    }
    live = *stored;
    // Reads the link from the live state, so the slot has to be copied first.
    applyMatrixLink(live.link, delay, matrixSettings);
    return SceneRecall::Scene;
}

std::optional<QString> firstBadId(const MatrixSettings& matrixSettings)
{
    for (const QString& text : matrixSettings.idTexts) {
        if (!matrixId(text))
            return text;
    }
    return std::nullopt;
}

SaveResult storeLastState(const files::DataDir& dataDir, files::Settings& settings, SceneSlot& live,
    MatrixSettings matrixSettings, QString* reason)
{
    // The settings came by value, so replaced texts do not reach the caller's boxes. With "abc" in
    // a box and 5 in the settings file, "5" is saved.
    for (std::size_t family = 0; family < MatrixFamilyCount; ++family) {
        if (!matrixId(matrixSettings.idTexts[family]))
            matrixSettings.idTexts[family] = QString::number(settings.integer(matrix::kFamilyKeys[family].id));
    }
    return storeScene(dataDir, settings, kLastStateSlot, live, matrixSettings, DelayIndex::Keep, reason);
}

} // namespace tessara::scenes
