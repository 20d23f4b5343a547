#pragma once

// The switcher models the program knows, in three families. One byte, the matrix type number,
// names a model across all three: the VGA list position, the AV list position + 49, or the
// HDMI/DVI list position + 91. The family of a number follows from its value alone.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tessara::matrix {

// In the order the own-port guard tries them and the output table stores its columns.
enum class Family : std::uint8_t { Av, Vga, Dvi };
inline constexpr int kFamilyCount = 3;
inline constexpr std::array<Family, kFamilyCount> kFamilies{Family::Av, Family::Vga, Family::Dvi};

constexpr int indexOf(Family family)
{
    return static_cast<int>(family);
}

// "AV", "VGA", "HDMI/DVI".
std::string_view familyName(Family family);

// The stand-alone terminator command: HDMI/DVI family, no list position.
inline constexpr int kTerminatorType = 255;

// Below 48 VGA, 48 to 89 AV, 90 and above (the terminator too) HDMI/DVI. Numbers 48 and 90
// belong to no list position.
Family familyOf(int typeNumber);

// How a merge with matrix linkage drives a model for a block of several panels. A single panel
// always takes one command (after the terminator, for TerminatorFirst).
enum class MergeRule : std::uint8_t {
    PerPanel,         // one command per panel, column by column, each followed by the matrix pause
    TerminatorFirst,  // the terminator command, then as PerPanel
    AllOutputsAtOnce, // a block reaching the wall's last corner: one command to output 0 routes every
                      // output, panels outside the block too; other blocks as PerPanel
    OneMultiCommand,  // one command routing the input to all outputs of the block
    SelectThenRoute,  // one command to output 0 selects the input, then each panel takes input 0
};

struct Model {
    int typeNumber = 0;
    Family family = Family::Vga;
    int position = 0;       // in the family's type choice
    std::string_view name;  // as the type choice lists it
    std::string_view label; // as the matrix type label shows it
    MergeRule mergeRule = MergeRule::PerPanel;
    bool multiOutput = false; // has one command routing an input to a list of outputs
};

// The 142 list entries in type-number order (VGA, then AV, then HDMI/DVI).
std::span<const Model> allModels();
// One family's list, in list order.
std::span<const Model> modelList(Family family);
// The list entry at a position of the family's type choice; nothing outside the list, as when
// the operator has typed into the choice instead of picking an item.
std::optional<Model> modelAt(Family family, int position);
// The matrix type number of the model chosen in a family's type choice. Nothing when no item
// is chosen (the operator typed into the choice): the family then has no model and nothing is
// sent, rather than the number the position would give by arithmetic (the terminator for
// VGA).
std::optional<int> typeNumberOf(Family family, int position);
// The list entry a type number names; nothing for 48, 90, the terminator and unused numbers.
std::optional<Model> modelOf(int typeNumber);
// The merge rule of the model a type number names; PerPanel for numbers without a model.
MergeRule mergeRuleOf(int typeNumber);

// The family whose type choice the matrix type label follows for a signal-type position and
// product type. Nothing: the label stays as it is.
std::optional<Family> labelFamily(int signalPosition, int productType);

} // namespace tessara::matrix
