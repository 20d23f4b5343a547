#include "core/app/wallcommands.h"

#include <array>

namespace tessara::app {

namespace {
constexpr std::uint8_t kKeepSources = 0xFF;
constexpr std::array<std::uint8_t, 5> kNoData{};

std::uint8_t sourceByte(const LayoutChoice& choice)
{
    return choice.mixedMatrix ? kKeepSources : choice.sourceCode;
}

QDateTime startOfMinute(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}
} // namespace

link::Region regionOf(const CellBlock& block, const WallScene& scene)
{
    return {block.top, block.left, block.bottom, block.right, scene.rows, scene.columns};
}

std::uint8_t bezelValue(const QString& fieldText)
{
    bool ok = false;
    const int value = fieldText.trimmed().toInt(&ok, 10);
    return ok ? static_cast<std::uint8_t>(value & 0xFF) : 0;
}

void sendLayout(link::PlanBuilder& plan, const link::Region& region, const LayoutChoice& choice, DisplayMode mode,
                Bezels bezels)
{
    const std::array<std::uint8_t, 5> data = {sourceByte(choice), static_cast<std::uint8_t>(mode), bezels.vertical,
                                              bezels.horizontal, choice.inputId};
    plan.SendCommand(kCodeLayout, region, data);
}

void setBlockSource(WallScene& scene, const CellBlock& block, std::uint8_t sourceCode)
{
    for (int row = block.top; row <= block.bottom; ++row) {
        for (int column = block.left; column <= block.right; ++column)
            scene.cell(row, column).sourceCode = sourceCode;
    }
}

void UnmergeWall(WallScene& scene, const CellBlock& block, const LayoutChoice& choice, link::PlanBuilder& plan)
{
    sendLayout(plan, regionOf(block, scene), choice, DisplayMode::Separate, Bezels{});
    plan.regionPause();
    setBlockSource(scene, block, choice.sourceCode); // also in mixed-matrix mode
}

void MergeWall(WallScene& scene, const CellBlock& block, const LayoutChoice& choice, link::PlanBuilder& plan)
{
    if (block.isSingleCell()) {
        UnmergeWall(scene, block, choice, plan);
        return;
    }
    setBlockSource(scene, block, choice.sourceCode);
    sendLayout(plan, regionOf(block, scene), choice, DisplayMode::Merged, choice.bezels);
    // No pause: the boxes take the merged layout as one frame and nothing follows it.
}

void SetBlockSource(WallScene& scene, const CellBlock& block, std::uint8_t sourceCode, link::PlanBuilder& plan)
{
    setBlockSource(scene, block, sourceCode);
    const std::array<std::uint8_t, 5> data = {sourceCode, 0, 0, 0, 0};
    plan.SendToSelection(kCodeSetSource, regionOf(block, scene), data);
}

void sendToBlock(link::PlanBuilder& plan, std::uint8_t code, const link::Region& region)
{
    plan.SendToSelection(code, region, kNoData);
}

void sendBezels(link::PlanBuilder& plan, const link::Region& region, Bezels bezels)
{
    const std::array<std::uint8_t, 5> data = {bezels.vertical, bezels.horizontal, 0, 0, 0};
    plan.SendToSelection(kCodeBezel, region, data);
}

void sendWholeWallPower(link::PlanBuilder& plan, bool on, int rows, int columns)
{
    plan.SendToSelection(on ? kCodePowerOn : kCodePowerOff, link::Region::wholeWall(rows, columns), kNoData);
}

std::optional<std::uint8_t> TimedPower::due(const QDateTime& now, const Times& times)
{
    const QDateTime minute = startOfMinute(now);
    if (m_lastFired == minute)
        return std::nullopt;
    const int hour = now.time().hour();
    const int min = now.time().minute();
    std::optional<std::uint8_t> code;
    if (hour == times.onHour && min == times.onMinute)
        code = kCodePowerOn;
    else if (hour == times.offHour && min == times.offMinute)
        code = kCodePowerOff;
    if (code)
        m_lastFired = minute;
    return code;
}

void TimedPower::send(link::PlanBuilder& plan, std::uint8_t code)
{
    plan.SendCommand(code, link::Region::wholeWall(16, 16), kNoData);
}

} // namespace tessara::app
