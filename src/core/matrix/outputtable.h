#pragma once

// Which switcher output is cabled to each panel, per family: 100 panels per family, panel
// numbers 1 to 100 (row x columns + column + 1). Output 0 means none. A panel with nothing
// stored is fed by output 1.
//
// The settings file keeps the table in section "Matrix out" (outputsettings.h).

#include "core/matrix/catalogue.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tessara::matrix {

class MatrixOutputTable {
public:
    static constexpr int kPanelCount = 100;
    static constexpr int kDefaultOutput = 1;
    // Outputs are stored as signed 16-bit values; negative ones are never switcher outputs.
    static constexpr int kMaxOutput = 32767;

    // Every panel of every family on output 1.
    MatrixOutputTable();

    // The output of a panel; nothing for panel numbers outside 1 to 100.
    [[nodiscard]] std::optional<int> output(Family family, int panel) const;
    // False (and nothing changes) for a panel outside 1 to 100 or an output outside 0 to 32767.
    bool setOutput(Family family, int panel, int output);
    // Panel n on output n for every panel of one family; the others stay.
    void setOneToOne(Family family);

    bool operator==(const MatrixOutputTable&) const = default;

private:
    std::array<std::array<std::int16_t, kPanelCount>, kFamilyCount> m_outputs;
};

} // namespace tessara::matrix
