#pragma once

// The operator's layout commands: merge, unmerge, source selection, and the merge that also
// routes a matrix input to every panel of the block. Each updates the live wall record where
// it should and adds its frames and pauses to a plan.

#include "core/display/blockcommands.h"
#include "core/files/wallscene.h"
#include "core/link/commandcodes.h"
#include "core/link/plan.h"
#include "core/matrix/linkage.h"

#include <cstdint>
#include <optional>

namespace tessara::app {

using link::CellBlock;

// What the layout commands read from the source group.
struct LayoutChoice {
    std::uint8_t sourceCode = 0;
    bool mixedMatrix = false; // the boxes then keep their sources: source byte 0xFF
    display::Bezels bezels;
    std::uint8_t inputId = 0;
};

inline constexpr std::uint8_t kCodeLayout = link::code::Layout;
inline constexpr std::uint8_t kCodeSetSource = link::code::SetSource;

enum class DisplayMode : std::uint8_t { Separate = 1, Merged = 2 };

// The layout frame (0x11) for a block, without its pause.
void sendLayout(link::PlanBuilder& plan, const link::Region& region, const LayoutChoice& choice, DisplayMode mode,
    display::Bezels bezels);
// Sets every cell of the block to a source code, without a word to the wall.
void assignSource(files::WallScene& scene, const CellBlock& block, std::uint8_t sourceCode);

// Each panel of the block shows its own picture again.
void unmergeBlock(files::WallScene& scene, const CellBlock& block, const LayoutChoice& choice, link::PlanBuilder& plan);
// The block shows one picture; a single cell is unmerged instead.
void mergeBlock(files::WallScene& scene, const CellBlock& block, const LayoutChoice& choice, link::PlanBuilder& plan);
// A source for the block's panels (the grid pop-up's source items).
void selectBlockSource(
    files::WallScene& scene, const CellBlock& block, std::uint8_t sourceCode, link::PlanBuilder& plan);

struct LinkedMerge {
    LayoutChoice layout;
    std::optional<int> typeNumber; // nothing: linkage off, or no switcher for this source
    std::uint16_t matrixInput = 1;
};

// Merge with matrix linkage: switch the input to every panel of the block (column by
// column), then, 50 ms later, the layout frame. A single cell is switched and unmerged.
void mergeWithLinkage(files::WallScene& scene, const CellBlock& block, const LinkedMerge& merge,
    const matrix::MatrixContext& context, link::PlanBuilder& plan);

} // namespace tessara::app
