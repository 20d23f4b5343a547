/*
 * Collects the bytes and pauses of one operation into an ordered list of steps. PlanBuilder's
 * senders turn their arguments into a frame and hand it to sendBytes(), which looks at the open
 * ports fixed at construction and either adds a step or sets the command aside. A step enters with
 * a zero pause that Plan::addPause() fills afterwards, so a command has to be added before its
 * pause.
 */
#include "core/link/plan.h"

#include <algorithm>
#include <iterator>

namespace tessara::link {

namespace {
std::uint8_t bitOf(PortRole role)
{
    // HdmiMatrix, value 3, becomes bit 8; the four roles fit the 8-bit mask.
    return static_cast<std::uint8_t>(1U << static_cast<unsigned>(role));
}
} // namespace

OpenPorts OpenPorts::with(PortRole role, bool open) const
{
    OpenPorts result = *this;
    if (open)
        result.m_mask |= bitOf(role);
    else
        result.m_mask &= static_cast<std::uint8_t>(~bitOf(role));
    return result;
}

bool OpenPorts::contains(PortRole role) const
{
    return (m_mask & bitOf(role)) != 0;
}

Millis Plan::totalPause() const
{
    Millis total{0};
    for (const auto& step : steps)
        total += step.pauseAfter;
    return total;
}

int Plan::commandCount() const
{
    int count = 0;
    for (const auto& step : steps)
        count += step.bytes.empty() ? 0 : 1;
    return count;
}

void Plan::append(Plan other)
{
    closedWhenPlanned.insert(closedWhenPlanned.end(), other.closedWhenPlanned.begin(), other.closedWhenPlanned.end());
    std::move(other.closedCommands.begin(), other.closedCommands.end(), std::back_inserter(closedCommands));
    for (auto& step : other.steps) {
        // Pure pauses go through addPause() to close the seam: when this plan ends in a command
        // without a pause and the other opens with 100 ms, that command takes the 100 ms.
        if (step.bytes.empty())
            addPause(step.pauseAfter);
        else
            steps.push_back(std::move(step));
    }
}

void Plan::addPause(Millis length)
{
    // A pause joins the step it follows; a step that already has its pause, or a pause with
    // nothing before it (the command went to a closed port), gets a pause step of its own.
    // So a plan has one shape for one timing, however it was put together.
    if (!steps.empty() && !steps.back().bytes.empty() && steps.back().pauseAfter == Millis{0})
        steps.back().pauseAfter = length;
    else
        steps.push_back({PortRole::Bus, {}, length});
}

PlanBuilder::PlanBuilder(OpenPorts open, int delayIndex)
    : m_open(open)
    , m_delayIndex(clampDelayIndex(delayIndex))
{
}

int PlanBuilder::SendCommand(
    std::uint8_t code, std::span<const std::uint8_t, 6> b5to10, std::span<const std::uint8_t> data)
{
    return sendBytes(PortRole::Bus, commandFrame(code, b5to10, data)) ? 1 : 0;
}

int PlanBuilder::SendCommand(std::uint8_t code, const Region& region, std::span<const std::uint8_t> data)
{
    return sendBytes(PortRole::Bus, commandFrame(code, region, data)) ? 1 : 0;
}

bool PlanBuilder::SendDataFrame(std::uint8_t code, std::uint8_t address, std::span<const std::uint8_t> data)
{
    auto frame = dataFrame(code, address, data);
    return frame && sendBytes(PortRole::Bus, std::move(*frame));
}

void PlanBuilder::SendToSelection(std::uint8_t code, const Region& region, std::span<const std::uint8_t> data)
{
    SendCommand(code, region, data);
    regionPause();
}

bool PlanBuilder::sendBytes(PortRole port, Bytes bytes)
{
    // A step without bytes would count as a pure pause, so empty input is refused before the port
    // is looked at.
    if (bytes.empty())
        return false;
    if (!isOpen(port)) {
        leftOutAsClosed();
        // Kept apart from the steps, so totalPause() and commandCount() take no account of it.
        m_plan.closedCommands.push_back({port, std::move(bytes), Millis{0}, m_shows});
        return false;
    }
    m_plan.steps.push_back({port, std::move(bytes), Millis{0}, m_shows});
    return true;
}

void PlanBuilder::leftOutAsClosed()
{
    if (!m_shows.empty())
        m_plan.closedWhenPlanned.push_back(m_shows);
}

void PlanBuilder::pause(Millis length)
{
    m_plan.addPause(length);
}

} // namespace tessara::link
