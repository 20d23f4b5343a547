#pragma once

// The colour correction window's texts.

#include "gui/widgets/texttable.h"

namespace tessara::gui::coloradjusttexts {

inline constexpr ControlText kControls[] = {
    {"GroupBox1", {"手动微调", "White balance"}},
    {"Label1", {"亮平衡-红", "R-GAIN"}},
    {"Label2", {"亮平衡-绿", "G-GAIN"}},
    {"Label3", {"亮平衡-蓝", "B-GAIN"}},
    {"Label4", {"暗平衡-红", "R-OFFSET"}},
    {"Label5", {"暗平衡-绿", "G-OFFSET"}},
    {"Label6", {"暗平衡-蓝", "B-OFFSET"}},
    {"Button1", {"色平衡复位", "Color Reset"}},
};

inline constexpr TextPair kCaption{"色温修正", "Color Adjust"};
// A cell of the mirror grid as a screen reader and the tooltip name it; %1 is its number.
inline constexpr TextPair kPanel{"屏%1", "Panel %1"};
// The tint of each palette row, top to bottom: a swatch is named by its hint, its row's tint
// and its column, as column 0 is white in every row.
inline constexpr TextPair kTints[] = {{"黄", "Yellow"}, {"品红", "Magenta"}, {"红", "Red"}, {"青", "Cyan"},
    {"绿", "Green"}, {"蓝", "Blue"}, {"灰", "Grey"}};
// The palette as a whole.
inline constexpr TextPair kPalette{"色板", "Palette"};

// What caused the commands, as the command monitor lists them.
inline constexpr TextPair kCauseSwatch{"色温 %1", "Color %1"}; // the swatch's hint
inline constexpr TextPair kCauseBalanceStep{"白平衡步进", "White balance step"};
inline constexpr TextPair kCauseReset{"色平衡复位", "Color reset"};

} // namespace tessara::gui::coloradjusttexts
