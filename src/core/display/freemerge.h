#pragma once

// Irregular merge: the size of the whole wall picture and the place and size of one cell in
// it, in one frame to the block, and the nudges of the cell's place and size.

#include "core/display/stepbyte.h"
#include "core/link/plan.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tessara::display {

inline constexpr std::uint8_t kCodeFreeMerge = link::kCodeIrregularGeometry;
// Each number travels as a 16-bit two's-complement value: only these arrive as typed.
inline constexpr int kFreeMergeMin = -32768;
inline constexpr int kFreeMergeMax = 32767;

// The six numbers in the order the window lists them.
enum class FreeMergeBox : std::uint8_t { Length, Height, HPosition, HSize, VPosition, VSize };
inline constexpr int kFreeMergeBoxes = 6;

using FreeMergeTexts = std::array<QString, kFreeMergeBoxes>;

struct FreeMergeValues {
    int length = 0;
    int height = 0;
    int hPosition = 0;
    int hSize = 0;
    int vPosition = 0;
    int vSize = 0;
};

// Why Apply sends nothing, the first reason that holds in this order.
enum class FreeMergeRefusal : std::uint8_t {
    OutOfRange, // a box holds a number that does not fit 16 bits (which box: `box`)
    NoLength,
    NoHeight,
    NoHSize,
    NoVSize,
    CellWiderThanWall,  // the cell does not fit within the length
    CellHigherThanWall, // nor within the height
};

struct FreeMergeReading {
    std::optional<FreeMergeValues> values;
    FreeMergeRefusal refusal = FreeMergeRefusal::OutOfRange;
    FreeMergeBox box = FreeMergeBox::Length;
};

// Reads and checks the six boxes. Text that is not a whole number counts as 0; negative
// numbers are not refused as such.
FreeMergeReading readFreeMerge(const FreeMergeTexts& texts);

// The 27-byte frame to the block; no pause follows.
void sendFreeMerge(link::PlanBuilder& plan, const link::Region& region, const FreeMergeValues& values);

// One "-" or "+" of the fine adjustment.
struct FreeMergeNudge {
    const char* control;
    std::uint8_t code;
    int stepByte; // besides byte 0, the data byte that carries the step
    std::uint8_t step;
};
// H position, H size, V position, V size, each "-" before "+".
std::span<const FreeMergeNudge> freeMergeNudges();
// One nudge to the block; no pause follows, so quick clicks go out back to back.
void sendFreeMergeNudge(link::PlanBuilder& plan, const link::Region& region, const FreeMergeNudge& nudge);

} // namespace tessara::display
