#pragma once

// The main window's texts: the captions of its controls and the texts of its messages.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::maintexts {

std::span<const ControlText> controls();
// The accessible names of the controls whose own text does not tell them apart.
std::span<const ControlText> accessibleNames();

inline constexpr TextPair kMissingFile{"找不到文件：", "can't find the file:"};
inline constexpr TextPair kUserResetQuestion{"确定要用户复位吗?", "User Reset?"};
inline constexpr TextPair kOperator{"操作员", "Operator"};
inline constexpr TextPair kAdministrator{"管理员", "Administrator"};
inline constexpr TextPair kConnect{"打开", "Open"};
inline constexpr TextPair kDisconnect{"关闭", "Close"};
// Followed by the file and the reason.
inline constexpr TextPair kWriteFailed{
    "文件保存失败，原文件保持不变：", "A file could not be saved; it is as it was: "};
inline constexpr TextPair kCannotWrite{
    "数据文件夹不能写入，更改不会被保存：", "The data folder cannot be written; changes will not be kept: "};

} // namespace tessara::gui::maintexts
