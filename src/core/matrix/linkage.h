#pragma once

// Matrix linkage of the wall: which switcher a merge drives for a source, the switcher
// commands that route one matrix input to every panel of a block, and the re-switching of
// the stored inputs after a scene has been loaded.

#include "core/files/wallscene.h"
#include "core/link/plan.h"
#include "core/matrix/switching.h"

#include <optional>

namespace tessara::matrix {

// Switcher models whose commands the merge treats specially.
inline constexpr int kTypeAnliyVga = 24;     // one command routes to all outputs
inline constexpr int kTypeAb1Av = 83;        // selects the input first, then routes input 0
inline constexpr int kTypeCkDvi = 96;        // one command for all outputs of the block
inline constexpr int kTypeSunviewHdmi = 126; // takes the terminator command first

// The matrix type number a merge drives for a source code: the VGA switcher for VGA sources,
// the AV one for AV sources (product types 1 and 2), the HDMI/DVI one otherwise. Nothing when
// the family's type choice has no model, or for "AUTO" on product types 1 and 2.
std::optional<int> mergeTypeNumber(const MatrixContext& context, std::uint8_t sourceCode, int productType);

// Routes the input to every panel of the block, column by column, each command followed by
// the matrix pause, and records the input in the cells it reaches. Without a type number
// nothing is sent and no cell changes. False when the cells keep their records: one
// command for all outputs reaches panels outside the block too.
bool switchBlock(files::WallScene& scene, const files::CellBlock& block, std::optional<int> typeNumber, int input,
    const MatrixContext& context, link::PlanBuilder& plan);

// After a scene load, with linkage on: each panel's stored matrix input, row by row, on the
// switcher of its source.
void RemergeWall(const files::WallScene& scene, const MatrixContext& context, int productType, link::PlanBuilder& plan);

} // namespace tessara::matrix
