#pragma once

// The step byte of the panels' "-" and "+" commands.

#include <cstdint>

namespace tessara::display {

inline constexpr std::uint8_t kStepUp = 7;
inline constexpr std::uint8_t kStepDown = 8;

} // namespace tessara::display
