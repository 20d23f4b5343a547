/*
 * Keeps what is known about input sources in one constant table, with one row for a source code
 * and one column for product type 0 and one for types 1 and 2. A question comes in either as a
 * source code or as a position in the source list; a linear search finds the row, and variantOf
 * picks the column. Nothing here changes at run time, so the calls need no order and no locking.
 */
#include "core/files/sources.h"

#include <array>
#include <string_view>

namespace tessara::files {

namespace {

using namespace std::string_view_literals;

// Also the code of a real row, listed at entry 3 on type 0 and at entry 0 on types 1 and 2, so a
// caller cannot tell "nothing chosen" from that choice by the code.
constexpr std::uint8_t kNoEntryCode = 10;

// Two columns per property: [0] for product type 0, [1] for types 1 and 2.
struct Source {
    std::uint8_t code;
    std::array<std::string_view, 2> name; // also the caption of its source-list entry
    std::array<int, 2> listEntry;         // position in the source list; -1: not listed
    // Kept apart from reswitch because the two differ: code 11 on type 0 merges through HdmiDvi
    // but re-switches through None.
    std::array<SourceSwitcher, 2> merge;
    std::array<SourceSwitcher, 2> reswitch;
};

constexpr auto kNone = SourceSwitcher::None;
constexpr auto kAv = SourceSwitcher::Av;
constexpr auto kVga = SourceSwitcher::Vga;
constexpr auto kHdmi = SourceSwitcher::HdmiDvi;

// clang-format off
constexpr std::array kSources{
    //     code name                        list      merge           re-switch
    Source{ 3, {"HDMI 4K"sv,   "AV1"sv},   {-1, -1}, {kHdmi, kNone}, {kNone, kAv}},
    Source{ 4, {"DP"sv,        "AV2"sv},   {-1, -1}, {kHdmi, kNone}, {kNone, kAv}},
    Source{ 5, {"S端子"sv,     "S端子"sv}, {-1, -1}, {kHdmi, kNone}, {kNone, kNone}},
    Source{ 6, {"VGA"sv,       "VGA"sv},   { 0,  2}, {kVga,  kVga},  {kVga,  kVga}},
    Source{ 7, {"YPBPR"sv,     "YPBPR"sv}, {-1, -1}, {kHdmi, kNone}, {kNone, kVga}},
    Source{ 8, {"HDMI MHL"sv,  "HDMI"sv},  { 2,  4}, {kHdmi, kHdmi}, {kHdmi, kHdmi}},
    Source{ 9, {"DVI"sv,       "DVI"sv},   { 1,  3}, {kHdmi, kHdmi}, {kHdmi, kHdmi}},
    Source{10, {"HDMI 4K"sv,   "AV1"sv},   { 3,  0}, {kHdmi, kAv},   {kHdmi, kAv}},
    Source{11, {"DP"sv,        "AV2"sv},   { 4,  1}, {kHdmi, kAv},   {kNone, kAv}},
    Source{12, {"通道S端子"sv, "通道S端子"sv}, {-1, -1}, {kHdmi, kNone}, {kNone, kNone}},
    Source{13, {"HDMI MHL"sv,  "VGA"sv},   {-1, -1}, {kHdmi, kNone}, {kNone, kVga}},
    Source{14, {"YPBPR"sv,     "YPBPR"sv}, {-1, -1}, {kHdmi, kNone}, {kNone, kNone}},
    Source{15, {"AUTO"sv,      "AUTO"sv},  {-1, -1}, {kHdmi, kNone}, {kNone, kNone}},
    Source{16, {"AUTO"sv,      "AUTO"sv},  { 5,  5}, {kHdmi, kNone}, {kNone, kNone}},
};
// clang-format on

// Codes without a row: no name, no list entry, and routed as the merge has always routed them.
constexpr Source kUnnamed{0, {}, {-1, -1}, {kHdmi, kNone}, {kNone, kNone}};

std::size_t variantOf(int productType)
{
    return productType == 1 || productType == 2 ? 1 : 0;
}

// Returns a reference to constant storage and falls back to kUnnamed, so callers may index the
// result without a test.
const Source& sourceOf(std::uint8_t code)
{
    for (const Source& source : kSources) {
        if (source.code == code)
            return source;
    }
    return kUnnamed;
}

// The row of a source-list entry; nothing for positions outside the list.
const Source* entryOf(int entry, int productType)
{
    // Without this test entry -1 would match the first row marked as not listed, code 3 on type 0.
    if (entry < 0 || entry >= kSourceListSize)
        return nullptr;
    for (const Source& source : kSources) {
        // Entry 2 gives code 8 on type 0 but code 6 on types 1 and 2.
        if (source.listEntry[variantOf(productType)] == entry)
            return &source;
    }
    return nullptr;
}

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

std::uint8_t sourceCodeOf(int entry, int productType)
{
    const Source* source = entryOf(entry, productType);
    return source ? source->code : kNoEntryCode;
}

QString sourceCaption(int entry, int productType)
{
    const Source* source = entryOf(entry, productType);
    return source ? text(source->name[variantOf(productType)]) : QString();
}

QString sourceNameOf(std::uint8_t code, int productType)
{
    return text(sourceOf(code).name[variantOf(productType)]);
}

SourceSwitcher mergeSwitcherOf(std::uint8_t code, int productType)
{
    return sourceOf(code).merge[variantOf(productType)];
}

SourceSwitcher reswitchSwitcherOf(std::uint8_t code, int productType)
{
    return sourceOf(code).reswitch[variantOf(productType)];
}

} // namespace tessara::files
