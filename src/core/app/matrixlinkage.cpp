/*
 * Builds the switcher commands that go with a wall layout, so that a matrix switcher feeds the
 * panels the right input. Source code and product type choose a switcher family, and the context
 * turns that into a type number; without one nothing is switched. A merge queues its switch
 * commands first, then a pause, then the layout frame, which mixed mode leaves out. Re-merging
 * sends the inputs stored in the scene's cells again, without any layout.
 */
#include "core/app/matrixlinkage.h"

#include <vector>

namespace tessara::app {

namespace {

using matrix::Family;

constexpr link::Millis kBeforeLayout{50};

bool isAvProduct(int productType)
{
    return productType == 1 || productType == 2;
}

std::optional<int> typeOfFamily(const matrix::MatrixContext& context, Family family)
{
    return matrix::typeNumberOf(family, context.row(family).typePosition);
}

// input must fit 16 bits, since the cast drops the rest: 65537 would go out as 1.
void switchPanel(const matrix::MatrixContext& context, link::PlanBuilder& plan, int type, int input, int panel)
{
    matrix::SwitchMatrix(context, type, static_cast<std::uint16_t>(input), panel).appendTo(plan);
}

// The cells of a block column by column: columns left to right, rows top to bottom in each.
template <typename Visit>
void forEachByColumn(const CellBlock& block, Visit visit)
{
    // Both ends are included: for rows 0 to 1 and columns 0 to 1 the order is (0,0), (1,0), (0,1),
    // (1,1).
    for (int column = block.left; column <= block.right; ++column) {
        for (int row = block.top; row <= block.bottom; ++row)
            visit(row, column);
    }
}

// The switcher family for a stored source code, as re-switching reads it.
std::optional<Family> remergeFamily(std::uint8_t code, int productType)
{
    // This table and mergeTypeNumber differ: for product types 1 and 2, code 7 is Vga here and
    // nothing there; for the others, code 3 is nothing here and Dvi there.
    if (isAvProduct(productType)) {
        switch (code) {
        case 3:
        case 4:
        case 10:
        case 11:
            return Family::Av;
        case 6:
        case 7:
        case 13:
            return Family::Vga;
        case 8:
        case 9:
            return Family::Dvi;
        default:
            return std::nullopt;
        }
    }
    switch (code) {
    case 6:
        return Family::Vga;
    case 8:
    case 9:
    case 10:
        return Family::Dvi;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<int> mergeTypeNumber(const matrix::MatrixContext& context, std::uint8_t sourceCode, int productType)
{
    // Code 6 means Vga whatever the product, so it is tested first. After that, a product outside
    // types 1 and 2 takes Dvi for whatever code is left.
    if (sourceCode == 6)
        return typeOfFamily(context, Family::Vga);
    if (!isAvProduct(productType))
        return typeOfFamily(context, Family::Dvi);
    switch (sourceCode) {
    case 10:
    case 11:
        return typeOfFamily(context, Family::Av);
    case 8:
    case 9:
        return typeOfFamily(context, Family::Dvi);
    default:
        return std::nullopt; // "AUTO": no switcher follows it
    }
}

void MergeWithLinkage(WallScene& scene, const CellBlock& block, const LinkedMerge& merge,
                      const matrix::MatrixContext& context, link::PlanBuilder& plan)
{
    const LayoutChoice& layout = merge.layout;
    const bool mixed = layout.mixedMatrix;
    // The layout frame carries the source itself; mixed mode sends no layout at all.
    const LayoutChoice frame{layout.sourceCode, false, layout.bezels, layout.inputId};
    const auto& type = merge.typeNumber;
    const int input = merge.matrixInput;
    // Changes the scene alone and queues nothing. Without a switcher the cell keeps its earlier
    // matrixInput, and in mixed mode its earlier source code; RemergeWall reads both.
    const auto assign = [&](int row, int column) {
        WallCell& cell = scene.cell(row, column);
        if (!mixed)
            cell.sourceCode = layout.sourceCode;
        if (type)
            cell.matrixInput = input;
    };

    if (type == kTypeSunviewHdmi)
        switchPanel(context, plan, matrix::kTerminatorType, 1, 0);

    // A single cell goes out as an unmerge, not as a merged layout. It also skips the handling of
    // certain types below: its panel gets a plain switch with the real input.
    if (block.isSingleCell()) {
        assign(block.top, block.left);
        if (type) {
            switchPanel(context, plan, *type, input, link::panelNumber(block.top, block.left, scene.columns));
            plan.matrixPause();
        }
        plan.pause(kBeforeLayout);
        if (!mixed)
            UnmergeWall(scene, block, frame, plan);
        plan.regionPause();
        return;
    }

    const bool reachesLastCorner = block.bottom == scene.rows - 1 && block.right == scene.columns - 1;
    if (type == kTypeAnliyVga && reachesLastCorner) {
        switchPanel(context, plan, kTypeAnliyVga, input, 0); // panel 0: every output at once
    } else if (type == kTypeCkDvi) {
        // One command carries the whole list of panels, so they are gathered first and no pause
        // falls between them.
        std::vector<int> panels;
        forEachByColumn(block, [&](int row, int column) {
            assign(row, column);
            panels.push_back(link::panelNumber(row, column, scene.columns));
        });
        matrix::SwitchMatrixMulti(context, kTypeCkDvi, static_cast<std::uint16_t>(input), panels).appendTo(plan);
    } else {
        if (type == kTypeAb1Av)
            switchPanel(context, plan, kTypeAb1Av, input, 0); // selects the input; each panel then takes input 0
        // Each panel gets its own command and pause. With kTypeAb1Av, input 5 and four panels, the
        // plan holds input 5 to panel 0, then input 0 to each of the four. Without a type the walk
        // only updates the cells.
        forEachByColumn(block, [&](int row, int column) {
            assign(row, column);
            if (!type)
                return;
            switchPanel(context, plan, *type, type == kTypeAb1Av ? 0 : input, link::panelNumber(row, column, scene.columns));
            plan.matrixPause();
        });
    }

    plan.pause(kBeforeLayout);
    if (!mixed)
        sendLayout(plan, regionOf(block, scene), frame, DisplayMode::Merged, layout.bezels);
    plan.regionPause();
}

// Goes row by row and picks the type cell by cell, so panels whose sources belong to different
// families can each reach their own switcher.
void RemergeWall(const WallScene& scene, const matrix::MatrixContext& context, int productType,
                 link::PlanBuilder& plan)
{
    for (int row = 0; row < scene.rows; ++row) {
        for (int column = 0; column < scene.columns; ++column) {
            const WallCell& cell = scene.cell(row, column);
            const auto family = remergeFamily(cell.sourceCode, productType);
            const auto type = family ? typeOfFamily(context, *family) : std::nullopt;
            // The bounds are what the 16-bit cast in switchPanel keeps whole: 0 and 65535 still
            // pass.
            if (!type || cell.matrixInput < 0 || cell.matrixInput > 0xFFFF)
                continue; // no switcher for this source, or an input no switcher has
            switchPanel(context, plan, *type, cell.matrixInput, link::panelNumber(row, column, scene.columns));
            plan.matrixPause();
        }
    }
}

} // namespace tessara::app
