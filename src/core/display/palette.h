#pragma once

// Colour correction of a block of panels: the palette of 224 tints, each sent as one
// colour-balance command, the twelve gain and offset steps, and the reset to neutral.

#include "core/display/stepbyte.h"
#include "core/link/commandcodes.h"
#include "core/link/plan.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tessara::display {

inline constexpr int kPaletteRows = 7;
inline constexpr int kPaletteColumns = 32;
inline constexpr std::uint8_t kCodeColourBalance = link::code::ColourBalance;
inline constexpr std::uint8_t kCodeColourReset = link::code::ColourReset;

struct Swatch {
    std::string control;                 // the button's name
    std::array<std::uint8_t, 3> shown{}; // the tint as the swatch paints it: R, G, B
    std::array<std::uint8_t, 3> sent{};  // the colour balance the boxes get, 128 neutral
    QString hint;                        // "(FF,FF,FD)"
};

// The swatch of palette row p (0 ... 6), column k (0 ... 31). Each row lowers a fixed set of
// channels; column k moves each channel k steps away from neutral.
const Swatch& swatch(int row, int column);

// The colour balance of one swatch to the block, then the region pause.
void sendSwatch(link::PlanBuilder& plan, const link::Region& region, const Swatch& swatch);
// Neutral colour balance for the block, then the region pause.
void sendColourReset(link::PlanBuilder& plan, const link::Region& region);

// One "-" or "+" of the white balance group.
struct BalanceStep {
    const char* control;
    std::uint8_t code;
    std::uint8_t step;
};
// Gains (R, G, B) then offsets, each "-" before "+".
std::span<const BalanceStep> balanceSteps();
void sendBalanceStep(link::PlanBuilder& plan, const link::Region& region, const BalanceStep& step);

} // namespace tessara::display
