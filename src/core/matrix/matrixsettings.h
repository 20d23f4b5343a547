#pragma once

// The matrix linkage settings as one value: what the matrix tab shows (type choices, address
// boxes, own-port boxes, linkage, mixed matrix, delay) and the matrix input of the source
// group. The matrix page shows it and changes it for the operator; a scene load sets it.

#include "core/link/plan.h"
#include "core/matrix/catalogue.h"
#include "core/matrix/outputtable.h"
#include "core/matrix/switching.h"

#include <QString>

#include <array>

namespace tessara::matrix {

struct MatrixSettings {
    int matrixInput = 1; // the matrix input choice's item + 1
    bool linkageOn = false;
    bool mixedOn = false;
    int delayIndex = 0;
    // Indexed by Family (AV, VGA, HDMI/DVI): the type choice's item + 1, 0 when the text typed
    // names no item; the address box's text; the own-port box.
    std::array<int, kFamilyCount> typeNumbers{};
    std::array<QString, kFamilyCount> idTexts;
    std::array<bool, kFamilyCount> ownPorts{};
    bool operator==(const MatrixSettings&) const = default;
};

// What the switch operations read: these settings with the ports open now and the output table.
MatrixContext contextOf(const MatrixSettings& settings, link::OpenPorts openPorts, const MatrixOutputTable& outputs);

} // namespace tessara::matrix
