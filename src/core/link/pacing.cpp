/*
 * Turns a delay index into pause lengths, clamping it first so that an index outside the list
 * still gives a defined pause.
 */
#include "core/link/pacing.h"

#include <algorithm>

namespace tessara::link {

int clampDelayIndex(int delayIndex)
{
    return std::clamp(delayIndex, 0, kDelayIndexCount - 1);
}

Millis regionPause(int delayIndex)
{
    return Millis(100 + 50 * clampDelayIndex(delayIndex));
}

Millis panelPause(int delayIndex)
{
    return Millis(200 + 50 * clampDelayIndex(delayIndex));
}

Millis matrixPause(int delayIndex)
{
    switch (const int d = clampDelayIndex(delayIndex)) {
    case 0:
        return Millis(5);
    case 1:
        return Millis(1);
    case 2:
        return Millis(20);
    default:
        // Index 3 gives 50 ms, index 22 gives 1000 ms.
        return Millis((d - 2) * 50);
    }
}

} // namespace tessara::link
