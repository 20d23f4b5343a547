#pragma once

// A plan is the ordered record of what goes on the wire for one operation: each step's bytes,
// the port they go to, and the pause taken after them. Operations build plans; the plan runner
// executes them. Tests read plans byte for byte and pause for pause without opening a port.

#include "core/link/cellblock.h"
#include "core/link/frames.h"
#include "core/link/pacing.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tessara::link {

// The four ports the program drives: the splicing-box bus and the three switcher ports.
enum class PortRole : std::uint8_t { Bus, AvMatrix, VgaMatrix, HdmiMatrix };
inline constexpr int kPortRoleCount = 4;

// Which ports were open when a plan was built. A sender on a closed port adds no bytes.
class OpenPorts {
public:
    OpenPorts() = default;
    static OpenPorts only(PortRole role) { return OpenPorts().with(role); }
    [[nodiscard]] OpenPorts with(PortRole role, bool open = true) const;
    [[nodiscard]] bool contains(PortRole role) const;

private:
    std::uint8_t m_mask = 0;
};

// Why a command did not reach the wall.
// Unlogged: the plan was refused because the audit log, which must be written, cannot be.
enum class NotSent : std::uint8_t { Stopped, PortClosed, PortStalled, Unlogged };

// The cells of a command that did not reach the wall.
struct UnsentCells {
    CellBlock cells;
    NotSent why = NotSent::Stopped;
    bool operator==(const UnsentCells&) const = default;
};

// Empty bytes make a pure pause.
struct PlanStep {
    PlanStep() = default;
    PlanStep(PortRole role, Bytes stepBytes, Millis pause = Millis{0}, CellBlock cells = {})
        : port(role)
        , bytes(std::move(stepBytes))
        , pauseAfter(pause)
        , shows(cells)
    {
    }

    PortRole port = PortRole::Bus;
    Bytes bytes;
    Millis pauseAfter{0};
    // The cells whose shown state (source, matrix input) this command carries to the wall, so
    // that a command that never leaves can be shown as not sent. No part of the wire: steps
    // compare by port, bytes and pause.
    CellBlock shows;
    bool operator==(const PlanStep& other) const
    {
        return port == other.port && bytes == other.bytes && pauseAfter == other.pauseAfter;
    }
};

struct Plan {
    Plan() = default;
    Plan(std::vector<PlanStep> planSteps)
        : steps(std::move(planSteps))
    {
    }

    std::vector<PlanStep> steps;
    // Cells whose commands were left out because their port was closed when the plan was
    // built. No part of the wire either: plans compare by their steps.
    std::vector<CellBlock> closedWhenPlanned;
    // The commands themselves that were left out so, for a list of what was not sent.
    std::vector<PlanStep> closedCommands;

    [[nodiscard]] bool empty() const { return steps.empty(); }
    [[nodiscard]] Millis totalPause() const;
    // Steps that carry bytes.
    [[nodiscard]] int commandCount() const;
    // Adds the other plan's steps after these, pauses joined as addPause() joins them.
    void append(Plan other);
    void addPause(Millis length);
    bool operator==(const Plan& other) const { return steps == other.steps; }
};

// Builds a plan with the senders' rules: a command to a closed port adds nothing and reports
// so, but the pause the caller asks for is always recorded, so the plan keeps the timing.
// The senders' names follow the behaviour tables.
class PlanBuilder {
public:
    PlanBuilder(OpenPorts open, int delayIndex);

    // A command frame on the bus. 0 when the bus is closed (nothing added), else 1.
    int SendCommand(std::uint8_t code, std::span<const std::uint8_t, 6> b5to10, std::span<const std::uint8_t> data);
    int SendCommand(std::uint8_t code, const Region& region, std::span<const std::uint8_t> data);
    // A data frame on the bus. False when the bus is closed or the data does not fit a frame.
    bool SendDataFrame(std::uint8_t code, std::uint8_t address, std::span<const std::uint8_t> data);
    // One command to a block of the wall, then the region pause, whether or not it was sent.
    void SendToSelection(std::uint8_t code, const Region& region, std::span<const std::uint8_t> data);
    // Raw bytes (a switcher command) on any port. False when that port is closed.
    bool sendBytes(PortRole port, Bytes bytes);

    // The cells the commands added from now on show on the wall (empty: none).
    void setShows(const CellBlock& cells) { m_shows = cells; }
    // A command for the cells shown now was not added: its port was closed.
    void leftOutAsClosed();

    void pause(Millis length);
    void regionPause() { pause(link::regionPause(m_delayIndex)); }
    void panelPause() { pause(link::panelPause(m_delayIndex)); }
    void matrixPause() { pause(link::matrixPause(m_delayIndex)); }

    [[nodiscard]] bool isOpen(PortRole port) const { return m_open.contains(port); }
    [[nodiscard]] int delayIndex() const { return m_delayIndex; }
    [[nodiscard]] const Plan& plan() const { return m_plan; }
    [[nodiscard]] Plan take() { return std::move(m_plan); }

private:
    OpenPorts m_open;
    int m_delayIndex;
    CellBlock m_shows;
    Plan m_plan;
};

} // namespace tessara::link
