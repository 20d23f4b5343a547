/*
 * Keeps the administrator window's wording as compile-time constants, Chinese first and English
 * second, from which a caller picks by language. The control captions are a table keyed by object
 * name, while titles and messages are separate pairs. Some messages are only a beginning or a
 * pattern, which the caller completes after choosing the language.
 */
#pragma once

// The administrator window's texts: the captions of its controls and its messages.

#include "gui/widgets/texttable.h"

namespace tessara::gui::admintexts {

// The first string of a row must equal the control's object name, since that is what ties a
// caption to its widget; renaming one side alone breaks the pairing.
inline constexpr ControlText kControls[] = {
    {"LabelUser", {"用户名", "User name"}},
    {"Label1", {"输入管理员密码", "Administrator password"}},
    {"ButtonLogin", {"登录", "Login"}},
    {"ButtonUnlogin", {"注销", "Logout"}},
    {"ButtonPwd", {"修改密码", "Change password"}},
    {"ButtonClose", {"关闭", "Close"}},
    {"Label2", {"旧密码", "Old password"}},
    {"Label3", {"新密码", "New password"}},
    {"Label4", {"确认密码", "Input Again"}},
    {"ButtonChangePwd", {"修改密码", "Change password"}},
};

inline constexpr TextPair kCaption{"管理员", "Administrator"};
inline constexpr TextPair kLoginRefusedCaption{"提示!", "Warning!"};
inline constexpr TextPair kLoginRefused{"密码错误！", "Invalid password！"};
inline constexpr TextPair kNameOrPasswordRefused{"用户名或密码错误！", "Invalid user name or password！"};
inline constexpr TextPair kNoPasswordSet{"尚未设置管理员密码。请在终端中用 tessara-ctl set-password 设置。",
    "No administrator password is set. Set one in a terminal with: tessara-ctl set-password"};
// Ends with a colon and, in English, a space, so that the reason can be appended directly.
inline constexpr TextPair kAuditOff{
    "审计日志已关闭，登录不再记录：", "The audit log is off, logins are not recorded: "};
inline constexpr TextPair kViewerOnly{"此用户只能查看，不能以操作员或管理员身份登录。",
    "This user may only look and cannot log in as an operator or administrator."};
// The password change speaks English in both languages.
inline constexpr TextPair kErrorCaption{"Error", "Error"};
inline constexpr TextPair kInfoCaption{"Info", "Info"};
inline constexpr TextPair kOldPasswordWrong{"Invalid old password.", "Invalid old password."};
inline constexpr TextPair kConfirmationDiffers{
    "Confirm password be differ from New password.", "Confirm password be differ from New password."};
inline constexpr TextPair kChangeFailed{"Change password failed.", "Change password failed."};
inline constexpr TextPair kChanged{"Change Password OK!.", "Change Password OK!."};
// While users exist, the password changed is the logged-in user's.
inline constexpr TextPair kLogInFirst{"请先用用户名和密码登录，再修改自己的密码。",
    "Log in with your user name and password first, then change your password."};
// %1 takes the user's name; both languages need the placeholder, as the same argument is filled in
// whichever text is chosen.
inline constexpr TextPair kUserPasswordChanged{"用户 %1 的密码已修改。", "The password of %1 is changed."};
inline constexpr TextPair kUserPasswordRefused{"密码未修改：", "The password is not changed: "};

} // namespace tessara::gui::admintexts
