#pragma once

// The irregular merge window's texts. Its refusals have always been in Chinese only and are
// shown so in both languages, under the caption kWarning.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::freemergetexts {

std::span<const ControlText> controls();

inline constexpr TextPair kCaption{"任意拼接设置", "Irregular Merge Set"};
inline constexpr const char* kWarning = "警告";
inline constexpr const char* kNoLength = "幕墙总长度不能为零！";
inline constexpr const char* kNoHeight = "幕墙总高度不能为零！";
inline constexpr const char* kNoHSize = "单元水平大小不能为零！";
inline constexpr const char* kNoVSize = "单元垂直大小不能为零！";
inline constexpr const char* kCellWider = "幕墙总长度不能小于单元水平大小！";
inline constexpr const char* kCellHigher = "幕墙总高度不能小于单元垂直大小！";
// %1 names the box (its Chinese label), %2 and %3 the range.
inline constexpr const char* kOutOfRange = "%1超出范围（%2至%3）！";

} // namespace tessara::gui::freemergetexts
