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
inline constexpr TextPair kMatrixRollRunning{"场景轮询没有启用：矩阵轮询正在运行，请先停止矩阵轮询。",
    "Scene roll polling was not switched on: matrix roll polling is running. Stop matrix roll polling first."};
// A polling entry whose scene has no name of its own.
inline constexpr TextPair kUnnamedPollEntry{"模式1", "Sence1"};
// Loading a slot that was never saved; %1 is the scene's number.
inline constexpr TextPair kEmptySceneCaption{"空场景", "Empty scene"};
inline constexpr TextPair kEmptyScene{
    "场景%1是空的，从未保存过。调入它会把拼接墙和矩阵设置换成空场景的默认值（2×2，VGA，联动关闭）。仍然调入吗？",
    "Scene %1 is empty: it was never saved. Loading it replaces the wall and the switcher set-up with the empty "
    "scene's defaults (2 x 2, VGA, linkage off). Load it anyway?"};

} // namespace tessara::gui::presettexts
