#pragma once

// The step byte of the panels' adjustment commands: one step up, one step down, or set to the
// value that follows.

#include <cstdint>

namespace tessara::display {

inline constexpr std::uint8_t kStepUp = 7;
inline constexpr std::uint8_t kStepDown = 8;
inline constexpr std::uint8_t kStepSet = 9;

} // namespace tessara::display
