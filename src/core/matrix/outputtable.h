#pragma once

// Which switcher output is cabled to each panel, per family: 100 panels per family, panel
// numbers 1 to 100 (row x columns + column + 1). Output 0 means none. A panel with nothing
// stored is fed by output 1.
//
// The settings file keeps the table in section "Matrix out", keys Matrix_AV_Output<n>,
// Matrix_VGA_Output<n> and Matrix_DVI_Output<n>. The table converts to and from that list of
// (key, value) pairs; reading and writing the file is the settings layer's job.

#include "core/matrix/catalogue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessara::matrix {

class MatrixOutputTable {
public:
    static constexpr int kPanelCount = 100;
    static constexpr int kDefaultOutput = 1;
    // Outputs are stored as signed 16-bit values; negative ones are never switcher outputs.
    static constexpr int kMaxOutput = 32767;
    static constexpr std::string_view kSection = "Matrix out";

    using Entries = std::vector<std::pair<std::string, int>>;

    // Every panel of every family on output 1.
    MatrixOutputTable();

    // The output of a panel; nothing for panel numbers outside 1 to 100.
    [[nodiscard]] std::optional<int> output(Family family, int panel) const;
    // False (and nothing changes) for a panel outside 1 to 100 or an output outside 0 to 32767.
    bool setOutput(Family family, int panel, int output);
    // Panel n on output n for every panel of one family; the others stay.
    void setOneToOne(Family family);

    // The key of a panel's entry, "Matrix_VGA_Output7".
    static std::string keyOf(Family family, int panel);
    // All 300 entries in the order they are written: for n = 1 to 100, AV, VGA then DVI.
    [[nodiscard]] Entries toEntries() const;
    // Keys match without regard to case; the first of duplicate keys wins; unknown keys are
    // ignored. A missing key, or a value outside 0 to 32767 (no output the program could have
    // stored), gives the default output 1.
    static MatrixOutputTable fromEntries(const Entries& entries);

    bool operator==(const MatrixOutputTable&) const = default;

private:
    std::array<std::array<std::int16_t, kPanelCount>, kFamilyCount> m_outputs;
};

} // namespace tessara::matrix
