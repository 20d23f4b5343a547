#pragma once

// The wall commands that also drive the matrix switchers: the merge that routes one matrix
// input to every panel of a block, and the re-switching of the stored inputs after a scene
// has been loaded. The switcher commands and the layout frame go into one plan, in the order
// the boxes and switchers need them.

#include "core/app/wallcommands.h"
#include "core/matrix/switching.h"

#include <optional>

namespace tessara::app {

// Switcher models whose commands the merge treats specially.
inline constexpr int kTypeAnliyVga = 24;   // one command routes to all outputs
inline constexpr int kTypeAb1Av = 83;      // selects the input first, then routes input 0
inline constexpr int kTypeCkDvi = 96;      // one command for all outputs of the block
inline constexpr int kTypeSunviewHdmi = 126; // takes the terminator command first

// The matrix type number a merge drives for a source code: the VGA switcher for VGA sources,
// the AV one for AV sources (product types 1 and 2), the HDMI/DVI one otherwise. Nothing when
// the family's type choice has no model, or for "AUTO" on product types 1 and 2.
std::optional<int> mergeTypeNumber(const matrix::MatrixContext& context, std::uint8_t sourceCode, int productType);

struct LinkedMerge {
    LayoutChoice layout;
    std::optional<int> typeNumber; // nothing: linkage off, or no switcher for this source
    std::uint16_t matrixInput = 1;
};

// Merge with matrix linkage: switch the input to every panel of the block (column by
// column), then, 50 ms later, the layout frame. A single cell is switched and unmerged.
void MergeWithLinkage(WallScene& scene, const CellBlock& block, const LinkedMerge& merge,
                      const matrix::MatrixContext& context, link::PlanBuilder& plan);

// After a scene load, with linkage on: each panel's stored matrix input, row by row, on the
// switcher of its source.
void RemergeWall(const WallScene& scene, const matrix::MatrixContext& context, int productType,
                 link::PlanBuilder& plan);

} // namespace tessara::app
