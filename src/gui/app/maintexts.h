#pragma once

// The main window's texts: the captions of its controls and the texts of its messages.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::maintexts {

std::span<const ControlText> controls();

inline constexpr TextPair kWarning{"提示", "Warning"};
inline constexpr TextPair kMissingFile{"找不到文件：", "can't find the file:"};
inline constexpr TextPair kPortOpenError{"串口被占用或者不存在此串口,请检查串口!", "COM open error,please check it!"};
inline constexpr TextPair kStopRollPolling{"矩阵轮询启用中，请停止矩阵轮询!", "Please stop matrix roll polling!"};
inline constexpr TextPair kUserResetQuestion{"确定要用户复位吗?", "User Reset?"};
inline constexpr TextPair kOperator{"操作员", "Operator"};
inline constexpr TextPair kAdministrator{"管理员", "Administrator"};
inline constexpr TextPair kRenameCaption{"修改名称", "Rename"};
inline constexpr TextPair kRenamePrompt{"新的名称   ", "New name  "};
inline constexpr TextPair kConnect{"打开", "Open"};
inline constexpr TextPair kDisconnect{"关闭", "Close"};
// An address box that a scene save reads as a number; %1 is its text.
inline constexpr TextPair kNotAnInteger{"'%1'不是有效的整数值", "'%1' is not a valid integer value"};

} // namespace tessara::gui::maintexts
