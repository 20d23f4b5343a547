#pragma once

// The texts of the matrix output mapping window and of its output selection dialog.

#include "gui/widgets/texttable.h"

namespace tessara::gui::outputtexts {

inline constexpr ControlText kControls[] = {
    {"GroupBox1", {"矩阵输出连接示意图", "Matrix Output Connection Diagram"}},
    {"Label1", {"拼接屏输入通道", "Panel Input Source"}},
    {"Label2", {"矩阵与拼接屏连接设置", "Matrix to Panel Connections"}},
    {"Button1", {"一对一连接", "One to One"}},
    {"Button2", {"保存", "Save"}},
    {"Button3", {"退出", "Exit"}},
};
inline constexpr ControlText kSelectControls[] = {
    {"Label2", {"选择此屏对应的矩阵输出", "Matrix Ouput Select"}},
    {"Button1", {"确定", "Ok"}},
    {"Button2", {"退出", "Exit"}},
};

inline constexpr TextPair kCaption{"矩阵输出", "MatrixOuput"};
inline constexpr TextPair kSelectCaption{"矩阵输出选择", "Matrix Ouput Select"};
inline constexpr TextPair kFamilyChoice{"拼接屏输入通道", "Panel Input Source"};
inline constexpr TextPair kOutputChoice{"矩阵输出", "Matrix output"};
// The choice's items; %1 is the output.
inline constexpr TextPair kOutputItem{"输出 %1", "Output %1"};
// The caption of this window's messages, and of the roll window's.
inline constexpr TextPair kCaptionOfMessages{"提示!", "Warning!"};
inline constexpr TextPair kSaved{"保存成功!", "Save Ok!"};
// %1: a panel number above 100.
inline constexpr TextPair kNoEntry{
    "%1号屏没有矩阵输出：只有1至100号屏有", "Panel %1 has no matrix output: only panels 1 to 100 have one"};
// A cell of the grid for screen readers: %1 the panel, %2 its output.
inline constexpr TextPair kCell{"%1号屏，矩阵输出 %2", "Panel %1, matrix output %2"};
inline constexpr TextPair kCellWithoutEntry{"%1号屏，没有矩阵输出", "Panel %1, no matrix output"};

} // namespace tessara::gui::outputtexts
