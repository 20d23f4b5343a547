#pragma once

// The administrator window's texts: the captions of its controls and its messages.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::admintexts {

std::span<const ControlText> controls();

inline constexpr TextPair kCaption{"管理员", "Administrator"};
inline constexpr TextPair kLoginRefusedCaption{"提示!", "Warning!"};
inline constexpr TextPair kLoginRefused{"密码错误！", "Invalid password！"};
// The password change speaks English in both languages.
inline constexpr TextPair kErrorCaption{"Error", "Error"};
inline constexpr TextPair kInfoCaption{"Info", "Info"};
inline constexpr TextPair kOldPasswordWrong{"Invalid old password.", "Invalid old password."};
inline constexpr TextPair kConfirmationDiffers{
    "Confirm password be differ from New password.", "Confirm password be differ from New password."};
inline constexpr TextPair kChangeFailed{"Change password failed.", "Change password failed."};
inline constexpr TextPair kChanged{"Change Password OK!.", "Change Password OK!."};

} // namespace tessara::gui::admintexts
