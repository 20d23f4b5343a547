#pragma once

// The settings window's texts: the captions of its controls and its messages.

#include "gui/widgets/texttable.h"

#include <span>

namespace tessara::gui::picturetexts {

std::span<const ControlText> controls();

inline constexpr TextPair kCaption{"设置", "Setting"};
inline constexpr TextPair kSet{"设置", "Set"};
// The items of the fan mode group, in the order of the modes.
inline constexpr TextPair kFanModes[] = {{"关", "Off"}, {"智能", "Auto"}, {"最大", "Max"}};
inline constexpr TextPair kFactoryResetAsk{"确定要工厂复位吗？", "Factory Reset？"};
// A backlight value that is not a whole number 0 ... 255 is not sent.
inline constexpr TextPair kBacklightRange{
    "背光值须为0到255之间的整数，未发送！", "The backlight must be a whole number from 0 to 255. Nothing was sent!"};
inline constexpr TextPair kFanRange{
    "风扇开启温度须为40到60℃，未发送！", "The fan open temperature must be 40 to 60 ℃. Nothing was sent!"};
// The ADC gains belong to the VGA input path.
inline constexpr TextPair kAdcVgaOnly{
    "ADC调整只作用于VGA，请选择调整目标VGA！", "ADC gains adjust the VGA input only: choose the target VGA!"};

} // namespace tessara::gui::picturetexts
