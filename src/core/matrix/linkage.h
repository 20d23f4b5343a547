#pragma once

// Matrix linkage of the wall: which switcher a merge drives for a source, the switcher
// commands that route one matrix input to every panel of a block, and the re-switching of
// the stored inputs after a scene has been loaded.

#include "core/files/wallscene.h"
#include "core/link/plan.h"
#include "core/matrix/switching.h"

#include <optional>

namespace tessara::matrix {

// The matrix type number a merge drives for a source code: the VGA switcher for VGA sources,
// the AV one for AV sources (product types 1 and 2), the HDMI/DVI one otherwise. Nothing when
// the family's type choice has no model, or for "AUTO" on product types 1 and 2.
std::optional<int> mergeTypeNumber(const MatrixContext& context, std::uint8_t sourceCode, int productType);

// Routes the input to every panel of the block by the model's merge rule (column by column,
// each command followed by the matrix pause, for most models), and records the input in the
// cells it reaches. Without a type number
// nothing is sent and no cell changes. False when the cells keep their records: one
// command for all outputs reaches panels outside the block too.
bool switchBlock(files::WallScene& scene, const link::CellBlock& block, std::optional<int> typeNumber, int input,
    const MatrixContext& context, link::PlanBuilder& plan);

// After a scene load, with linkage on: each panel's stored matrix input, row by row, on the
// switcher of its source.
void reswitchStoredInputs(
    const files::WallScene& scene, const MatrixContext& context, int productType, link::PlanBuilder& plan);

} // namespace tessara::matrix
