#pragma once

// The operator's commands to the wall that need no switcher: layout (merge and unmerge),
// source selection, and the commands that only address a block or the whole wall. Each
// updates the live wall record where it should and adds its frames and pauses to a plan.

#include "core/app/wallscene.h"
#include "core/link/plan.h"

#include <QDateTime>

#include <cstdint>
#include <optional>

namespace tessara::app {

// A block of the wall: 0-based rows and columns, bounds included.
struct CellBlock {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    [[nodiscard]] bool isSingleCell() const { return left == right && top == bottom; }
    bool operator==(const CellBlock&) const = default;
};

// The region bytes of a block of this wall.
link::Region regionOf(const CellBlock& block, const WallScene& scene);

// Bezel compensation in millimetres, each truncated to one byte.
struct Bezels {
    std::uint8_t vertical = 0;
    std::uint8_t horizontal = 0;
};
// A bezel field: its decimal value, 0 when it is not a number, truncated to its low byte.
std::uint8_t bezelValue(const QString& fieldText);

// What the layout commands read from the source group.
struct LayoutChoice {
    std::uint8_t sourceCode = 0;
    bool mixedMatrix = false; // the boxes then keep their sources: source byte 0xFF
    Bezels bezels;
    std::uint8_t inputId = 0;
};

inline constexpr std::uint8_t kCodeLayout = 0x11;
inline constexpr std::uint8_t kCodeVgaAdjust = 0x12;
inline constexpr std::uint8_t kCodeBezel = 0x14;
inline constexpr std::uint8_t kCodeSetSource = 0x1E;
inline constexpr std::uint8_t kCodePowerOff = 0x1F;
inline constexpr std::uint8_t kCodePowerOn = 0x20;
inline constexpr std::uint8_t kCodeFreeze = 0x23;
inline constexpr std::uint8_t kCodeUserReset = 0x3D;

enum class DisplayMode : std::uint8_t { Separate = 1, Merged = 2 };

// The layout frame (0x11) for a block, without its pause.
void sendLayout(link::PlanBuilder& plan, const link::Region& region, const LayoutChoice& choice, DisplayMode mode,
                Bezels bezels);
// Sets every cell of the block to a source code.
void setBlockSource(WallScene& scene, const CellBlock& block, std::uint8_t sourceCode);

// Each panel of the block shows its own picture again.
void UnmergeWall(WallScene& scene, const CellBlock& block, const LayoutChoice& choice, link::PlanBuilder& plan);
// The block shows one picture; a single cell is unmerged instead.
void MergeWall(WallScene& scene, const CellBlock& block, const LayoutChoice& choice, link::PlanBuilder& plan);
// A source for the block's panels (the grid pop-up's source items).
void SetBlockSource(WallScene& scene, const CellBlock& block, std::uint8_t sourceCode, link::PlanBuilder& plan);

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

} // namespace tessara::app
