#pragma once

// How a scene keeps the matrix settings: the 16 bytes after the wall record in a slot are
// filled from the matrix settings at a save and set them again at a load.

#include "core/files/sceneslot.h"
#include "core/matrix/matrixsettings.h"

#include <QString>

#include <optional>

namespace tessara::scenes {

using files::AvMatrix;
using files::decodeSceneSlot;
using files::defaultLiveState;
using files::DviMatrix;
using files::encodeSceneSlot;
using files::kMatrixLinkSize;
using files::kSceneSlotSize;
using files::MatrixFamilyCount;
using files::SceneMatrixLink;
using files::SceneSlot;
using files::SceneSlotBytes;
using files::VgaMatrix;
using matrix::MatrixSettings;

// Only the scene preset window's save and load carry the delay index.
enum class DelayIndex : bool { Keep, Carry };

// An address box as a number: its text must be a decimal integer (blanks around it allowed).
std::optional<int> matrixId(const QString& idText);

// Fills the link from the settings. Returns false, changing nothing, when an address box does
// not hold a decimal integer: the save stops before anything is written.
bool captureMatrixLink(const MatrixSettings& settings, DelayIndex delay, SceneMatrixLink& link);
// Sets the settings from a loaded link: item numbers and addresses as stored, the two check
// boxes ticked for any byte but 0.
void applyMatrixLink(const SceneMatrixLink& link, DelayIndex delay, MatrixSettings& settings);

} // namespace tessara::scenes
