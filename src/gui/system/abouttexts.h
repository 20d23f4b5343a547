#pragma once

// The about box's texts.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::abouttexts {

std::span<const ControlText> controls();

inline constexpr TextPair kCaption{"关于", "About"};
inline constexpr TextPair kEmblem{"Tessara 标志", "Tessara emblem"};

} // namespace tessara::gui::abouttexts
