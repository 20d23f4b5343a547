#include "core/matrix/linkage.h"

#include <vector>

namespace tessara::matrix {

namespace {

using files::CellBlock;
using files::WallCell;
using files::WallScene;

bool isAvProduct(int productType)
{
    return productType == 1 || productType == 2;
}

std::optional<int> typeOfFamily(const MatrixContext& context, Family family)
{
    return typeNumberOf(family, context.row(family).typePosition);
}

void switchPanel(const MatrixContext& context, link::PlanBuilder& plan, int type, int input, int panel)
{
    SwitchMatrix(context, type, static_cast<std::uint16_t>(input), panel).appendTo(plan);
}

// The cells of a block column by column: columns left to right, rows top to bottom in each.
template <typename Visit> void forEachByColumn(const CellBlock& block, Visit visit)
{
    for (int column = block.left; column <= block.right; ++column) {
        for (int row = block.top; row <= block.bottom; ++row)
            visit(row, column);
    }
}

// The switcher family for a stored source code, as re-switching reads it.
std::optional<Family> remergeFamily(std::uint8_t code, int productType)
{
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

std::optional<int> mergeTypeNumber(const MatrixContext& context, std::uint8_t sourceCode, int productType)
{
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

bool switchBlock(WallScene& scene, const CellBlock& block, std::optional<int> typeNumber, int input,
    const MatrixContext& context, link::PlanBuilder& plan)
{
    if (!typeNumber)
        return true;
    const int type = *typeNumber;
    const auto record = [&](int row, int column) { scene.cell(row, column).matrixInput = input; };
    const auto panelOf = [&](int row, int column) { return link::panelNumber(row, column, scene.columns); };

    if (type == kTypeSunviewHdmi)
        switchPanel(context, plan, kTerminatorType, 1, 0);
    if (block.isSingleCell()) {
        record(block.top, block.left);
        switchPanel(context, plan, type, input, panelOf(block.top, block.left));
        plan.matrixPause();
        return true;
    }
    const bool reachesLastCorner = block.bottom == scene.rows - 1 && block.right == scene.columns - 1;
    if (type == kTypeAnliyVga && reachesLastCorner) {
        switchPanel(context, plan, kTypeAnliyVga, input, 0); // panel 0: every output at once
        return false;
    }
    if (type == kTypeCkDvi) {
        std::vector<int> panels;
        forEachByColumn(block, [&](int row, int column) {
            record(row, column);
            panels.push_back(panelOf(row, column));
        });
        SwitchMatrixMulti(context, kTypeCkDvi, static_cast<std::uint16_t>(input), panels).appendTo(plan);
        return true;
    }
    if (type == kTypeAb1Av)
        switchPanel(context, plan, kTypeAb1Av, input, 0); // selects the input; each panel then takes input 0
    forEachByColumn(block, [&](int row, int column) {
        record(row, column);
        switchPanel(context, plan, type, type == kTypeAb1Av ? 0 : input, panelOf(row, column));
        plan.matrixPause();
    });
    return true;
}

void RemergeWall(const WallScene& scene, const MatrixContext& context, int productType, link::PlanBuilder& plan)
{
    for (int row = 0; row < scene.rows; ++row) {
        for (int column = 0; column < scene.columns; ++column) {
            const WallCell& cell = scene.cell(row, column);
            const auto family = remergeFamily(cell.sourceCode, productType);
            const auto type = family ? typeOfFamily(context, *family) : std::nullopt;
            if (!type || cell.matrixInput < 0 || cell.matrixInput > 0xFFFF)
                continue; // no switcher for this source, or an input no switcher has
            switchPanel(context, plan, *type, cell.matrixInput, link::panelNumber(row, column, scene.columns));
            plan.matrixPause();
        }
    }
}

} // namespace tessara::matrix
