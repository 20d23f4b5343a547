#include "core/matrix/outputsettings.h"

namespace tessara::matrix {

namespace {
files::SettingKey keyOf(Family family, int panel)
{
    constexpr std::array<files::Setting, kFamilyCount> kColumns
        = {files::Setting::MatrixAvOutput, files::Setting::MatrixVgaOutput, files::Setting::MatrixDviOutput};
    return {kColumns[static_cast<std::size_t>(indexOf(family))], panel};
}
} // namespace

MatrixOutputTable loadOutputTable(const files::Settings& settings)
{
    MatrixOutputTable table;
    for (const Family family : kFamilies) {
        for (int panel = 1; panel <= MatrixOutputTable::kPanelCount; ++panel)
            table.setOutput(family, panel, settings.integer(keyOf(family, panel))); // refuses impossible outputs
    }
    return table;
}

bool saveOutputTable(files::Settings& settings, const MatrixOutputTable& table)
{
    auto batch = settings.edit();
    // Panel by panel, AV, VGA, then DVI: the order the Windows version writes a new file in.
    for (int panel = 1; panel <= MatrixOutputTable::kPanelCount; ++panel) {
        for (const Family family : kFamilies)
            batch.set(keyOf(family, panel), *table.output(family, panel));
    }
    return batch.commit();
}

} // namespace tessara::matrix
