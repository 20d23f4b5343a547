#pragma once

// The function settings window's texts: captions, the items of its radio groups and mode
// boxes, and its messages.

#include "gui/widgets/texttable.h"

#include <span>
#include <string_view>

namespace tessara::gui::softconfigtexts {

std::span<const ControlText> controls();
// The accessible names of the boxes, whose labels alone would not tell them apart.
std::span<const ControlText> boxNames();

// The items of a radio group, in the order of the values they send.
struct RadioItems {
    std::string_view group;
    std::span<const TextPair> items;
};
std::span<const RadioItems> radioItems();
// The box clock timer's modes, by code.
std::span<const TextPair> clockModes();

inline constexpr TextPair kCaption{"功能设置", "Functiog Set"};
inline constexpr TextPair kTimeConflict{"时间输入有冲突！", "Time input error!"};
inline constexpr TextPair kTimerOpen{"定时器正在运行", "Timer open"};
inline constexpr TextPair kTimerClosed{"定时器停止运行", "Timer close"};
// What the PC's power timer group is called for a screen reader: its caption is the same as
// the box clock timer's.
inline constexpr TextPair kPcTimerName{"电脑定时器", "PC timer"};
// The tablet and phone layout group has no caption; its buttons are named with this.
inline constexpr TextPair kLayoutGroup{"平板/手机布局", "Tablet/phone layout"};
// %1 is the text in the rate box.
inline constexpr TextPair kNoListedRate{
    "'%1'不是可选的波特率，没有保存", "'%1' is not one of the listed rates; nothing was stored"};

} // namespace tessara::gui::softconfigtexts
