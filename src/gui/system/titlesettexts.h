#pragma once

// The title and logo window's texts.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::titlesettexts {

std::span<const ControlText> controls();

inline constexpr TextPair kCaption{"标题设置", "Title Set"};
inline constexpr TextPair kPictureDialog{"打开图片", "Open Picture"};
inline constexpr TextPair kPictures{"图片", "Pictures"};
inline constexpr TextPair kPreview{"Logo预览", "Logo preview"};

} // namespace tessara::gui::titlesettexts
