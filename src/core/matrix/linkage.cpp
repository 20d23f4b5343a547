/*
 * Turns a choice of matrix input into switcher commands appended to a link plan. A source code or
 * a scene's source first picks a switcher family, and the context's type choice for that family
 * gives the model's type number. switchBlock then lets that model's merge rule decide how many
 * commands go out and in what order, while writing the input into the scene's cells.
 * reswitchStoredInputs takes the opposite direction: it reads those recorded inputs and sends them
 * again. Both set the plan's shown cells before a panel's command and reset them at the end.
 */
#include "core/matrix/linkage.h"

#include "core/files/sources.h"

#include <vector>

namespace tessara::matrix {

namespace {

using files::SourceSwitcher;
using files::WallCell;
using files::WallScene;
using link::CellBlock;

std::optional<Family> switcherFamily(SourceSwitcher switcher)
{
    switch (switcher) {
    case SourceSwitcher::Av:
        return Family::Av;
    case SourceSwitcher::Vga:
        return Family::Vga;
    case SourceSwitcher::HdmiDvi:
        return Family::Dvi;
    case SourceSwitcher::None:
        break;
    }
    return std::nullopt;
}

// The model chosen in the type choice of the switcher's family.
std::optional<int> typeOfSwitcher(const MatrixContext& context, SourceSwitcher switcher)
{
    const auto family = switcherFamily(switcher);
    return family ? typeNumberOf(*family, context.row(*family).typePosition) : std::nullopt;
}

void switchPanel(const MatrixContext& context, link::PlanBuilder& plan, int type, int input, int panel)
{
    routeToPanel(context, type, static_cast<std::uint16_t>(input), panel).appendTo(plan);
}

// The cells of a block column by column: columns left to right, rows top to bottom in each.
template <typename Visit> void forEachByColumn(const CellBlock& block, Visit visit)
{
    // Both edges are inclusive. A block of rows 0 to 1 and columns 1 to 2 is visited as (0,1),
    // (1,1), (0,2), (1,2); on a wall four columns wide these are panels 2, 6, 3, 7.
    for (int column = block.left; column <= block.right; ++column) {
        for (int row = block.top; row <= block.bottom; ++row)
            visit(row, column);
    }
}

} // namespace
std::optional<int> mergeTypeNumber(const MatrixContext& context, std::uint8_t sourceCode, int productType)
{
    return typeOfSwitcher(context, files::mergeSwitcherOf(sourceCode, productType));
}

bool switchBlock(WallScene& scene, const CellBlock& block, std::optional<int> typeNumber, int input,
    const MatrixContext& context, link::PlanBuilder& plan)
{
    if (!typeNumber)
        return true;
    const int type = *typeNumber;
    const MergeRule rule = mergeRuleOf(type);
    // Each cell's input goes out with the command that routes it.
    const auto record = [&](int row, int column) {
        // Stores the caller's input, not routedInput, so a model that routes with input 0 after
        // selecting still leaves the real input in the cell for a later reswitchStoredInputs.
        scene.cell(row, column).matrixInput = input;
        plan.setShows(link::CellBlock::cell(row, column));
    };
    const auto done = [&](bool cellsChanged) {
        // Without this reset, commands appended later by the caller would still be tied to the
        // last cell or block switched here.
        plan.setShows({});
        return cellsChanged;
    };
    const auto panelOf = [&](int row, int column) { return link::panelNumber(row, column, scene.columns); };

    // Placed before the single-cell branch so that one cell and a whole block both get the
    // terminator command ahead of their routes. It changes no cell and has no matrix pause of its
    // own.
    if (rule == MergeRule::TerminatorFirst)
        switchPanel(context, plan, kTerminatorType, 1, 0);
    // One cell needs neither the all-outputs command nor the separate select step, so it is routed
    // directly whatever the rule.
    if (block.isSingleCell()) {
        record(block.top, block.left);
        switchPanel(context, plan, type, input, panelOf(block.top, block.left));
        plan.matrixPause();
        return done(true);
    }
    int routedInput = input;
    switch (rule) {
    case MergeRule::AllOutputsAtOnce:
        // Returning false here skips record, so no cell takes the new input. When the condition
        // fails, the block is routed panel by panel in the loop at the end.
        if (block.bottom == scene.rows - 1 && block.right == scene.columns - 1) {
            switchPanel(context, plan, type, input, 0); // panel 0: every output at once
            return done(false);
        }
        break;
    case MergeRule::OneMultiCommand: {
        std::vector<int> panels;
        forEachByColumn(block, [&](int row, int column) {
            record(row, column);
            panels.push_back(panelOf(row, column));
        });
        // record has just narrowed the shown cells to one cell at a time. The single command
        // covers all the collected panels, so the whole block must be set again before it is
        // appended.
        plan.setShows(block);
        routeToPanels(context, type, static_cast<std::uint16_t>(input), panels).appendTo(plan);
        return done(true);
    }
    case MergeRule::SelectThenRoute:
        plan.setShows(block);
        switchPanel(context, plan, type, input, 0); // selects the input; each panel then takes input 0
        routedInput = 0;
        break;
    case MergeRule::PerPanel:
    case MergeRule::TerminatorFirst:
        break;
    }
    forEachByColumn(block, [&](int row, int column) {
        record(row, column);
        switchPanel(context, plan, type, routedInput, panelOf(row, column));
        plan.matrixPause();
    });
    return done(true);
}

void reswitchStoredInputs(
    const WallScene& scene, const MatrixContext& context, int productType, link::PlanBuilder& plan)
{
    for (int row = 0; row < scene.rows; ++row) {
        for (int column = 0; column < scene.columns; ++column) {
            const WallCell& cell = scene.cell(row, column);
            const auto type = typeOfSwitcher(context, files::reswitchSwitcherOf(cell.sourceCode, productType));
            // typeOfSwitcher is empty both when the source has no switcher and when the type
            // choice names no model. The upper bound also keeps the 16-bit cast in switchPanel
            // from changing the number: 65536 would turn into 0.
            if (!type || cell.matrixInput < 0 || cell.matrixInput > 0xFFFF)
                continue; // no switcher for this source, or an input no switcher has
            plan.setShows(link::CellBlock::cell(row, column));
            switchPanel(context, plan, *type, cell.matrixInput, link::panelNumber(row, column, scene.columns));
            plan.matrixPause();
        }
    }
    plan.setShows({});
}

} // namespace tessara::matrix
