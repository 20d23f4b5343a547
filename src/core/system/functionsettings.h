#pragma once

// The box-wide functions switched with one command each, the boxes' power clock and their
// clock, the dedicated matrix ports' rate and the PC's power timer: what the function
// settings window does, without its widgets.

#include "core/link/commandcodes.h"
#include "core/link/plan.h"
#include "core/session/session.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace tessara::system {

// What a command sends in its data byte: the index of the chosen item, or a fixed value.
inline constexpr int kItemIndex = -1;

// How a one-value command is paced: the region pause after it, or none (the irregular merge
// mode is switched at once).
enum class Pause : std::uint8_t { Region, None };

struct FunctionCommand {
    std::string_view control; // a radio group or a button
    std::uint8_t code;
    int value; // kItemIndex or the fixed value
    Pause pause = Pause::Region;
};

inline constexpr std::uint8_t kCodeScreenSaver = link::code::ScreenSaver;
inline constexpr std::uint8_t kCodeVersion = link::code::Version;
inline constexpr std::uint8_t kCodeHdmiExtend = link::code::HdmiExtend;
inline constexpr std::uint8_t kCodeHdmiStrengthen = link::code::HdmiStrengthen;
inline constexpr std::uint8_t kCodeLogo = link::code::Logo;
inline constexpr std::uint8_t kCodeRotate = link::code::Rotate;
inline constexpr std::uint8_t kCodeTimeDisplay = link::code::TimeDisplay;
inline constexpr std::uint8_t kCodePictureEffect = link::code::PictureEffect;
inline constexpr std::uint8_t kCodeIrregularMerge = link::code::IrregularMerge;
inline constexpr std::uint8_t kCodeTabletLayout = link::code::TabletLayout;

// Every one-value control of the window, radio groups first.
std::span<const FunctionCommand> functionCommands();
// The row of that control; nothing for a name that is none.
const FunctionCommand* functionCommand(std::string_view control);
// The command with its value in the first data byte, then its pause.
void sendFunction(link::PlanBuilder& plan, const FunctionCommand& command, const link::Region& region, int item = 0);

// The irregular merge mode: in force at once, sent without a pause, then stored.
void switchIrregularMerge(session::Session& session, int mode);

// Sends a radio group's item to the selection with its cause; the run remembers it when
// commands went out (none do while the bus port is closed).
void sendChoice(session::Session& session, const FunctionCommand& command, int item, const session::Cause& cause);
// The item of the radio group `control` last sent in this run (by sendChoice or
// switchIrregularMerge); nothing before the first. The boxes cannot be asked, so this is all
// the window can show.
std::optional<int> lastSentChoice(const session::Session& session, std::string_view control);

// The boxes' own power clock. Modes: 0 off, 1 once, 2 every day, 3 Monday to Friday,
// 4 Monday to Saturday, 5 Monday to Sunday, 6 Sunday.
struct PowerClock {
    int offMode = 0;
    int offHour = 0;
    int offMinute = 0;
    int onMode = 0;
    int onHour = 0;
    int onMinute = 0;
};
inline constexpr int kPowerClockModes = 7;
// Two active modes at the same hour and minute contradict each other.
bool conflicts(const PowerClock& clock);
// The power clock frame to the region, then the region pause. False, and nothing added, when
// the times conflict.
bool sendPowerClock(link::PlanBuilder& plan, const link::Region& region, const PowerClock& clock);

// Where the PC's local time comes from; tests give a fixed moment.
using LocalClock = std::function<QDateTime()>;
LocalClock systemClock();
// Sets the boxes' clocks to this moment, to the whole wall whatever is selected; seconds are
// not sent.
void sendClock(link::PlanBuilder& plan, int rows, int columns, const QDateTime& now);

// The rates the dedicated matrix ports can use, by index.
inline constexpr std::array<int, 10> kMatrixRates{1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};
// The index of a listed rate written as text; nothing for any other text.
std::optional<int> matrixRateIndex(const QString& text);
// In force for the next opening of a dedicated port, and stored.
void setMatrixRate(session::Session& session, int index);

// The PC's power timer on with these times, or off (the stored times are kept): in force at
// once, and stored.
void switchPowerTimer(session::Session& session, const session::PowerTimer& timer);

} // namespace tessara::system
