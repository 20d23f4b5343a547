#pragma once

// The product selection window's and the about box's texts.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::producttexts {

std::span<const ControlText> productControls();
std::span<const ControlText> aboutControls();

inline constexpr TextPair kProductCaption{"产品选择", "Product select"};
inline constexpr TextPair kAboutCaption{"关于", "About"};
inline constexpr TextPair kEmblem{"Tessara 标志", "Tessara emblem"};

} // namespace tessara::gui::producttexts
