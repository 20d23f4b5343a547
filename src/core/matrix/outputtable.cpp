#include "core/matrix/outputtable.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace tessara::matrix {

namespace {

// The family part of the keys: the HDMI/DVI family is "DVI" in the settings file.
std::string_view keyFamily(Family family)
{
    switch (family) {
    case Family::Av:
        return "AV";
    case Family::Vga:
        return "VGA";
    case Family::Dvi:
        return "DVI";
    }
    return {};
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool validPanel(int panel)
{
    return panel >= 1 && panel <= MatrixOutputTable::kPanelCount;
}

} // namespace

MatrixOutputTable::MatrixOutputTable()
{
    for (auto& column : m_outputs)
        column.fill(kDefaultOutput);
}

std::optional<int> MatrixOutputTable::output(Family family, int panel) const
{
    if (!validPanel(panel))
        return std::nullopt;
    return m_outputs[static_cast<std::size_t>(indexOf(family))][static_cast<std::size_t>(panel - 1)];
}

bool MatrixOutputTable::setOutput(Family family, int panel, int output)
{
    if (!validPanel(panel) || output < 0 || output > kMaxOutput)
        return false;
    m_outputs[static_cast<std::size_t>(indexOf(family))][static_cast<std::size_t>(panel - 1)] =
        static_cast<std::int16_t>(output);
    return true;
}

void MatrixOutputTable::setOneToOne(Family family)
{
    for (int panel = 1; panel <= kPanelCount; ++panel)
        setOutput(family, panel, panel);
}

std::string MatrixOutputTable::keyOf(Family family, int panel)
{
    return "Matrix_" + std::string(keyFamily(family)) + "_Output" + std::to_string(panel);
}

MatrixOutputTable::Entries MatrixOutputTable::toEntries() const
{
    Entries entries;
    entries.reserve(kFamilyCount * kPanelCount);
    for (int panel = 1; panel <= kPanelCount; ++panel) {
        for (const Family family : kFamilies)
            entries.emplace_back(keyOf(family, panel), *output(family, panel));
    }
    return entries;
}

MatrixOutputTable MatrixOutputTable::fromEntries(const Entries& entries)
{
    std::map<std::string, int> values;
    for (const auto& [key, value] : entries)
        values.emplace(lowerCase(key), value); // emplace keeps the first of duplicates
    MatrixOutputTable table;
    for (const Family family : kFamilies) {
        for (int panel = 1; panel <= kPanelCount; ++panel) {
            const auto found = values.find(lowerCase(keyOf(family, panel)));
            if (found != values.end())
                table.setOutput(family, panel, found->second);
        }
    }
    return table;
}

} // namespace tessara::matrix
