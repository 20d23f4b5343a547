#pragma once

// The texts of the matrix roll polling window and of its input dialog.

#include "gui/widgets/texttable.h"

namespace tessara::gui::rolltexts {

inline constexpr ControlText kControls[] = {
    {"GroupBox2", {"矩阵配置", "Matrix Config"}},
    {"Label3", {"矩阵厂家", "Matrix Comp"}},
    {"Label4", {"矩阵类型", "Matrix Type"}},
    {"Label5", {"矩阵地址", "Matrix Addr"}},
    {"GroupBox3", {"矩阵自定义设置", "Custom Setting"}},
    {"Label6", {"间隔时间(s)", "Group Interval(s)"}},
    {"Label7", {"矩阵组数", "Group Counter"}},
    {"Button1", {"确定", "Ok"}},
    {"GroupBox4", {"轮询控制", "Roll Polling Control"}},
    {"CheckBox_Rolling", {"启用轮询", "Roll Polling Enabled"}},
    {"GroupBox_Rolling_List", {"矩阵轮询列表", "Roll Polling List"}},
    {"Button2", {"保存", "Save"}},
    {"Button3", {"退出", "Exit"}},
    {"Button4", {"输入清除", "Clear All"}},
};
// The fixed switcher choices: maker and kind, both the AV switcher.
inline constexpr TextPair kAvMatrix{"AV矩阵", "AV Matrix"};
inline constexpr ControlText kInputControls[] = {
    {"Label2", {"选择矩阵输入", "Input Select"}},
    {"Button1", {"确定", "Ok"}},
    {"Button2", {"退出", "Exit"}},
};

inline constexpr TextPair kCaption{"矩阵轮询", "Roll Polling"};
inline constexpr TextPair kInputCaption{"矩阵输入设置", "Matrix Input Set"};
inline constexpr TextPair kNoGroupTicked{"请选择轮询矩阵列表!", "Please select matrix list!"};
inline constexpr TextPair kScenePollingRunning{
    "场景轮询启用中，请关闭!", "Scene Roll Polling is running,Please close it!"};
// %1: a panel number above 100.
inline constexpr TextPair kNoInput{
    "%1号屏不在轮询组内：每组只有1至100号屏", "Panel %1 is not in the roll groups: a group holds panels 1 to 100"};
// A group of the check list for screen readers; %1 its number.
inline constexpr TextPair kGroup{"轮询组 %1", "Roll group %1"};
inline constexpr TextPair kGroupList{"矩阵轮询组", "Roll groups"};
inline constexpr TextPair kInterval{"间隔时间(秒)", "Group interval in seconds"};
inline constexpr TextPair kInputChoice{"矩阵输入", "Matrix input"};
// The choice's items; %1 is the input. From 400 on the items have two blanks, as the Windows
// version lists them.
inline constexpr TextPair kInputItem{"输入 %1", "Input %1"};
inline constexpr TextPair kInputItemFrom400{"输入  %1", "Input  %1"};
// A cell of the grid: %1 the panel, %2 its input in the group shown, %3 its AV output.
inline constexpr TextPair kCell{"%1号屏，输入 %2，输出 %3", "Panel %1, input %2, output %3"};
inline constexpr TextPair kCellOutsideGroups{"%1号屏，不在轮询组内", "Panel %1, not in the roll groups"};

} // namespace tessara::gui::rolltexts
