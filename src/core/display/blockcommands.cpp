/*
 * Builds the frames for commands that address panels without altering the wall record, and decides
 * when timed power is due. TimedPower::due yields a code at most once per matching minute, and the
 * caller hands that code to TimedPower::send. Since due records the minute as it answers, a code
 * that is not sent is not offered again.
 */
#include "core/display/blockcommands.h"

#include <array>

namespace tessara::display {

namespace {
constexpr std::array<std::uint8_t, 5> kNoData{};

QDateTime startOfMinute(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}
} // namespace

std::uint8_t bezelValue(const QString& fieldText)
{
    bool ok = false;
    const int value = fieldText.trimmed().toInt(&ok, 10);
    // Keeps the low byte: 300 gives 44 and -1 gives 255, while a number too large for int gives 0.
    return ok ? static_cast<std::uint8_t>(value & 0xFF) : 0;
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
    // Only a minute that fired is remembered, so times changed to the current minute can still
    // fire.
    if (code)
        m_lastFired = minute;
    return code;
}

void TimedPower::send(link::PlanBuilder& plan, std::uint8_t code)
{
    plan.SendCommand(code, link::Region::wholeWall(16, 16), kNoData);
}

} // namespace tessara::display
