#pragma once

// The scene preset window's texts: the captions of its controls and its messages.

#include "gui/widgets/texttable.h"

namespace tessara::gui::presettexts {

inline constexpr ControlText kControls[] = {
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

// The controls whose own text does not say what they are.
inline constexpr ControlText kAccessibleNames[] = {
    {"cboxMode", {"场景", "Scene"}},
    {"CheckListBox_Sence", {"轮询的场景", "Scenes to poll"}},
    {"Sence_Rolling_Internal", {"轮询间隔时间（秒）", "Polling interval (seconds)"}},
};

inline constexpr TextPair kCaption{"场景预设", "Scene Preset"};
inline constexpr TextPair kPollingRunning{"场景轮询启用中，请关闭!", "Scene Roll Polling is running,Please close it!"};
inline constexpr TextPair kNoSceneTicked{
    "场景轮询列表没有场景被选择，请选择!", "Please check whether scene is selected!"};
// Shown when scene polling is switched on while matrix roll polling runs.
inline constexpr TextPair kMatrixRollRunning{"启用场景轮询", "Scene Roll Polling Enabled"};

} // namespace tessara::gui::presettexts
