#pragma once

// The commands that only address the panels of a block or of the whole wall: power, freeze,
// user reset, VGA adjustment, bezel compensation, and the PC's timed power. None of them
// changes the wall record.

#include "core/link/commandcodes.h"
#include "core/link/plan.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace tessara::display {

inline constexpr std::uint8_t kCodeVgaAdjust = link::code::VgaAdjust;
inline constexpr std::uint8_t kCodeBezel = link::code::Bezel;
inline constexpr std::uint8_t kCodePowerOff = link::code::PowerOff;
inline constexpr std::uint8_t kCodePowerOn = link::code::PowerOn;
inline constexpr std::uint8_t kCodeFreeze = link::code::Freeze;
inline constexpr std::uint8_t kCodeUserReset = link::code::UserReset;

// Bezel compensation in millimetres, each truncated to one byte.
struct Bezels {
    std::uint8_t vertical = 0;
    std::uint8_t horizontal = 0;
};
// A bezel field: its decimal value, 0 when it is not a number, truncated to its low byte.
std::uint8_t bezelValue(const QString& fieldText);

// A command with five zero data bytes to the block, then the region pause: power on or off,
// freeze, user reset, VGA adjustment.
void sendToBlock(link::PlanBuilder& plan, std::uint8_t code, const link::Region& region);
void sendBezels(link::PlanBuilder& plan, const link::Region& region, Bezels bezels);
// Power to the whole wall of this size.
void sendWholeWallPower(link::PlanBuilder& plan, bool on, int rows, int columns);

// Timed power: decides, each time it is asked, whether a configured minute has come. Each
// configured minute fires once however often it is asked within that minute, so the timer
// may ask more often than once a minute and never miss one; power-on wins when both times
// are equal.
class TimedPower {
public:
    struct Times {
        int onHour = 0;
        int onMinute = 0;
        int offHour = 0;
        int offMinute = 0;
    };

    // The command code due at this moment (kCodePowerOn or kCodePowerOff), or nothing.
    std::optional<std::uint8_t> due(const QDateTime& now, const Times& times);
    // The frame: to the largest wall, 16 x 16, whatever the configured size; no pause.
    static void send(link::PlanBuilder& plan, std::uint8_t code);

private:
    QDateTime m_lastFired;
};

} // namespace tessara::display
