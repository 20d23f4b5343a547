#pragma once

// A scene: the wall record followed by the matrix linkage settings that belong to its layout.
// The main window's live state is one SceneSlot; the scene store holds 17.
//
// SceneMatrixLink, 16 bytes little-endian, at offset 3600 of a slot:
//
//     0  4  matrix input (signed): the matrix input choice's item + 1
//     4  1  matrix linkage on (1 / 0)
//     5  1  mixed matrix on (1 / 0)
//     6  1  delay index
//     7  3  AV, VGA, DVI matrix type: each type choice's item + 1
//     10 3  AV, VGA, DVI matrix address, low 8 bits
//     13 3  reserved: kept as the live state held them

#include "core/files/wallscene.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tessara::scenes {

inline constexpr std::size_t kMatrixLinkSize = 16;
inline constexpr std::size_t kSceneSlotSize = files::kWallSceneSize + kMatrixLinkSize; // 3616

// The three switcher families, in the order of the slot's type and address bytes.
enum MatrixFamily : std::size_t { AvMatrix, VgaMatrix, DviMatrix, MatrixFamilyCount };

struct SceneMatrixLink {
    std::int32_t matrixInput = 0;
    std::uint8_t linkageOn = 0;
    std::uint8_t mixedOn = 0;
    std::uint8_t delayIndex = 0;
    std::array<std::uint8_t, MatrixFamilyCount> typeNumbers{};
    std::array<std::uint8_t, MatrixFamilyCount> ids{};
    std::array<std::uint8_t, 3> reserved{};
    bool operator==(const SceneMatrixLink&) const = default;
};

struct SceneSlot {
    files::WallScene scene;
    SceneMatrixLink link;
    bool operator==(const SceneSlot&) const = default;
};

using SceneSlotBytes = std::array<std::uint8_t, kSceneSlotSize>;

SceneSlotBytes encodeSceneSlot(const SceneSlot& slot);
SceneSlot decodeSceneSlot(std::span<const std::uint8_t, kSceneSlotSize> bytes);

// The live state before anything is loaded: all zero, a 2 x 2 wall, every cell's source code 8.
SceneSlot defaultLiveState();

// The main window's matrix controls, as plain values.
struct MatrixControls {
    int matrixInput = 1;                              // ComboBoxMuxChannelNum: item + 1
    bool linkageOn = false;                           // Matrix_Enabled
    bool mixedOn = false;                             // CheckBox_MulMatrix
    int delayIndex = 0;                               // comb_matrix_daly: item
    std::array<int, MatrixFamilyCount> typeNumbers{}; // the three type choices: item + 1
    std::array<QString, MatrixFamilyCount> idTexts;   // AV_Matrix_ID, VGA_Matrix_ID, DVI_Matrix_ID
    bool operator==(const MatrixControls&) const = default;
};

// Only the scene preset window's save and load carry the delay index.
enum class DelayIndex : bool { Keep, Carry };

// An address box as a number: its text must be a decimal integer (blanks around it allowed).
std::optional<int> matrixId(const QString& idText);

// Fills the link from the controls. Returns false, changing nothing, when an address box does
// not hold a decimal integer: the save stops before anything is written.
bool captureMatrixLink(const MatrixControls& controls, DelayIndex delay, SceneMatrixLink& link);
// Sets the controls from a loaded link: item numbers and addresses as stored, the two check
// boxes ticked for any byte but 0.
void applyMatrixLink(const SceneMatrixLink& link, DelayIndex delay, MatrixControls& controls);

} // namespace tessara::scenes
