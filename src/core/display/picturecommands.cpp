/*
 * Keeps the commands of the settings window's buttons and panel choices as constant tables, and
 * builds the frames whose data depends on what the operator enters. A button is looked up by
 * control name, and its row already holds the finished frame for each target. Panel, backlight and
 * fan input is checked first, and a value out of range gives no frame. Whatever the source, a
 * frame can then go to sendToSelection, which puts it on the plan for a region. The tables are
 * fixed at compile time, so lookups change no state.
 */
#include "core/display/picturecommands.h"

#include <algorithm>

namespace tessara::display {

namespace {

// A frame always carries five data bytes, and those not given are zero. For example, frame(code,
// 4, kStepUp) has the data 4, 7, 0, 0, 0.
constexpr Frame frame(std::uint8_t code, std::uint8_t d0 = 0, std::uint8_t d1 = 0)
{
    return Frame{code, {d0, d1, 0, 0, 0}};
}

// A button that sends the same frame whatever the target.
constexpr ButtonCommand same(const char* control, const char* label, Group group, Enabled enabled, Frame f)
{
    // Both targets get the frame even when the enabled rule names one: the saturation rows are
    // VideoOnly, yet frameFor(Target::Vga) still returns their frame. The rule has to be checked
    // with enabledFor; a frame being present does not mean that the button is enabled.
    return {control, label, group, enabled, f, f};
}

// The Video path takes its geometry with a leading 4, the VGA path with the step alone.
constexpr ButtonCommand geometry(const char* control, const char* label, Enabled enabled,
    std::optional<std::uint8_t> videoCode, std::optional<std::uint8_t> vgaCode, std::uint8_t step)
{
    // The step sits in data byte 1 for Video and in byte 0 for VGA, so one step up in horizontal
    // position sends 4, 7 or just 7. A missing code becomes an empty optional. The optional type
    // is spelled out because a Frame and nullopt have no common type for the conditional.
    return {control, label, Group::Geometry, enabled,
        videoCode ? std::optional<Frame>(frame(*videoCode, 4, step)) : std::nullopt,
        vgaCode ? std::optional<Frame>(frame(*vgaCode, step)) : std::nullopt};
}

// ADC gains exist on the VGA path only. With the Video target the button stays enabled but
// sends nothing: the frame it might send there would be a brightness command without a step,
// a command whose effect on the boxes nobody asked for.
constexpr ButtonCommand adc(const char* control, const char* label, std::uint8_t code, std::uint8_t step)
{
    // Since the row is enabled for both targets, the enabled rule does not reveal the missing
    // Video frame: the optional from frameFor must be tested before use.
    return {control, label, Group::Adc, Enabled::Always, std::nullopt, frame(code, step)};
}

constexpr std::uint8_t kUp = kStepUp;
constexpr std::uint8_t kDown = kStepDown;
constexpr Enabled kAlways = Enabled::Always;
constexpr Enabled kVideo = Enabled::VideoOnly;
constexpr Enabled kVga = Enabled::VgaOnly;

// Each control name appears once; findButton stops at the first match, so a second row with the
// same name would never be found by it. The two step buttons of one setting share a label. A label
// may be null, a control name may not, because the lookup compares it as text.
constexpr ButtonCommand kButtons[] = {
    same("ButtonBrightnessMins", "Label1", Group::Picture, kAlways, frame(link::code::Brightness, kDown)),
    same("ButtonBrightnessPlus", "Label1", Group::Picture, kAlways, frame(link::code::Brightness, kUp)),
    same("ButtonContrastMins", "Label2", Group::Picture, kAlways, frame(link::code::Contrast, kDown)),
    same("ButtonContrastPlus", "Label2", Group::Picture, kAlways, frame(link::code::Contrast, kUp)),
    same("ButtonSaturationMins", "Label3", Group::Picture, kVideo, frame(link::code::Saturation, kDown)),
    same("ButtonSaturationPlus", "Label3", Group::Picture, kVideo, frame(link::code::Saturation, kUp)),
    same("ButtonSharpnessMins", "Label4", Group::Picture, kVideo, frame(link::code::Sharpness, kDown)),
    same("ButtonSharpnessPlus", "Label4", Group::Picture, kVideo, frame(link::code::Sharpness, kUp)),
    same("ButtonHueMins", "Label5", Group::Picture, kVideo, frame(link::code::Hue, kDown)),
    same("ButtonHuePlus", "Label5", Group::Picture, kVideo, frame(link::code::Hue, kUp)),
    same("btnResume", nullptr, Group::ColourRestore, kAlways, frame(link::code::ColourRestore)),

    geometry("ButtonHPositionMinus", "Label9", kAlways, link::code::HPosition, link::code::VgaHPosition, kDown),
    geometry("ButtonHPositionPlus", "Label9", kAlways, link::code::HPosition, link::code::VgaHPosition, kUp),
    geometry("ButtonHSizeMinus", "Label11", kVideo, link::code::HSize, std::nullopt, kDown),
    geometry("ButtonHSizePlus", "Label11", kVideo, link::code::HSize, std::nullopt, kUp),
    geometry("ButtonVPositionMinus", "Label12", kAlways, link::code::VPosition, link::code::VgaVPosition, kDown),
    geometry("ButtonVPositionPlus", "Label12", kAlways, link::code::VPosition, link::code::VgaVPosition, kUp),
    geometry("ButtonVSizeMinus", "Label13", kVideo, link::code::VSize, std::nullopt, kDown),
    geometry("ButtonVSizePlus", "Label13", kVideo, link::code::VSize, std::nullopt, kUp),
    geometry("ButtonClockMinus", "Label17", kVga, std::nullopt, link::code::VgaClock, kDown),
    geometry("ButtonClockPlus", "Label17", kVga, std::nullopt, link::code::VgaClock, kUp),
    geometry("ButtonPhaseMinus", "Label18", kVga, std::nullopt, link::code::VgaPhase, kDown),
    geometry("ButtonPhasePlus", "Label18", kVga, std::nullopt, link::code::VgaPhase, kUp),
    adc("ButtonADC_R_GAIN_M", "adcRedGainLabel", link::code::AdcGainRed, kDown),
    adc("ButtonADC_R_GAIN_P", "adcRedGainLabel", link::code::AdcGainRed, kUp),
    adc("ButtonADC_G_GAIN_M", "adcGreenGainLabel", link::code::AdcGainGreen, kDown),
    adc("ButtonADC_G_GAIN_P", "adcGreenGainLabel", link::code::AdcGainGreen, kUp),
    adc("ButtonADC_B_GAIN_M", "adcBlueGainLabel", link::code::AdcGainBlue, kDown),
    adc("ButtonADC_B_GAIN_P", "adcBlueGainLabel", link::code::AdcGainBlue, kUp),

    same("ButtonTemRMinus", "Label14", Group::Colour, kAlways, frame(link::code::TemperatureRed, kDown)),
    same("ButtonTemRPlus", "Label14", Group::Colour, kAlways, frame(link::code::TemperatureRed, kUp)),
    same("ButtonTemGMinus", "Label15", Group::Colour, kAlways, frame(link::code::TemperatureGreen, kDown)),
    same("ButtonTemGPlus", "Label15", Group::Colour, kAlways, frame(link::code::TemperatureGreen, kUp)),
    same("ButtonTemBMinus", "Label16", Group::Colour, kAlways, frame(link::code::TemperatureBlue, kDown)),
    same("ButtonTemBPlus", "Label16", Group::Colour, kAlways, frame(link::code::TemperatureBlue, kUp)),
    same("ButtonGainRM", "gainRedLabel", Group::Colour, kAlways, frame(link::code::GainRed, kDown)),
    same("ButtonGainRP", "gainRedLabel", Group::Colour, kAlways, frame(link::code::GainRed, kUp)),
    same("ButtonGainGM", "gainGreenLabel", Group::Colour, kAlways, frame(link::code::GainGreen, kDown)),
    same("ButtonGainGP", "gainGreenLabel", Group::Colour, kAlways, frame(link::code::GainGreen, kUp)),
    same("ButtonGainBM", "gainBlueLabel", Group::Colour, kAlways, frame(link::code::GainBlue, kDown)),
    same("ButtonGainBP", "gainBlueLabel", Group::Colour, kAlways, frame(link::code::GainBlue, kUp)),
    same("ButtonOffsetRM", "offsetRedLabel", Group::Colour, kAlways, frame(link::code::OffsetRed, kDown)),
    same("ButtonOffsetRP", "offsetRedLabel", Group::Colour, kAlways, frame(link::code::OffsetRed, kUp)),
    same("ButtonOffsetGM", "offsetGreenLabel", Group::Colour, kAlways, frame(link::code::OffsetGreen, kDown)),
    same("ButtonOffsetGP", "offsetGreenLabel", Group::Colour, kAlways, frame(link::code::OffsetGreen, kUp)),
    same("ButtonOffsetBM", "offsetBlueLabel", Group::Colour, kAlways, frame(link::code::OffsetBlue, kDown)),
    same("ButtonOffsetBP", "offsetBlueLabel", Group::Colour, kAlways, frame(link::code::OffsetBlue, kUp)),
    same("color_save", nullptr, Group::ColourStore, kAlways, frame(link::code::ColourSave)),
    same("color_load", nullptr, Group::ColourStore, kAlways, frame(link::code::ColourLoad)),

    same("ButtonBLMinus", "Label23", Group::System, kAlways, frame(kCodeBacklight, kDown)),
    same("ButtonBLPlus", "Label23", Group::System, kAlways, frame(kCodeBacklight, kUp)),
    same("ButtonSetBlue", nullptr, Group::System, kAlways, frame(link::code::NoSignalScreen, 1)),
    same("ButtonSetBlack", nullptr, Group::System, kAlways, frame(link::code::NoSignalScreen, 2)),
    same("ButtonBlackLightOff", nullptr, Group::System, kAlways, frame(link::code::NoSignalScreen, 3)),
    same("ButtonUpgrade", nullptr, Group::System, kAlways, frame(link::code::SoftwareUpdate)),
    same("btnVGAAjustColor", nullptr, Group::AutoAdc, kAlways, frame(link::code::AutoAdc)),
    same("factoryReset", nullptr, Group::FactoryReset, kAlways, frame(link::code::FactoryReset)),
    same("Button_Restore", nullptr, Group::PanelRestore, kAlways, frame(link::code::PanelRestore)),
};

// PanelChoice holds only a span, so these values are named arrays that live as long as the
// program.
constexpr std::uint8_t kZeroOne[] = {0, 1};
// Here the item number and the value sent differ: items 0, 1 and 2 send 0, 2 and 3.
constexpr std::uint8_t kBitModes[] = {0, 2, 3};

// The last field marks the choices meant for engineering mode only. panelFrame does not look at
// it, so the caller has to apply it.
constexpr PanelChoice kPanelChoices[] = {
    {"RadioGroup_SwapPor", link::code::SwapPort, kZeroOne, true},
    {"RadioGroup_SwapCh", link::code::SwapChannel, kZeroOne, true},
    {"RadioGroup_Swap_Pol", link::code::SwapPolarity, kZeroOne, true},
    {"RadioGroupTiMode", link::code::PanelTiming, kZeroOne, false},
    {"RadioGroup_TiBitMode", link::code::PanelBits, kBitModes, false},
};

} // namespace

std::span<const ButtonCommand> buttonCommands()
{
    return kButtons;
}

const ButtonCommand* findButton(std::string_view control)
{
    // The comparison is by content and case-sensitive, because control is a string_view; two plain
    // char pointers would compare addresses. An unknown or empty name gives nullptr, and a pointer
    // that is found refers to the constant table and stays valid.
    const auto* found = std::find_if(
        std::begin(kButtons), std::end(kButtons), [&](const ButtonCommand& row) { return row.control == control; });
    return found == std::end(kButtons) ? nullptr : found;
}

std::span<const PanelChoice> panelChoices()
{
    return kPanelChoices;
}

std::optional<Frame> panelFrame(const PanelChoice& choice, int item)
{
    // The item is a position in values, not the value itself. The test for a negative number has
    // to come before the cast below, which would turn -1 into a huge index. With the three bit
    // modes, item 2 sends 3 and item 3 gives nothing.
    if (item < 0 || item >= static_cast<int>(choice.values.size()))
        return std::nullopt;
    return frame(choice.code, choice.values[static_cast<std::size_t>(item)]);
}

std::optional<std::uint8_t> backlightValue(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // The text is read as an int and checked before it is narrowed, so 256 is refused instead of
    // wrapping to 0. Empty text and text such as "12a" leave ok false.
    if (!ok || value < kBacklightMin || value > kBacklightMax)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

Frame backlightFrame(std::uint8_t value)
{
    // Byte 0 says "set" and byte 1 holds the value, so 128 is sent as 9, 128. The step buttons use
    // the same code with 7 or 8 in byte 0 and no value.
    return frame(kCodeBacklight, kStepSet, value);
}

std::optional<Frame> fanFrame(int mode, int temperature)
{
    // Both numbers are checked as ints, before the casts: a mode of 256 would otherwise become 0,
    // which is Off.
    if (mode < static_cast<int>(FanMode::Off) || mode > static_cast<int>(FanMode::Max))
        return std::nullopt;
    // The temperature is checked in every mode, so even Off needs one from 40 to 60, both ends
    // included. Auto at 50 degrees gives the data 1, 50.
    if (temperature < kFanMinTemperature || temperature > kFanMaxTemperature)
        return std::nullopt;
    return frame(kCodeFan, static_cast<std::uint8_t>(mode), static_cast<std::uint8_t>(temperature));
}

void sendToSelection(link::PlanBuilder& plan, const Frame& frame, const link::Region& selection)
{
    // The parameter hides the helper frame() inside this function. Code and data are passed on
    // separately, and no pause is added here, unlike in sendAddress.
    plan.SendToSelection(frame.code, selection, frame.data);
}

} // namespace tessara::display
