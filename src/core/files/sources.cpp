#include "core/files/sources.h"

#include <array>
#include <string_view>

namespace tessara::files {

namespace {

constexpr std::uint8_t kNoEntryCode = 10;

struct Source {
    std::string_view caption;
    std::uint8_t code;
};

// [variant][entry]: variant 0 is product type 0, variant 1 types 1 and 2.
constexpr std::array<std::array<Source, kSourceListSize>, 2> kSourceList{{
    {{{"VGA", 6}, {"DVI", 9}, {"HDMI MHL", 8}, {"HDMI 4K", 10}, {"DP", 11}, {"AUTO", 16}}},
    {{{"AV1", 10}, {"AV2", 11}, {"VGA", 6}, {"DVI", 9}, {"HDMI", 8}, {"AUTO", 16}}},
}};

constexpr std::uint8_t kFirstNamedCode = 3;
// [variant][code - 3] for codes 3 ... 16.
constexpr std::array<std::array<std::string_view, 14>, 2> kSourceNames{{
    {"HDMI 4K", "DP", "S端子", "VGA", "YPBPR", "HDMI MHL", "DVI", "HDMI 4K", "DP", "通道S端子", "HDMI MHL", "YPBPR",
        "AUTO", "AUTO"},
    {"AV1", "AV2", "S端子", "VGA", "YPBPR", "HDMI", "DVI", "AV1", "AV2", "通道S端子", "VGA", "YPBPR", "AUTO", "AUTO"},
}};

std::size_t variantOf(int productType)
{
    return productType == 1 || productType == 2 ? 1 : 0;
}

bool isEntry(int entry)
{
    return entry >= 0 && entry < kSourceListSize;
}

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

std::uint8_t SourceCodeOf(int entry, int productType)
{
    return isEntry(entry) ? kSourceList[variantOf(productType)][static_cast<std::size_t>(entry)].code : kNoEntryCode;
}

QString sourceCaption(int entry, int productType)
{
    return isEntry(entry) ? text(kSourceList[variantOf(productType)][static_cast<std::size_t>(entry)].caption)
                          : QString();
}

QString SourceNameOf(std::uint8_t code, int productType)
{
    const auto& names = kSourceNames[variantOf(productType)];
    if (code < kFirstNamedCode || code - kFirstNamedCode >= static_cast<int>(names.size()))
        return {};
    return text(names[code - kFirstNamedCode]);
}

} // namespace tessara::files
