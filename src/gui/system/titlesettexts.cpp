/*
 * Pairs the object names of the title and logo window's controls with their Chinese and English
 * captions, and hands them out as a span over static storage.
 */
#include "gui/system/titlesettexts.h"

namespace tessara::gui::titlesettexts {

namespace {
constexpr ControlText kControls[] = {
    {"GroupBox1", {"标题", "Title"}},
    {"Button1", {"修改", "Change"}},
    {"GroupBox2", {"用户名称", "User Name"}},
    {"GroupBox4", {"公司网址", "Company Website"}},
    {"Button4", {"修改", "Change"}},
    {"GroupBox3", {"用户Logo", "User Logo"}},
    {"logo_load", {"打开", "Open"}},
    {"logo_ok", {"确定", "Ok"}},
    {"Button3", {"退出", "Exit"}},
};
} // namespace

std::span<const ControlText> controls()
{
    return kControls;
}

} // namespace tessara::gui::titlesettexts
