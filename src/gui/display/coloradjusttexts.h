#pragma once

// The colour correction window's texts.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::coloradjusttexts {

std::span<const ControlText> controls();

inline constexpr TextPair kCaption{"色温修正", "Color Adjust"};
// A cell of the mirror grid as a screen reader and the tooltip name it; %1 is its number.
inline constexpr TextPair kPanel{"屏%1", "Panel %1"};
// The palette as a whole.
inline constexpr TextPair kPalette{"色板", "Palette"};

} // namespace tessara::gui::coloradjusttexts
