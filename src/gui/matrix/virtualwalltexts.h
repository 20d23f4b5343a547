#pragma once

// The virtual wall window's texts.

#include "gui/widgets/texttable.h"

namespace tessara::gui::virtualwalltexts {

inline constexpr TextPair kCaption{"虚拟拼接墙", "Virtual Wall"};
inline constexpr TextPair kOff{"关", "Off"};
inline constexpr TextPair kFrozen{"冻结", "Frozen"};
inline constexpr TextPair kInput{"输入 %1", "Input %1"};
inline constexpr TextPair kMerged{"合并 %1×%2", "Merged %1×%2"};
inline constexpr TextPair kNothing{
    "尚未收到命令：用“虚拟”端口打开串口。", "Nothing received yet: open the port marked \"virtual wall\"."};
inline constexpr TextPair kWaiting{"串口已打开，等待第一条命令。", "The port is open: waiting for the first command."};
inline constexpr TextPair kNoSource{"无信源", "No source"};
// A source code the program has no name for.
inline constexpr TextPair kSourceCode{"信源 %1", "Source %1"};
// %1 how many commands the boxes would not have applied, %2 the last of them.
inline constexpr TextPair kIgnored{"未执行的命令：%1（最后：%2）", "Commands not applied: %1 (last: %2)"};

} // namespace tessara::gui::virtualwalltexts
