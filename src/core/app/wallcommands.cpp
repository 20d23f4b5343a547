/*
 * Turns layout commands into frames and pauses in a plan and keeps the source codes of the wall
 * record in step. The functions work out the block's region and data bytes, tag the frame with the
 * block it shows, and write the new source into the cells of the scene they are given. Nothing is
 * sent here: the plan is only filled, so the same calls serve the live wall or a copy of it.
 */
#include "core/app/wallcommands.h"

#include <array>

namespace tessara::app {

namespace {
constexpr std::uint8_t kKeepSources = 0xFF;
constexpr link::Millis kBeforeLayout{50};

std::uint8_t sourceByte(const LayoutChoice& choice)
{
    return choice.mixedMatrix ? kKeepSources : choice.sourceCode;
}
} // namespace

void sendLayout(link::PlanBuilder& plan, const link::Region& region, const LayoutChoice& choice, DisplayMode mode,
    display::Bezels bezels)
{
    // The byte order is source, mode, vertical bezel, horizontal bezel, input: source 5 merged
    // with no bezels and input 1 gives 5, 2, 0, 0, 1, and in mixed-matrix mode 255 takes the place
    // of the 5.
    const std::array<std::uint8_t, 5> data
        = {sourceByte(choice), static_cast<std::uint8_t>(mode), bezels.vertical, bezels.horizontal, choice.inputId};
    plan.SendCommand(kCodeLayout, region, data);
}

namespace {
// The layout frame of a block: the command that shows the block's sources on the wall.
void sendBlockLayout(link::PlanBuilder& plan, const files::WallScene& scene, const CellBlock& block,
    const LayoutChoice& choice, DisplayMode mode, display::Bezels bezels)
{
    plan.setShows(block);
    sendLayout(plan, regionOf(block, scene), choice, mode, bezels);
    // Cleared again so that commands added later are not tied to this block.
    plan.setShows({});
}
} // namespace

void assignSource(files::WallScene& scene, const CellBlock& block, std::uint8_t sourceCode)
{
    for (int row = block.top; row <= block.bottom; ++row) {
        for (int column = block.left; column <= block.right; ++column)
            scene.cell(row, column).sourceCode = sourceCode;
    }
}

void unmergeBlock(files::WallScene& scene, const CellBlock& block, const LayoutChoice& choice, link::PlanBuilder& plan)
{
    sendBlockLayout(plan, scene, block, choice, DisplayMode::Separate, display::Bezels{});
    plan.regionPause();
    assignSource(scene, block, choice.sourceCode); // also in mixed-matrix mode
}

void mergeBlock(files::WallScene& scene, const CellBlock& block, const LayoutChoice& choice, link::PlanBuilder& plan)
{
    if (block.isSingleCell()) {
        unmergeBlock(scene, block, choice, plan);
        return;
    }
    assignSource(scene, block, choice.sourceCode);
    sendBlockLayout(plan, scene, block, choice, DisplayMode::Merged, choice.bezels);
    // No pause: the boxes take the merged layout as one frame and nothing follows it.
}

void selectBlockSource(
    files::WallScene& scene, const CellBlock& block, std::uint8_t sourceCode, link::PlanBuilder& plan)
{
    assignSource(scene, block, sourceCode);
    const std::array<std::uint8_t, 5> data = {sourceCode, 0, 0, 0, 0};
    plan.setShows(block);
    plan.SendToSelection(kCodeSetSource, regionOf(block, scene), data);
    plan.setShows({});
}

void mergeWithLinkage(files::WallScene& scene, const CellBlock& block, const LinkedMerge& merge,
    const matrix::MatrixContext& context, link::PlanBuilder& plan)
{
    const LayoutChoice& layout = merge.layout;
    // The layout frame carries the source itself; mixed mode sends no layout at all.
    const LayoutChoice frame{layout.sourceCode, false, layout.bezels, layout.inputId};
    const bool changesCells = matrix::switchBlock(scene, block, merge.typeNumber, merge.matrixInput, context, plan);
    // In mixed-matrix mode the source codes are not rewritten here, whatever switchBlock()
    // answers.
    if (changesCells && !layout.mixedMatrix)
        assignSource(scene, block, layout.sourceCode);
    plan.pause(kBeforeLayout);
    if (!layout.mixedMatrix) {
        // A single cell has nothing to merge, so it goes out as Separate with default bezels, and
        // unmergeBlock() records its source even if changesCells is false.
        if (block.isSingleCell())
            unmergeBlock(scene, block, frame, plan);
        else
            sendBlockLayout(plan, scene, block, frame, DisplayMode::Merged, layout.bezels);
    }
    plan.regionPause();
}

} // namespace tessara::app
