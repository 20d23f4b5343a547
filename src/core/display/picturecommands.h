#pragma once

// The settings window's commands, as data: which frame each of its buttons and choices sends
// to the selection for the target the operator adjusts (the Video or the VGA input path), and
// with which target each control is enabled. Every command is one command frame with the
// selection's region bytes, then the region pause.

#include "core/display/stepbyte.h"
#include "core/link/commandcodes.h"
#include "core/link/plan.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tessara::display {

enum class Target : std::uint8_t { Video = 0, Vga = 1 };

inline constexpr std::uint8_t kCodeBacklight = link::code::Backlight;
inline constexpr std::uint8_t kCodeFan = link::code::Fan;

struct Frame {
    std::uint8_t code = 0;
    std::array<std::uint8_t, 5> data{};
    bool operator==(const Frame&) const = default;
};

// With which target a control is enabled.
enum class Enabled : std::uint8_t { Always, VideoOnly, VgaOnly };
[[nodiscard]] constexpr bool enabledFor(Enabled rule, Target target)
{
    return rule == Enabled::Always || (rule == Enabled::VideoOnly) == (target == Target::Video);
}

// The window's groups of buttons, each served by one handler.
enum class Group : std::uint8_t {
    Picture,
    Geometry,
    Adc,
    Colour,
    ColourStore,   // save and load, only in engineering mode
    ColourRestore, // administrator only
    System,        // backlight steps, no-signal screen, software update
    AutoAdc,       // administrator only
    FactoryReset,  // asks first
    PanelRestore,
};

// A button that sends a fixed frame.
struct ButtonCommand {
    const char* control; // objectName of the button
    const char* label;   // objectName of the label of its row; nullptr when it has none
    Group group;
    Enabled enabled;
    std::optional<Frame> video; // nothing: the button sends nothing with this target
    std::optional<Frame> vga;

    [[nodiscard]] const std::optional<Frame>& frameFor(Target target) const
    {
        return target == Target::Video ? video : vga;
    }
};

std::span<const ButtonCommand> buttonCommands();
[[nodiscard]] const ButtonCommand* findButton(std::string_view control);

// A choice of the panel tab: choosing item i sends the code with data byte 0 = values[i].
struct PanelChoice {
    const char* control; // objectName of the group
    std::uint8_t code;
    std::span<const std::uint8_t> values;
    bool engineeringOnly;
};
std::span<const PanelChoice> panelChoices();
// Nothing for an item the choice does not have.
[[nodiscard]] std::optional<Frame> panelFrame(const PanelChoice& choice, int item);

inline constexpr int kBacklightMin = 0;
inline constexpr int kBacklightMax = 255;
// The backlight value the operator typed: a whole number 0 ... 255, spaces around it allowed;
// nothing for any other text, which must not be sent.
[[nodiscard]] std::optional<std::uint8_t> backlightValue(const QString& text);
[[nodiscard]] Frame backlightFrame(std::uint8_t value);

enum class FanMode : std::uint8_t { Off = 0, Auto = 1, Max = 2 };
inline constexpr int kFanMinTemperature = 40;
inline constexpr int kFanMaxTemperature = 60;
// Nothing for a mode or a switch-on temperature (degrees Celsius) out of range.
[[nodiscard]] std::optional<Frame> fanFrame(int mode, int temperature);

// The frame to the selection, then the region pause.
void sendToSelection(link::PlanBuilder& plan, const Frame& frame, const link::Region& selection);

} // namespace tessara::display
