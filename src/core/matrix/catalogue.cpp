/*
 * Turns three fixed name lists into one table of models and answers lookups by type number or by
 * family and list position. The table is built on first use: each list position becomes a model
 * with its number and label, then the few models with special behaviour are adjusted. Lookups by
 * number first find the family, subtract that family's base and go through the same bounds check
 * as lookups by position. The table does not change after that, so the spans handed out stay valid
 * while the program runs.
 */
#include "core/matrix/catalogue.h"

#include <utility>
#include <vector>

namespace tessara::matrix {

namespace {

using namespace std::string_view_literals;

// The items of the three type choices, in list order.
// clang-format off
constexpr std::array kVgaNames{
    "SAMPLEX_VGA"sv, "GMCON_VGA1616"sv, "BOK_VGA88"sv,     "GEN_VGA0808"sv,    "CREATOR_VGA"sv,
    "BR_MVII_VGA"sv, "HUIYU001_VGA"sv,  "TECHING_VGA"sv,   "ANKUI_VGA"sv,      "HUIYU003_VGA"sv,
    "TRICOLOR_VGA"sv, "VGA_1"sv,        "CK_VGA"sv,        "BY_VGA"sv,         "FUTAIER_VGA"sv,
    "SISO_VGA"sv,    "JC_VGA"sv,        "MS_VGA"sv,        "DIGIBIRD_VGA"sv,   "AE_VGA"sv,
    "LS_VGA_1"sv,    "HMT1_VGA"sv,      "VGA_MATRIX_1`"sv, "VGA_MATRIX_2"sv,   "ANLIY_VGA"sv,
    "ML_VGA"sv,      "AKT_VGA"sv,       "ANLY_VGA_1"sv,    "SANYANG_VGA"sv,    "QM3_VGA"sv,
    "AEE1_VGA"sv,    "CBD-VGA808HN"sv,  "QM4_VGA"sv,       "QM5_VGA"sv,        "QM6_VGA"sv,
    "QM8_VGA"sv,     "AOJU_VGA"sv,      "VTECH_VGA"sv,     "TOPTRON_RGB"sv,    "AVZHIXIN"sv,
    "TITANS_VGA"sv,  "AVZHIXIN_VGA"sv,  "VGA_XY"sv,        "QM9_VGA"sv,        "SUNVIEW_VGA"sv,
    "TCL_VGA"sv,     "QM10_VGA"sv,      "QM15_VGA"sv,
};

// The order carries meaning: position plus 49 is the type number, from 49 for the first entry to
// 89 for the last. Inserting or moving an entry renumbers those after it and shifts the positions
// used in kLabelDifferences and kQuirks.
constexpr std::array kAvNames{
    "SAMPLEX_AV"sv, "GMCON_AV1616"sv, "BOK_AV88"sv,     "GEN_AV0808"sv, "TECHING_AV"sv, "BR_MVII_AV"sv,
    "SISO_AV"sv,    "HUIYU001_AV"sv,  "ANKUI_AV"sv,     "HUIYU002_AV"sv, "HUIYU003_AV"sv, "9600_AV"sv,
    "TRICOLOR_AV"sv, "BY_AV"sv,       "FUTAIER_AV"sv,   "CK_AV"sv,      "BEST_VIEW_AV"sv, "JC_AV"sv,
    "DIGIBIRD_AV"sv, "HMT1_AV"sv,     "ANLIY_AV"sv,     "LS_AV_1"sv,    "AKT_AV"sv,     "TIANDY_AV"sv,
    "SANYANG_AV"sv, "BOX_AV"sv,       "QM2_AV"sv,       "QM3_AV"sv,     "QM4_AV"sv,     "QM5_AV"sv,
    "QM6_AV"sv,     "QM8_AV"sv,       "AE_AV"sv,        "AB_AV"sv,      "AB1_AV"sv,     "AVZHIXIN"sv,
    "TITANS_AV"sv,  "EE_AV"sv,        "TCL_AV"sv,       "QM15_AV"sv,    "QM16_AV"sv,
};

// Numbered from 91 to 143 in the same way. The first entry keeps its place in the list although no
// command exists for it, so that the entries after it keep their numbers.
constexpr std::array kDviNames{
    "TYPE_NULL"sv,     "PG_HDMI"sv,      "LQ_HDMI"sv,      "TRICOLOR_DVI"sv,  "JC_DVI"sv,        "CK_DVI"sv,
    "XY_HDMI"sv,       "WELLGAIN_DVI"sv, "SISO_HDMI"sv,    "BY_DVI"sv,        "MATRIX_HDMI_1"sv, "HONGKONG_HDMI"sv,
    "AKT_HDMI"sv,      "SANYANG_HDMI"sv, "4J_HDMI"sv,      "CHENAN_HDMI"sv,   "YINGJIA_HDMI"sv,  "QM3_HDMI"sv,
    "PANGU_HDMI"sv,    "QM_HDMI0808"sv,  "QM4_DVI"sv,      "QM6_DVI"sv,       "QM7_HDMI"sv,      "QM8_HDMI"sv,
    "MITO_HDMI"sv,     "QM9_HDMI"sv,     "HDM_944"sv,      "MX0404_HDMI"sv,   "HUIYU001_HDMI"sv, "TITANS_HDMI"sv,
    "HDMI_XY"sv,       "HDMI_ZY1"sv,     "QM10_HDMI"sv,    "QM11_HDMI"sv,     "MX_HDMI"sv,       "SUNVIEW_HDMI"sv,
    "QM12_HDMI"sv,     "TCL_HDMI"sv,     "QM13_HDMI"sv,    "QM13_DVI"sv,      "QM14_HDMI"sv,     "QM15_HDMI"sv,
    "ANLY_HDMI0404"sv, "HDMX_007"sv,     "QM16_HDMI"sv,    "ALL_HDMI"sv,      "QM17_HDMI"sv,     "VDCM_HDMI"sv,
    "QM18_HDMI"sv,     "QM19_HDMI"sv,    "MX_HDMI_2"sv,    "MX_HDMI_3"sv,     "QM20_HDMI"sv,
};
// clang-format on

static_assert(kVgaNames.size() == 48 && kAvNames.size() == 41 && kDviNames.size() == 53);

// The label shows the list name except at these positions. The Windows version keeps a second,
// parallel name table that differs here (AV 22 and 23 both show "TIANDY_AV"); the label keeps
// those texts, since operators know their models by what the label shows.
struct LabelDifference {
    Family family;
    int position;
    std::string_view label;
};
// Keyed by family and position, not by name, so these entries must follow when a list changes. VGA
// 38, for example, is listed as "TOPTRON_RGB" but labelled "TOPRRON_RGB".
constexpr std::array kLabelDifferences{
    LabelDifference{Family::Av, 0, "SAMPLEX"sv},
    LabelDifference{Family::Av, 22, "TIANDY_AV"sv},
    LabelDifference{Family::Vga, 22, "VGA_MATRIX_1"sv},
    LabelDifference{Family::Vga, 38, "TOPRRON_RGB"sv},
};

// The models whose merge or commands differ from the rest, by type number.
struct Quirk {
    // The number across all families, base plus position: AB1_AV is at AV position 34, so 49 + 34
    // = 83.
    int typeNumber;
    MergeRule mergeRule;
    bool multiOutput;
};
constexpr std::array kQuirks{
    Quirk{24, MergeRule::AllOutputsAtOnce, false}, // ANLIY_VGA
    Quirk{44, MergeRule::PerPanel, true},          // SUNVIEW_VGA
    Quirk{83, MergeRule::SelectThenRoute, false},  // AB1_AV
    Quirk{96, MergeRule::OneMultiCommand, true},   // CK_DVI
    Quirk{126, MergeRule::TerminatorFirst, true},  // SUNVIEW_HDMI
};

// Overwrites both fields of each model named in kQuirks; the others keep the defaults of Model,
// PerPanel and no multi-output command. A number that matches no model changes nothing.
void applyQuirks(std::vector<Model>& all)
{
    for (const Quirk& quirk : kQuirks) {
        for (Model& model : all) {
            if (model.typeNumber == quirk.typeNumber) {
                model.mergeRule = quirk.mergeRule;
                model.multiOutput = quirk.multiOutput;
            }
        }
    }
}

// Type number of list position 0, by family index (AV, VGA, HDMI/DVI).
constexpr std::array kTypeBase{49, 0, 91};

std::span<const std::string_view> namesOf(Family family)
{
    switch (family) {
    case Family::Av:
        return kAvNames;
    case Family::Vga:
        return kVgaNames;
    case Family::Dvi:
        return kDviNames;
    }
    // Reached only by a value that is none of the enumerators; the empty span then gives a list
    // without positions.
    return {};
}

std::string_view labelOf(Family family, int position, std::string_view name)
{
    for (const auto& difference : kLabelDifferences) {
        if (difference.family == family && difference.position == position)
            return difference.label;
    }
    return name;
}

const std::vector<Model>& models()
{
    // Initialised once, even when several threads make the first call together, and constant from
    // then on.
    static const std::vector<Model> list = [] {
        std::vector<Model> all;
        // VGA, AV, DVI is type-number order, not the order of the enum. modelList() cuts its spans
        // by this order, so the two must change together.
        for (const Family family : {Family::Vga, Family::Av, Family::Dvi}) {
            const auto names = namesOf(family);
            for (int position = 0; std::cmp_less(position, names.size()); ++position) {
                const std::string_view name = names[static_cast<std::size_t>(position)];
                // Only the first five fields are given here; mergeRule and multiOutput start at
                // their defaults and are settled by applyQuirks().
                all.push_back({kTypeBase[static_cast<std::size_t>(indexOf(family))] + position, family, position, name,
                    labelOf(family, position, name)});
            }
        }
        applyQuirks(all);
        return all;
    }();
    return list;
}

} // namespace

std::string_view familyName(Family family)
{
    switch (family) {
    case Family::Av:
        return "AV";
    case Family::Vga:
        return "VGA";
    case Family::Dvi:
        return "HDMI/DVI";
    }
    return {};
}

// Splits by value alone and does not check that a model exists: negative numbers count as VGA, and
// 48 and 90 fall to the family above them. modelOf() relies on the bounds check in modelAt() to
// turn these away.
Family familyOf(int typeNumber)
{
    if (typeNumber < 48)
        return Family::Vga;
    return typeNumber < 90 ? Family::Av : Family::Dvi;
}

std::span<const Model> allModels()
{
    return models();
}

std::span<const Model> modelList(Family family)
{
    const auto& all = models();
    // Offsets into the joined table, not type numbers: VGA starts at 0, AV at 48 and HDMI/DVI at
    // 48 + 41 = 89. They are smaller than the bases in kTypeBase because the unused numbers 48 and
    // 90 have no entry.
    const auto first = static_cast<std::size_t>(family == Family::Vga ? 0
            : family == Family::Av                                    ? kVgaNames.size()
                                                                      : kVgaNames.size() + kAvNames.size());
    return std::span<const Model>(all).subspan(first, namesOf(family).size());
}

std::optional<Model> modelAt(Family family, int position)
{
    const auto list = modelList(family);
    // Covers -1, the position that results for numbers 48 and 90, as well as positions past the
    // end. The cmp function compares signed with unsigned without converting the sign away.
    if (position < 0 || std::cmp_greater_equal(position, list.size()))
        return std::nullopt;
    return list[static_cast<std::size_t>(position)];
}

std::optional<Model> modelOf(int typeNumber)
{
    const Family family = familyOf(typeNumber);
    // Number 96 is HDMI/DVI, and 96 - 91 = 5 gives CK_DVI. Number 48 gives 48 - 49 = -1 and the
    // terminator 255 - 91 = 164, both outside their lists, so neither yields a model.
    return modelAt(family, typeNumber - kTypeBase[static_cast<std::size_t>(indexOf(family))]);
}

MergeRule mergeRuleOf(int typeNumber)
{
    const auto model = modelOf(typeNumber);
    return model ? model->mergeRule : MergeRule::PerPanel;
}

std::optional<int> typeNumberOf(Family family, int position)
{
    const auto model = modelAt(family, position);
    return model ? std::optional<int>(model->typeNumber) : std::nullopt;
}

std::optional<Family> labelFamily(int signalPosition, int productType)
{
    // With product type 0, every signal position other than 0 selects HDMI/DVI, negative ones
    // included. Types 1 and 2 share the finer mapping below, where a position outside 0 to 4 gives
    // nothing.
    if (productType == 0)
        return signalPosition == 0 ? Family::Vga : Family::Dvi;
    if (productType != 1 && productType != 2)
        return std::nullopt;
    switch (signalPosition) {
    case 0:
    case 1:
        return Family::Av;
    case 2:
        return Family::Vga;
    case 3:
    case 4:
        return Family::Dvi;
    default:
        return std::nullopt;
    }
}

} // namespace tessara::matrix
