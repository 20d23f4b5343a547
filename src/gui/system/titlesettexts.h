/*
 * Gives each text in Chinese and then in English. The control table is keyed by object name, so a
 * control renamed in titleset.cpp has to be renamed here too.
 */
#pragma once

// The title and logo window's texts.

#include "gui/widgets/texttable.h"

namespace tessara::gui::titlesettexts {

inline constexpr ControlText kControls[] = {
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

inline constexpr TextPair kCaption{"标题设置", "Title Set"};
inline constexpr TextPair kPictureDialog{"打开图片", "Open Picture"};
// Becomes the label of the file dialog's filter, in front of the patterns in parentheses.
inline constexpr TextPair kPictures{"图片", "Pictures"};
inline constexpr TextPair kNotAWebAddress{"公司网址须以 http:// 或 https:// 开头，例如 https://www.example.com",
    "The company website must be an http:// or https:// address, such as https://www.example.com"};
inline constexpr TextPair kPreview{"Logo预览", "Logo preview"};

} // namespace tessara::gui::titlesettexts
