#include "core/link/commandcodes.h"

#include <algorithm>

namespace tessara::link {

namespace {

using M = DataMeaning;

constexpr CommandCode kCodes[] = {
    {code::Layout, "Layout", M::Layout},
    {code::VgaAdjust, "VGA auto adjust", M::None},
    {code::Bezel, "Bezel compensation", M::Bezels},
    {code::AutoAdc, "Auto ADC", M::None},
    {code::SceneRecall, "Scene recall", M::Scene},
    {code::SceneStore, "Scene store", M::Scene},
    {code::SetSource, "Source", M::Source},
    {code::PowerOff, "Power off", M::None},
    {code::PowerOn, "Power on", M::None},
    {code::RemoteKey, "Remote key", M::Value},
    {code::NoSignalScreen, "No-signal screen", M::Value},
    {code::Freeze, "Freeze", M::None},
    {code::Brightness, "Brightness", M::Step},
    {code::Contrast, "Contrast", M::Step},
    {code::Saturation, "Saturation", M::Step},
    {code::Sharpness, "Sharpness", M::Step},
    {code::Hue, "Hue", M::Step},
    {code::TemperatureRed, "Colour temperature red", M::Step},
    {code::TemperatureGreen, "Colour temperature green", M::Step},
    {code::TemperatureBlue, "Colour temperature blue", M::Step},
    {code::GainRed, "Gain red", M::Step},
    {code::GainGreen, "Gain green", M::Step},
    {code::GainBlue, "Gain blue", M::Step},
    {code::OffsetRed, "Offset red", M::Step},
    {code::OffsetGreen, "Offset green", M::Step},
    {code::OffsetBlue, "Offset blue", M::Step},
    {code::Fan, "Fan", M::Fan},
    {code::Backlight, "Backlight", M::Step},
    {code::VgaHPosition, "VGA horizontal position", M::Step},
    {code::VgaVPosition, "VGA vertical position", M::Step},
    {code::VgaClock, "VGA clock", M::Step},
    {code::VgaPhase, "VGA phase", M::Step},
    {code::HPosition, "Horizontal position", M::Step},
    {code::VPosition, "Vertical position", M::Step},
    {code::HSize, "Horizontal size", M::Step},
    {code::VSize, "Vertical size", M::Step},
    {code::SoftwareUpdate, "Software update", M::None},
    {code::UserReset, "User reset", M::None},
    {code::FactoryReset, "Factory reset", M::None},
    {code::SwapPort, "Swap port", M::Value},
    {code::SwapChannel, "Swap channel", M::Value},
    {code::SwapPolarity, "Swap polarity", M::Value},
    {code::PanelTiming, "Panel timing mode", M::Value},
    {code::PanelBits, "Panel bit mode", M::Value},
    {code::PanelRestore, "Panel restore", M::None},
    {code::AdcGainRed, "ADC gain red", M::Step},
    {code::AdcGainGreen, "ADC gain green", M::Step},
    {code::AdcGainBlue, "ADC gain blue", M::Step},
    {code::ScreenSaver, "Screen saver", M::Value},
    {code::Version, "Version", M::Value},
    {code::ColourRestore, "Colour restore", M::None},
    {code::HdmiExtend, "HDMI extend", M::Value},
    {code::HdmiStrengthen, "HDMI strengthen", M::Value},
    {code::Clock, "Clock", M::Clock},
    {code::PowerClock, "Timed power", M::PowerClock},
    {code::Logo, "Logo", M::Value},
    {code::Rotate, "Rotation", M::Value},
    {code::TimeDisplay, "Time display", M::Value},
    {code::PictureEffect, "Picture effect", M::Value},
    {code::IrregularHPosition, "Irregular horizontal position", M::Step},
    {code::IrregularHSize, "Irregular horizontal size", M::Step},
    {code::IrregularVPosition, "Irregular vertical position", M::Step},
    {code::IrregularVSize, "Irregular vertical size", M::Step},
    {code::IrregularGeometry, "Irregular merge geometry", M::Geometry},
    {code::IrregularMerge, "Irregular merge mode", M::Value},
    {code::ColourBalance, "Colour balance", M::Colour},
    {code::ColourReset, "Colour reset", M::None},
    {code::ColourSave, "Colour save", M::None},
    {code::ColourLoad, "Colour load", M::None},
    {code::TabletLayout, "Tablet layout", M::Value},
    {code::ShowAddress, "Show addresses", M::None},
    {code::SetAddress, "Set address", M::Address, true},
};

static_assert(std::is_sorted(
    std::begin(kCodes), std::end(kCodes), [](const CommandCode& a, const CommandCode& b) { return a.code < b.code; }));

} // namespace

std::span<const CommandCode> commandCodes()
{
    return kCodes;
}

const CommandCode* findCommandCode(std::uint8_t value)
{
    const auto it = std::lower_bound(std::begin(kCodes), std::end(kCodes), value,
        [](const CommandCode& entry, std::uint8_t c) { return entry.code < c; });
    return it != std::end(kCodes) && it->code == value ? &*it : nullptr;
}

} // namespace tessara::link
