#pragma once

// The pauses that throttle the bus. The boxes have no flow control: these pauses, taken after
// each command, are the only thing that keeps them from dropping frames. They are computed
// here and nowhere else.

#include <chrono>

namespace tessara::link {

using Millis = std::chrono::milliseconds;

// The delay choice lists 23 entries ("5ms", "1ms", "20ms", "50ms" ... "1000ms").
inline constexpr int kDelayIndexCount = 23;

// Indexes outside 0..22 are taken as the nearest valid one.
int clampDelayIndex(int delayIndex);

// After a command frame to a region: 100 + 50 d ms.
Millis regionPause(int delayIndex);
// After a data frame to one box: 200 + 50 d ms.
Millis panelPause(int delayIndex);
// After a switcher command: 5, 1, 20 ms for d = 0, 1, 2, then (d - 2) x 50 ms. This is the
// only pause that matches the delay choice's caption.
Millis matrixPause(int delayIndex);

} // namespace tessara::link
