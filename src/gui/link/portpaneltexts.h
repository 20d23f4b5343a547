#pragma once

// The texts of the main window's bus port group.

#include "gui/widgets/texttable.h"

namespace tessara::gui::portpaneltexts {

// The port choices' item for the built-in virtual wall: "COM5 (virtual wall)".
inline constexpr TextPair kVirtualSuffix{"（虚拟拼接墙）", " (virtual wall)"};
// The first status panel.
inline constexpr TextPair kNoPortOpened{"未打开串口", "no com opened"};
inline constexpr TextPair kPortClosed{"串口已关闭", "Com Closed"};
inline constexpr TextPair kPortOpening{"正在打开串口…", "Com opening…"};
// After the port choice's text: "COM3  Opened".
inline constexpr TextPair kOpenedSuffix{"  已打开", "  Opened"};

inline constexpr TextPair kTryVirtualCaption{"虚拟拼接墙", "Virtual wall"};
// %1: the COM number the virtual wall would take.
inline constexpr TextPair kTryVirtual{"未找到串口。是否用虚拟拼接墙试用本程序？\n"
                                      "COM%1 将在设置文件中映射到虚拟拼接墙，并在每次启动时打开；"
                                      "“系统 → 虚拟拼接墙”显示拼接盒将显示的画面。",
    "No serial port was found. Try the program on the virtual wall?\n"
    "COM%1 is then mapped to it in the settings file and opened at every start; System → Virtual "
    "Wall shows what the boxes would show."};

} // namespace tessara::gui::portpaneltexts
