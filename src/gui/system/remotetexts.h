#pragma once

// The virtual remote's texts. The keys' captions stand with their codes in the key table.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::remotetexts {

// The captions of the keys and of the close button.
std::span<const ControlText> controls();

inline constexpr TextPair kCaption{"虚拟遥控器", "Remote"};

} // namespace tessara::gui::remotetexts
