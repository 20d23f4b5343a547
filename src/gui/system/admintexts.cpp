/*
 * Pairs control names with their Chinese and English captions and hands the table out as a
 * read-only span; the array has static storage, so the span never outlives its data.
 */
#include "gui/system/admintexts.h"

namespace tessara::gui::admintexts {

namespace {
constexpr ControlText kControls[] = {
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
} // namespace

std::span<const ControlText> controls()
{
    return kControls;
}

} // namespace tessara::gui::admintexts
