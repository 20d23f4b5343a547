#pragma once

// Texts that several windows show: message captions and messages of more than one window.

#include "gui/widgets/texttable.h"

namespace tessara::gui::commontexts {

inline constexpr TextPair kWarning{"提示", "Warning"};
inline constexpr TextPair kPortOpenError{"串口被占用或者不存在此串口,请检查串口!", "COM open error,please check it!"};
inline constexpr TextPair kStopRollPolling{"矩阵轮询启用中，请停止矩阵轮询!", "Please stop matrix roll polling!"};
inline constexpr TextPair kRenameCaption{"修改名称", "Rename"};
inline constexpr TextPair kRenamePrompt{"新的名称   ", "New name  "};
// An address box that a scene save reads as a number; %1 is its text.
inline constexpr TextPair kNotAnInteger{"'%1'不是有效的整数值", "'%1' is not a valid integer value"};

// A wall grid to a screen reader: its cells are the panels.
inline constexpr TextPair kWall{"幕墙", "Wall"};
// A choice's pop-up list to a screen reader; %1 is the choice's name.
inline constexpr TextPair kChoices{"%1：选项", "%1: choices"};
inline constexpr TextPair kColumnHeaders{"%1：列标题", "%1: column headers"};
inline constexpr TextPair kRowHeaders{"%1：行标题", "%1: row headers"};
inline constexpr TextPair kSelectAll{"%1：全选", "%1: select all"};

} // namespace tessara::gui::commontexts
