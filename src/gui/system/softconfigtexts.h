#pragma once

// The function settings window's texts: captions, the items of its radio groups and mode
// boxes, and its messages.

#include "gui/widgets/texttable.h"

#include <span>
#include <string_view>

namespace tessara::gui::softconfigtexts {

inline constexpr ControlText kControls[] = {
    {"RadioGroup1", {"屏保开关", "Screen Saver"}},
    {"RadioGroup_Merge_Mode", {"不规则拼接", "Irregular Merge"}},
    {"RadioGroup_Logo_Open", {"开机LOGO", "Power on LOGO"}},
    {"RadioGroup_Pictrue_Rotate", {"图像旋转", "Picture Rotate"}},
    {"RadioGroup_Time_Display", {"时间显示", "Time Display"}},
    {"RadioGroup_Picture", {"图像清晰度", "Pictrue Effect"}},
    {"strengthenGroup", {"HDMI/DVI信号增强 ", "HDMI/DVI Signal Strengthen"}},
    {"Button6", {"关", "Off"}},
    {"Button7", {"开", "On"}},
    {"extendGroup", {"HDMI/DVI扩展", "HDMI/DVI Extend"}},
    {"Button8", {"关", "Off"}},
    {"Button9", {"开", "On"}},
    {"layoutGroup", {"平板/手机布局", "Tablet/phone layout"}},
    {"Button11", {"关闭布局", "Layout off"}},
    {"Button12", {"IPAD V", "IPAD V"}},
    {"Button13", {"IPAD H", "IPAD H"}},
    {"Button14", {"IPHONE V", "IPHONE V"}},
    {"Button15", {"IPHONE H", "IPHONE H"}},
    {"Button2", {"版本信息", "Version"}},
    {"GroupBox_Clock_Timer", {"拼接盒定时开关机", "Box power clock"}},
    {"offTimerGroup", {"定时关机", "Timed power off"}},
    {"onTimerGroup", {"定时开机", "Timed power on"}},
    {"offModeLabel", {"关机模式", "Mode"}},
    {"onModeLabel", {"开机模式", "Mode"}},
    {"offTimeLabel", {"关机时间", "Power off"}},
    {"onTimeLabel", {"开机时间", "Power on"}},
    {"offHourLabel", {"小时", "Hour"}},
    {"offMinuteLabel", {"分", "Minute"}},
    {"onHourLabel", {"小时", "Hour"}},
    {"onMinuteLabel", {"分", "Minute"}},
    {"Button10", {"设置", "Set"}},
    {"Button_Time_Update", {"更新时间", "Update Time"}},
    {"rateGroup", {"矩阵独立串口", "Matrix only serial"}},
    {"rateLabel", {"矩阵使用独立串口波特率：", "Matrix only serial rate:"}},
    {"rateNote", {"修改波特率后独立串口要重新打开", "serial must restart after changing rate"}},
    {"Button3", {"设置", "Set"}},
    {"pcTimerGroup", {"电脑定时开关机", "PC power timer"}},
    {"pcOnLabel", {"开机时间", "Power on"}},
    {"pcOffLabel", {"关机时间", "Power off"}},
    {"pcOnHourLabel", {"小时", "Hour"}},
    {"pcOnMinuteLabel", {"分", "Minute"}},
    {"pcOffHourLabel", {"小时", "Hour"}},
    {"pcOffMinuteLabel", {"分", "Minute"}},
    {"Button4", {"开", "On"}},
    {"Button5", {"关", "Off"}},
    {"ButtonClose", {"关闭", "Close"}},
};

// The accessible names of the boxes, whose labels alone would not tell them apart.
inline constexpr ControlText kBoxNames[] = {
    {"offModeBox", {"关机模式", "Power off mode"}},
    {"offHourBox", {"关机小时", "Power off hour"}},
    {"offMinuteBox", {"关机分钟", "Power off minute"}},
    {"onModeBox", {"开机模式", "Power on mode"}},
    {"onHourBox", {"开机小时", "Power on hour"}},
    {"onMinuteBox", {"开机分钟", "Power on minute"}},
    {"ComboBox1", {"矩阵使用独立串口波特率", "Matrix only serial rate"}},
    {"Combo_PowerOn_H", {"电脑定时开机小时", "PC timer power on hour"}},
    {"ComboBox_PowerOn_M", {"电脑定时开机分钟", "PC timer power on minute"}},
    {"ComboBox_PowerOff_H", {"电脑定时关机小时", "PC timer power off hour"}},
    {"ComboBox_PowerOff_M", {"电脑定时关机分钟", "PC timer power off minute"}},
};

// The items of a radio group, in the order of the values they send.
struct RadioItems {
    std::string_view group;
    std::span<const TextPair> items;
};

inline constexpr TextPair kOffOn[] = {{"关", "Off"}, {"开", "On"}};
inline constexpr TextPair kRotations[]
    = {{"0", "0"}, {"180", "180"}, {"90", "90"}, {"270", "270"}, {"左右镜像", "LR MIR"}, {"上下镜像", "UPD_MIR"}};
inline constexpr TextPair kEffects[] = {{"清晰", "Mod1"}, {"标准", "Mod2"}};

inline constexpr RadioItems kRadioItems[] = {
    {"RadioGroup1", kOffOn},
    {"RadioGroup_Merge_Mode", kOffOn},
    {"RadioGroup_Logo_Open", kOffOn},
    {"RadioGroup_Pictrue_Rotate", kRotations},
    {"RadioGroup_Time_Display", kOffOn},
    {"RadioGroup_Picture", kEffects},
};

// The box clock timer's modes, by code.
inline constexpr TextPair kClockModes[] = {
    {"关", "Off"},
    {"一次", "Once"},
    {"每天", "Everyday"},
    {"星期一到星期五", "Mon to Friday"},
    {"星期一到星期六", "Mon to Sat"},
    {"星期一到星期日", "Mon to Sun"},
    {"星期日", "Sunday"},
};

inline constexpr TextPair kCaption{"功能设置", "Functiog Set"};
inline constexpr TextPair kTimeConflict{"时间输入有冲突！", "Time input error!"};
inline constexpr TextPair kTimerOpen{"定时器正在运行", "Timer open"};
inline constexpr TextPair kTimerClosed{"定时器停止运行", "Timer close"};
// Added to a radio group's caption when its checked item is the one this run last sent: the
// boxes cannot be asked what they hold.
inline constexpr TextPair kLastSent{"（本次上次发送）", " (last sent)"};
// %1 is the text in the rate box.
inline constexpr TextPair kNoListedRate{
    "'%1'不是可选的波特率，没有保存", "'%1' is not one of the listed rates; nothing was stored"};

// What caused the commands, as the command monitor lists them.
inline constexpr TextPair kCausePowerClock{"拼接盒定时开关机", "Box power clock"};
inline constexpr TextPair kCauseClock{"拼接盒时钟", "Box clock"};
inline constexpr TextPair kCauseFunction{"功能设置", "Function setting"};

} // namespace tessara::gui::softconfigtexts
