#pragma once

// The matrix linkage settings as one value: what the matrix tab shows (type choices, address
// boxes, own-port boxes, linkage, mixed matrix, delay) and the matrix input of the source
// group. The matrix page shows it and changes it for the operator; a scene load sets it. Here
// too is the one mapping of these settings to the keys of the settings file.

#include "core/files/settings.h"
#include "core/link/plan.h"
#include "core/matrix/catalogue.h"
#include "core/matrix/outputtable.h"
#include "core/matrix/switching.h"

#include <QString>

#include <array>

namespace tessara::matrix {

// The matrix input choice lists inputs 1 ... 1024.
inline constexpr int kMatrixInputCount = 1024;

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

// The keys of one family's row (AV, VGA, HDMI/DVI) in the settings file.
struct FamilyKeys {
    files::Setting typeNumber;
    files::Setting id;
    files::Setting ownPort;
    files::Setting port; // the row's own port, a COM number
};
inline constexpr std::array<FamilyKeys, kFamilyCount> kFamilyKeys{{
    {files::Setting::AvMatrixTypeNo, files::Setting::AvMatrixId, files::Setting::AvMatrixOwnPort,
        files::Setting::AvMatrixPort},
    {files::Setting::VgaMatrixTypeNo, files::Setting::VgaMatrixId, files::Setting::VgaMatrixOwnPort,
        files::Setting::VgaMatrixPort},
    {files::Setting::DviMatrixTypeNo, files::Setting::DviMatrixId, files::Setting::HdmiMatrixOwnPort,
        files::Setting::HdmiMatrixPort},
}};

// The settings as the session holds them: a type number that names no model of its family's
// catalogue list, a matrix input outside 1 ... kMatrixInputCount and a delay index outside the
// delay list become 0, the value of a choice that shows no item.
MatrixSettings normalised(MatrixSettings settings);

// The settings the settings file holds, normalised. Keys that are missing, not decimal numbers
// or outside the range the settings index gives them read as their defaults.
MatrixSettings loadMatrixSettings(const files::Settings& stored);

// Adds the keys a scene save writes to the batch, in this order: linkage, mixed matrix, matrix
// input, the three addresses (ids: the address boxes as numbers), the three type numbers.
void addSceneKeys(
    files::Settings::Batch& batch, const MatrixSettings& settings, const std::array<int, kFamilyCount>& ids);

// What the switch operations read: these settings with the ports open now and the output table.
MatrixContext contextOf(const MatrixSettings& settings, link::OpenPorts openPorts, const MatrixOutputTable& outputs);

} // namespace tessara::matrix
