/*
 * Holds the tint palette and turns a tint, a gain or offset step, or a reset into a command for a
 * block. The palette is computed once, on the first call of swatch: buttonNumbers supplies the
 * control names, while the colours follow from the row and column alone. A caller picks an entry
 * from swatch or balanceSteps and passes it to the matching send function, which adds the frame to
 * the plan.
 */
#include "core/display/palette.h"

#include <QStringList>

#include <algorithm>

namespace tessara::display {

namespace {

constexpr std::uint8_t kNeutral = 128;

// Which channels (R, G, B) each palette row lowers: yellow, magenta, red, cyan, green, blue,
// grey.
constexpr std::array<std::array<bool, 3>, kPaletteRows> kLowered{{
    {false, false, true},
    {false, true, false},
    {false, true, true},
    {true, false, false},
    {true, false, true},
    {true, true, false},
    {true, true, true},
}};

// The button numbers of each row, left to right, as the palette has always been laid out.
std::array<std::array<int, kPaletteColumns>, kPaletteRows> buttonNumbers()
{
    // These numbers only name the controls; changing one leaves the colours as they are. Each cell
    // must be filled below, or its control would be named with a 0.
    std::array<std::array<int, kPaletteColumns>, kPaletteRows> rows{};
    rows[0] = {36, 34, 35, 15, 29, 37, 30, 31, 32, 33, 38, 4, 10, 11, 12, 13, 14, 16, 17, 40, 18, 19, 20, 21, 22, 23,
        24, 25, 39, 26, 27, 28};
    rows[1][0] = 2;
    rows[2] = {1, 3, 5, 6, 7, 8, 9};
    rows[3][30] = 98;
    rows[3][31] = 97;
    rows[4][0] = 129;
    rows[5][0] = 130;
    for (int k = 1; k < kPaletteColumns; ++k) {
        rows[1][k] = 72 - k;  // 71 down to 41
        rows[4][k] = 130 + k; // 131 up to 161
        rows[5][k] = 193 - k; // 192 down to 162
    }
    for (int k = 7; k < kPaletteColumns; ++k)
        rows[2][k] = 65 + k; // 72 up to 96
    // Columns 30 and 31 are left out because they hold 98 and 97, set above.
    for (int k = 0; k < 30; ++k)
        rows[3][k] = 99 + k; // 99 up to 128
    for (int k = 0; k < kPaletteColumns; ++k)
        rows[6][k] = 193 + k;
    return rows;
}

std::array<Swatch, kPaletteRows * kPaletteColumns> buildPalette()
{
    const auto numbers = buttonNumbers();
    std::array<Swatch, kPaletteRows * kPaletteColumns> palette;
    for (int p = 0; p < kPaletteRows; ++p) {
        for (int k = 0; k < kPaletteColumns; ++k) {
            Swatch& s = palette[std::size_t(p * kPaletteColumns + k)];
            s.control = "SpeedButton" + std::to_string(numbers[std::size_t(p)][std::size_t(k)]);
            QStringList hex;
            for (std::size_t c = 0; c < 3; ++c) {
                const bool lowered = kLowered[std::size_t(p)][c];
                // The painted tint starts at full brightness, so it can only darken the lowered
                // channels, by two per column, while the balance moves every channel by one. Row
                // 0, column 1 shows 255, 255, 253 and sends 129, 129, 127. Column 0 is neutral in
                // every row, and at column 31 the sent values reach 97 and 159, well inside a
                // byte.
                s.shown[c] = std::uint8_t(lowered ? 255 - 2 * k : 255);
                s.sent[c] = std::uint8_t(lowered ? kNeutral - k : kNeutral + k);
                hex << QStringLiteral("%1").arg(s.shown[c], 2, 16, QLatin1Char('0')).toUpper();
            }
            s.hint = QLatin1Char('(') + hex.join(QLatin1Char(',')) + QLatin1Char(')');
        }
    }
    return palette;
}

// The "-" and "+" of a channel share one code; only the step byte tells them apart.
constexpr BalanceStep kSteps[] = {
    {"ButtonGainRM1", 0x2C, kStepDown},
    {"ButtonGainRP1", 0x2C, kStepUp},
    {"ButtonGainGM1", 0x2D, kStepDown},
    {"ButtonGainGP1", 0x2D, kStepUp},
    {"ButtonGainBM1", 0x2E, kStepDown},
    {"ButtonGainBP1", 0x2E, kStepUp},
    {"ButtonOffsetRM1", 0x2F, kStepDown},
    {"ButtonOffsetRP1", 0x2F, kStepUp},
    {"ButtonOffsetGM1", 0x30, kStepDown},
    {"ButtonOffsetGP1", 0x30, kStepUp},
    {"ButtonOffsetBM1", 0x31, kStepDown},
    {"ButtonOffsetBP1", 0x31, kStepUp},
};

} // namespace

const Swatch& swatch(int row, int column)
{
    static const auto palette = buildPalette();
    // Out-of-range positions give the nearest edge swatch: row 9 becomes 6 and column -1 becomes
    // 0. The returned reference stays valid because the palette is static.
    row = std::clamp(row, 0, kPaletteRows - 1);
    column = std::clamp(column, 0, kPaletteColumns - 1);
    return palette[std::size_t(row * kPaletteColumns + column)];
}

void sendSwatch(link::PlanBuilder& plan, const link::Region& region, const Swatch& swatch)
{
    const std::array<std::uint8_t, 5> data{swatch.sent[0], swatch.sent[1], swatch.sent[2], 0, 0};
    plan.SendToSelection(kCodeColourBalance, region, data);
}

void sendColourReset(link::PlanBuilder& plan, const link::Region& region)
{
    // The data is all zeros, not 128 per channel: the code itself asks for the reset.
    plan.SendToSelection(kCodeColourReset, region, std::array<std::uint8_t, 5>{});
}

std::span<const BalanceStep> balanceSteps()
{
    return kSteps;
}

void sendBalanceStep(link::PlanBuilder& plan, const link::Region& region, const BalanceStep& step)
{
    const std::array<std::uint8_t, 5> data{step.step, 0, 0, 0, 0};
    plan.SendToSelection(step.code, region, data);
}

} // namespace tessara::display
