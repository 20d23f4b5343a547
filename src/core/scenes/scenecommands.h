#pragma once

// Scenes between the live state, the scene store and the boxes. The boxes keep scenes of
// their own; the two scene commands only name one (v = 0 ... 15 for scene v + 1) and carry the
// selection and the wall size:
//
//     E0 10 07 02 code v left bottom right rows columns v 00 00 00 00
//
// A recall restores the program's copy of the scene on the screen (and re-switches the
// matrices, see matrix::reswitchStoredInputs), then tells the boxes to recall theirs:
//
//     scenes::SceneRecall found = scenes::recallSlot(readSceneSlot(dir, v + 1), delay, live, matrixSettings);
//     ... show the matrix settings, re-switch when found == SceneRecall::Scene and linkage is on ...
//     scenes::sendSceneRecall(plan, v, region);

#include "core/link/plan.h"
#include "core/scenes/scenestore.h"

#include <optional>

namespace tessara::scenes {

inline constexpr int kUserSceneCount = 16;
// The boxes need a moment after the matrices were re-switched before they take a recall.
inline constexpr link::Millis kBeforeRecall{100};

// 100 ms, the recall command (0x1C), the region pause.
void sendSceneRecall(link::PlanBuilder& plan, int v, const link::Region& region);
// The store command (0x1D), the region pause.
void sendSceneStore(link::PlanBuilder& plan, int v, const link::Region& region);

enum class SceneRecall {
    Unreadable, // no store, or it could not be read: the live state and the matrix settings are as they were
    Empty,      // a slot never written, or a damaged one: the empty-scene default
    Scene,      // the stored scene, whole
};

// The live state and the matrix settings after a recall of what the store gave.
// The empty-scene default is an all-zero state with a 2 x 2 wall whose four panels show VGA
// (source code 6), linkage and mixed matrix off, the first matrix input and switcher models,
// addresses 2, and delay index 0 when the delay is carried. A damaged slot is not copied in
// first: its bytes describe no wall anybody saved.
SceneRecall recallSlot(
    const std::optional<SceneSlot>& stored, DelayIndex delay, SceneSlot& live, MatrixSettings& matrixSettings);

// The first address box that does not hold a decimal integer, for the message that stops a save.
std::optional<QString> firstBadId(const MatrixSettings& matrixSettings);

// The exit save: the live state as the last-state slot 17, then the scene keys with SceneID 17.
// Nobody can answer a message while the program ends, so an address box that does not hold a
// decimal integer counts as the address the settings file holds, instead of stopping the save
// and losing the wall. A failed write is returned with *reason as storeScene gives it.
SaveResult storeLastState(const files::DataDir& dataDir, files::Settings& settings, SceneSlot& live,
    MatrixSettings matrixSettings, QString* reason = nullptr);

} // namespace tessara::scenes
