/*
 * Keeps the wording of the settings window apart from its logic, as compile-time pairs with the
 * Chinese text first and the English second. The caption table is keyed by control name, while the
 * remaining pairs stand alone for the window's title, choices and messages.
 */
#pragma once

// The settings window's texts: the captions of its controls and its messages.

#include "gui/widgets/texttable.h"

namespace tessara::gui::picturetexts {

// Shared by the backlight and fan buttons in the table below, so a change here alters both; it
// must stay above the table that uses it.
inline constexpr TextPair kSet{"设置", "Set"};

// The names are keys that hold for this window only: Label1 is the brightness here but the screen
// length in the irregular merge window. The backlight limits appear in the Label23 caption and
// again in kBacklightRange, so the two must change together.
inline constexpr ControlText kControls[] = {
    {"RadioGroupDest", {"调整目标", "Adjust Object"}},
    {"Label6", {"调整范围", "Adjust Range"}},
    {"btnClose", {"退出", "Exit"}},

    {"TabSheet1", {"色彩调整", "Picture"}},
    {"Label1", {"亮度", "Brightness"}},
    {"Label2", {"对比度", "Contrast"}},
    {"Label3", {"色度", "Color"}},
    {"Label4", {"锐度", "Sharpness"}},
    {"Label5", {"色调", "Tint"}},
    {"btnResume", {"一键颜色校正", "Color Restore"}},

    {"TabSheet2", {"几何调整", "Geometry"}},
    {"Label9", {"水平位置", "HPosition"}},
    {"Label11", {"水平大小", "HSize"}},
    {"Label12", {"垂直位置", "VPosition"}},
    {"Label13", {"垂直大小", "VSize"}},
    {"Label17", {"时钟", "Clock"}},
    {"Label18", {"相位", "Phase"}},
    {"Label_ADC_Adjust", {"ADC调整", "ADC Adjust"}},
    {"adcRedGainLabel", {"R-GAIN:", "R-GAIN:"}},
    {"adcGreenGainLabel", {"G-GAIN:", "G-GAIN:"}},
    {"adcBlueGainLabel", {"B-GAIN:", "B-GAIN:"}},

    {"TabSheet3", {"色温调整", "Color Temp."}},
    {"Label14", {"红色", "Red"}},
    {"Label15", {"绿色", "Green"}},
    {"Label16", {"蓝色", "Blue"}},
    {"Label_WhiteBalance", {"白平衡调整", "White Balance"}},
    {"gainRedLabel", {"R-GAIN：", "R-GAIN:"}},
    {"gainGreenLabel", {"G-GAIN：", "G-GAIN:"}},
    {"gainBlueLabel", {"B-GAIN：", "B-GAIN:"}},
    {"offsetRedLabel", {"R-OFFSET：", "R-OFFSET:"}},
    {"offsetGreenLabel", {"G-OFFSET：", "G-OFFSET:"}},
    {"offsetBlueLabel", {"B-OFFSET：", "B-OFFSET:"}},
    {"color_save", {"保存", "Save"}},
    {"color_load", {"载入", "Load"}},

    {"TabSheet4", {"系统调整", "System"}},
    {"Label23", {"背光(0-255)", "Backlight(0-255)"}},
    {"ButtonBLSet", kSet},
    {"btnVGAAjustColor", {"VGA颜色自动调整", "Auto ADC"}},
    {"factoryReset", {"工厂复位", "Factory Reset"}},
    {"ButtonUpgrade", {"软件升级", "Software Update"}},
    {"ButtonSetBlack", {"无信号黑屏", "Black Screen On"}},
    {"ButtonSetBlue", {"无信号蓝屏", "Blue Screen On"}},
    {"ButtonBlackLightOff", {"无信号关背光", "Blacklight OFF"}},

    {"TabSheet5", {"风扇调整", "Fan"}},
    {"Label32", {"风扇开启温度", "Fan open temp."}},
    {"RadioGroupFanMode", {"风扇控制", "Fan Switch"}},
    {"ButtonSetFan", kSet},

    {"TabSheet6", {"屏参设置", "Panel"}},
    {"RadioGroup_SwapPor", {"SwapPort", "SwapPort"}},
    {"RadioGroup_SwapCh", {"SwapCh", "SwapCh"}},
    {"RadioGroup_Swap_Pol", {"SwapPol", "SwapPol"}},
    {"RadioGroupTiMode", {"TiMode", "TiMode"}},
    {"RadioGroup_TiBitMode", {"TiBitMode", "TiBitMode"}},
    {"Button_Restore", {"恢复默认值", "Restore"}},
};

// Reads the same as kSet in Chinese but differs in English, "Setting" against "Set", so one can't
// replace the other.
inline constexpr TextPair kCaption{"设置", "Setting"};
// The colour adjustment's target: the video inputs or VGA.
inline constexpr TextPair kVideoTarget{"视频", "Video"};
// The items of the fan mode group, in the order of the modes.
inline constexpr TextPair kFanModes[] = {{"关", "Off"}, {"智能", "Auto"}, {"最大", "Max"}};
// Worded as a question, so it needs a box that offers a choice.
inline constexpr TextPair kFactoryResetAsk{"确定要工厂复位吗？", "Factory Reset？"};
// A backlight value that is not a whole number 0 ... 255 is not sent.
inline constexpr TextPair kBacklightRange{
    "背光值须为0到255之间的整数，未发送！", "The backlight must be a whole number from 0 to 255. Nothing was sent!"};
// The limits 40 and 60 are written into both languages, with no placeholders to fill, so a changed
// range has to be edited here as well.
inline constexpr TextPair kFanRange{
    "风扇开启温度须为40到60℃，未发送！", "The fan open temperature must be 40 to 60 ℃. Nothing was sent!"};
// The ADC gains belong to the VGA input path.
inline constexpr TextPair kAdcVgaOnly{
    "ADC调整只作用于VGA，请选择调整目标VGA！", "ADC gains adjust the VGA input only: choose the target VGA!"};

} // namespace tessara::gui::picturetexts
