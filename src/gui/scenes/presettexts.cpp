/*
 * Supplies the captions of the scene preset window's controls as Chinese and English pairs. Each
 * row is keyed by a control's name, and controls() hands the table out as a span over static
 * storage, so callers neither copy nor free it.
 */
#include "gui/scenes/presettexts.h"

namespace tessara::gui::presettexts {

namespace {
constexpr ControlText kControls[] = {
    {"GroupBox_SencePreset", {"场景选择", "Scene Select"}},
    {"Label1", {"场景选择", "Scene Select"}},
    {"btnLoadMode", {"场景调入", "Load Scene"}},
    {"btnSaveMode", {"场景保存", "Save Scene"}},
    {"btnMdfModeName", {"修改名称", "Rename"}},
    {"GroupBox_SenceRolling", {"场景轮询", "Scene Roll Polling"}},
    {"Label2", {"场景选择", "Scene Select"}},
    {"Label3", {"间隔时间(>5s)", "Interval(>5s)"}},
    {"Sence_Rolling_Matrix_Selected", {"选用矩阵", "Use Matrix"}},
    {"CheckBox_Sence_Rolling", {"启用场景轮询", "Scene Roll Polling Enabled"}},
    {"Button_Save", {"保存", "Save"}},
    {"Button1", {"退出", "Exit"}},
};
} // namespace

std::span<const ControlText> controls()
{
    return kControls;
}

} // namespace tessara::gui::presettexts
