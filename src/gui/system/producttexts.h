#pragma once

// The product selection window's texts.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::producttexts {

std::span<const ControlText> controls();

inline constexpr TextPair kCaption{"产品选择", "Product select"};

} // namespace tessara::gui::producttexts
