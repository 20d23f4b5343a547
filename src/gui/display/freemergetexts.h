#pragma once

// The irregular merge window's texts: captions, and its refusals under the caption kWarning.

#include "gui/widgets/texttable.h"

namespace tessara::gui::freemergetexts {

inline constexpr ControlText kControls[] = {
    {"GroupBox6", {"单元参数设置", "Cell Para set"}},
    {"Label1", {"幕墙总长度", "Screen length"}},
    {"Label2", {"幕墙总高度", "Screen height"}},
    {"Label3", {"单元水平起始位置", "Cell H Position"}},
    {"Label5", {"单元水平大小", "Cell H Size"}},
    {"Label4", {"单元垂直起始位置", "Cell V Position"}},
    {"Label6", {"单元垂直大小", "Cell V P Size"}},
    {"Button1", {"应用", "Apply"}},
    {"GroupBox1", {"微调控制", "Fine Adjust"}},
    {"Label7", {"水平位置", "H Position"}},
    {"Label8", {"水平大小", "H Size"}},
    {"Label9", {"垂直位置", "V Position"}},
    {"Label10", {"垂直大小", "V Size"}},
};

inline constexpr TextPair kCaption{"任意拼接设置", "Irregular Merge Set"};
inline constexpr TextPair kWarning{"警告", "Warning"};
inline constexpr TextPair kNoLength{"幕墙总长度不能为零！", "The screen length must not be zero!"};
inline constexpr TextPair kNoHeight{"幕墙总高度不能为零！", "The screen height must not be zero!"};
inline constexpr TextPair kNoHSize{"单元水平大小不能为零！", "The cell H size must not be zero!"};
inline constexpr TextPair kNoVSize{"单元垂直大小不能为零！", "The cell V size must not be zero!"};
inline constexpr TextPair kCellWider{
    "幕墙总长度不能小于单元水平大小！", "The screen length must not be less than the cell H size!"};
inline constexpr TextPair kCellHigher{
    "幕墙总高度不能小于单元垂直大小！", "The screen height must not be less than the cell V size!"};
// %1 names the box (its label in the language), %2 and %3 the range.
inline constexpr TextPair kOutOfRange{"%1超出范围（%2至%3）！", "%1 is out of range (%2 to %3)!"};

// What caused the commands, as the command monitor lists them.
inline constexpr TextPair kCauseApply{"任意拼接", "Irregular merge"};
inline constexpr TextPair kCauseNudge{"任意拼接微调", "Irregular merge nudge"};

} // namespace tessara::gui::freemergetexts
