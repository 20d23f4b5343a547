#pragma once

// The scene preset window's texts: the captions of its controls and its messages.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::presettexts {

std::span<const ControlText> controls();

inline constexpr TextPair kCaption{"场景预设", "Scene Preset"};
inline constexpr TextPair kPollingRunning{"场景轮询启用中，请关闭!", "Scene Roll Polling is running,Please close it!"};
inline constexpr TextPair kNoSceneTicked{
    "场景轮询列表没有场景被选择，请选择!", "Please check whether scene is selected!"};
// Shown when scene polling is switched on while matrix roll polling runs.
inline constexpr TextPair kMatrixRollRunning{"启用场景轮询", "Scene Roll Polling Enabled"};

} // namespace tessara::gui::presettexts
