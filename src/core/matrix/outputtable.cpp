/*
 * Keeps a fixed table of switcher outputs by family and panel, checking panel numbers on both
 * reading and writing so that an index never leaves the arrays.
 */
#include "core/matrix/outputtable.h"

namespace tessara::matrix {

namespace {

bool validPanel(int panel)
{
    return panel >= 1 && panel <= MatrixOutputTable::kPanelCount;
}

} // namespace

MatrixOutputTable::MatrixOutputTable()
{
    // The member has no initialiser in the class, so the entries would be indeterminate without
    // this fill.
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
    // The range check above makes the narrowing to 16 bits lossless. Panel 1 sits at index 0.
    m_outputs[static_cast<std::size_t>(indexOf(family))][static_cast<std::size_t>(panel - 1)]
        = static_cast<std::int16_t>(output);
    return true;
}

void MatrixOutputTable::setOneToOne(Family family)
{
    for (int panel = 1; panel <= kPanelCount; ++panel)
        setOutput(family, panel, panel);
}

} // namespace tessara::matrix
