#pragma once

// The switch operations as the main window uses them: a plain value of what the matrix tab
// shows (type choices, address boxes, own-port boxes), which ports are open, the output table
// and the delay index in; the steps that go on the wire out, or nothing and why.
//
//     auto result = matrix::routeToPanel(context, type, input, panel);
//     result.appendTo(builder);
//     builder.matrixPause();
//
// Port rule: first a guard, then the family's port. The guard tests the port of the first
// ticked own-port box in the order AV, VGA, HDMI/DVI (the bus when none is ticked), whatever
// the model's family; the command then goes to its own family's dedicated port when that
// family's box is ticked, else to the bus. So a VGA command with only the AV box ticked is
// refused while the AV port is closed, and goes out on the bus while it is open.

#include "core/link/plan.h"
#include "core/matrix/commands.h"
#include "core/matrix/outputtable.h"

#include <QString>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tessara::matrix {

// One row of the matrix tab.
struct FamilyChoice {
    int typePosition = 0; // the type choice's position; -1 when no item is chosen
    QString addressText = QStringLiteral("0");
    bool ownPort = false; // "... Matrix Use COM Only"
};

struct MatrixContext {
    std::array<FamilyChoice, kFamilyCount> rows; // indexed by Family
    link::OpenPorts openPorts;
    MatrixOutputTable outputs;
    int delayIndex = 0; // the pause between the pieces of a split command

    FamilyChoice& row(Family family) { return rows[static_cast<std::size_t>(indexOf(family))]; }
    [[nodiscard]] const FamilyChoice& row(Family family) const
    {
        return rows[static_cast<std::size_t>(indexOf(family))];
    }
    // The values of the three address boxes.
    [[nodiscard]] Addresses addresses() const;
};

struct SwitchResult {
    std::vector<link::PlanStep> steps; // empty: nothing is sent
    Refusal refusal = Refusal::None;   // why, when nothing is sent

    explicit operator bool() const { return !steps.empty(); }
    // Adds the steps (bytes and the pauses between pieces) to a plan. False when nothing was
    // added.
    bool appendTo(link::PlanBuilder& builder) const;
};

// Routes `input` to the output that feeds `panel` in the model's family's column of the output
// table; panel 0 means output 0 (for some models: every output). Panels above 100 have no
// entry, and get no command rather than a guessed output.
SwitchResult routeToPanel(const MatrixContext& context, int typeNumber, std::uint16_t input, int panel);

// One command routing `input` to the outputs of all listed panels, for the models that have
// one (hasMultiOutputCommand). A list too long for one command goes out as several, in order,
// with the matrix pause between them. Panels 0 give output 0; panels without an entry in the
// output table are left out, and a list of nothing but those sends nothing.
SwitchResult routeToPanels(
    const MatrixContext& context, int typeNumber, std::uint16_t input, std::span<const int> panels);

// The AV row's "OK" button: the address command of the chosen AV model, on the AV port when
// its own-port box is ticked, else on the bus.
SwitchResult setAvSwitcherAddress(const MatrixContext& context);

// The text of the matrix type label for a signal-type position and product type: the label
// name of the model the chosen family's type choice shows; empty when that choice has no item
// chosen. Nothing: the label keeps its text.
std::optional<std::string_view> matrixTypeLabel(const MatrixContext& context, int signalPosition, int productType);

} // namespace tessara::matrix
