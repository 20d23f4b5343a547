/*
 * Holds the table that ties each command code to its English and Chinese names and to the way its
 * data bytes are read. The table is sorted by code, which is checked when compiling, because the
 * lookup is a binary search. Callers get a view of the table or a pointer into it, and both stay
 * valid for the whole run since the table is constant static data.
 */
#include "core/link/commandcodes.h"

#include <algorithm>

namespace tessara::link {

namespace {

using M = DataMeaning;

// A new code needs its row at the place its number gives, not at the end. The DataMeaning chosen
// here decides which bytes the decoder reads: Step looks at up to two, Clock at six and Geometry
// at twelve, so it must fit the data length of the code's frame. The last field, left out in every
// row but SetAddress, marks a code carried by a data frame; the decoder gives no name to a code
// found in the other kind of frame.
constexpr CommandCode kCodes[] = {
    {code::Layout, "Layout", "布局", M::Layout},
    {code::VgaAdjust, "VGA auto adjust", "VGA自动调整", M::None},
    {code::Bezel, "Bezel compensation", "拼缝补偿", M::Bezels},
    {code::AutoAdc, "Auto ADC", "自动ADC", M::None},
    {code::SceneRecall, "Scene recall", "场景调入", M::Scene},
    {code::SceneStore, "Scene store", "场景保存", M::Scene},
    {code::SetSource, "Source", "信源", M::Source},
    {code::PowerOff, "Power off", "关机", M::None},
    {code::PowerOn, "Power on", "开机", M::None},
    {code::RemoteKey, "Remote key", "遥控按键", M::Value},
    {code::NoSignalScreen, "No-signal screen", "无信号画面", M::Value},
    {code::Freeze, "Freeze", "画面静止", M::None},
    {code::Brightness, "Brightness", "亮度", M::Step},
    {code::Contrast, "Contrast", "对比度", M::Step},
    {code::Saturation, "Saturation", "饱和度", M::Step},
    {code::Sharpness, "Sharpness", "锐度", M::Step},
    {code::Hue, "Hue", "色调", M::Step},
    {code::TemperatureRed, "Colour temperature red", "色温红", M::Step},
    {code::TemperatureGreen, "Colour temperature green", "色温绿", M::Step},
    {code::TemperatureBlue, "Colour temperature blue", "色温蓝", M::Step},
    {code::GainRed, "Gain red", "红增益", M::Step},
    {code::GainGreen, "Gain green", "绿增益", M::Step},
    {code::GainBlue, "Gain blue", "蓝增益", M::Step},
    {code::OffsetRed, "Offset red", "红偏移", M::Step},
    {code::OffsetGreen, "Offset green", "绿偏移", M::Step},
    {code::OffsetBlue, "Offset blue", "蓝偏移", M::Step},
    {code::Fan, "Fan", "风扇", M::Fan},
    {code::Backlight, "Backlight", "背光", M::Step},
    {code::VgaHPosition, "VGA horizontal position", "VGA水平位置", M::Step},
    {code::VgaVPosition, "VGA vertical position", "VGA垂直位置", M::Step},
    {code::VgaClock, "VGA clock", "VGA时钟", M::Step},
    {code::VgaPhase, "VGA phase", "VGA相位", M::Step},
    {code::HPosition, "Horizontal position", "水平位置", M::Step},
    {code::VPosition, "Vertical position", "垂直位置", M::Step},
    {code::HSize, "Horizontal size", "水平大小", M::Step},
    {code::VSize, "Vertical size", "垂直大小", M::Step},
    {code::SoftwareUpdate, "Software update", "软件升级", M::None},
    {code::UserReset, "User reset", "用户复位", M::None},
    {code::FactoryReset, "Factory reset", "出厂复位", M::None},
    {code::SwapPort, "Swap port", "端口交换", M::Value},
    {code::SwapChannel, "Swap channel", "通道交换", M::Value},
    {code::SwapPolarity, "Swap polarity", "极性交换", M::Value},
    {code::PanelTiming, "Panel timing mode", "屏时序模式", M::Value},
    {code::PanelBits, "Panel bit mode", "屏位数模式", M::Value},
    {code::PanelRestore, "Panel restore", "屏参数恢复", M::None},
    {code::AdcGainRed, "ADC gain red", "ADC红增益", M::Step},
    {code::AdcGainGreen, "ADC gain green", "ADC绿增益", M::Step},
    {code::AdcGainBlue, "ADC gain blue", "ADC蓝增益", M::Step},
    {code::ScreenSaver, "Screen saver", "屏幕保护", M::Value},
    {code::Version, "Version", "版本", M::Value},
    {code::ColourRestore, "Colour restore", "色彩恢复", M::None},
    {code::HdmiExtend, "HDMI extend", "HDMI扩展", M::Value},
    {code::HdmiStrengthen, "HDMI strengthen", "HDMI增强", M::Value},
    {code::Clock, "Clock", "时钟", M::Clock},
    {code::PowerClock, "Timed power", "定时开关机", M::PowerClock},
    {code::Logo, "Logo", "标志", M::Value},
    {code::Rotate, "Rotation", "旋转", M::Value},
    {code::TimeDisplay, "Time display", "时间显示", M::Value},
    {code::PictureEffect, "Picture effect", "画面效果", M::Value},
    {code::IrregularHPosition, "Irregular horizontal position", "任意拼接水平位置", M::Step},
    {code::IrregularHSize, "Irregular horizontal size", "任意拼接水平大小", M::Step},
    {code::IrregularVPosition, "Irregular vertical position", "任意拼接垂直位置", M::Step},
    {code::IrregularVSize, "Irregular vertical size", "任意拼接垂直大小", M::Step},
    {code::IrregularGeometry, "Irregular merge geometry", "任意拼接几何", M::Geometry},
    {code::IrregularMerge, "Irregular merge mode", "任意拼接模式", M::Value},
    {code::ColourBalance, "Colour balance", "色平衡", M::Colour},
    {code::ColourReset, "Colour reset", "色彩复位", M::None},
    {code::ColourSave, "Colour save", "色彩保存", M::None},
    {code::ColourLoad, "Colour load", "色彩调入", M::None},
    {code::TabletLayout, "Tablet layout", "平板布局", M::Value},
    {code::ShowAddress, "Show addresses", "显示地址", M::None},
    {code::SetAddress, "Set address", "设置地址", M::Address, true},
};

// A row out of order stops the build here instead of making findCommandCode miss codes. Equal
// neighbours pass this test, so keeping one row per code is up to whoever edits the table.
static_assert(std::is_sorted(
    std::begin(kCodes), std::end(kCodes), [](const CommandCode& a, const CommandCode& b) { return a.code < b.code; }));

} // namespace

std::span<const CommandCode> commandCodes()
{
    return kCodes;
}

// The result points into kCodes, so the caller must not free it and may keep it.
const CommandCode* findCommandCode(std::uint8_t value)
{
    const auto it = std::lower_bound(std::begin(kCodes), std::end(kCodes), value,
        [](const CommandCode& entry, std::uint8_t c) { return entry.code < c; });
    // lower_bound gives the first row whose code is not below value, which may be a different code
    // or the end. For 0x13 it stops at Bezel (0x14), and the comparison turns that into nullptr;
    // for 0x84 it runs to the end, which must be tested before the row is read.
    return it != std::end(kCodes) && it->code == value ? &*it : nullptr;
}

} // namespace tessara::link
