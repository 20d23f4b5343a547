#pragma once

// The screen address window's texts.

#include "gui/widgets/texttable.h"

namespace tessara::gui::screenaddrtexts {

inline constexpr ControlText kControls[] = {
    {"Label36", {"幕墙地址", "Panel Unit ID"}},
    {"addressCodeLabel", {"地址码（1-65535）", "Address code (1-65535)"}},
    {"ButtonNo", {"修改", "Change"}},
    {"Button5", {"显示幕墙地址", "Display Panel ID"}},
};

inline constexpr TextPair kCaption{"幕墙地址", "Panel ID set"};
// The address code box before a code has been entered.
inline constexpr TextPair kNoCodeYet{"未设置", "not set"};
inline constexpr TextPair kAddressRange{
    "幕墙地址必须是1到255之间的整数！", "The panel ID must be a whole number from 1 to 255!"};
inline constexpr TextPair kNoCode{"请先输入地址码（1到65535）！", "Please enter the address code (1 to 65535) first!"};

// What caused the commands, as the command monitor lists them.
inline constexpr TextPair kCauseAddress{"幕墙地址设置", "Panel address"};
inline constexpr TextPair kCauseShowIds{"显示幕墙地址", "Display panel ID"};

} // namespace tessara::gui::screenaddrtexts
