/*
 * Pairs control names with their Chinese and English texts for the roll polling window and its
 * input dialog, and returns each table as a span over static storage.
 */
#include "gui/matrix/rolltexts.h"

namespace tessara::gui::rolltexts {

namespace {
constexpr ControlText kControls[] = {
    {"GroupBox2", {"矩阵配置", "Matrix Config"}},
    {"Label3", {"矩阵厂家", "Matrix Comp"}},
    {"Label4", {"矩阵类型", "Matrix Type"}},
    {"Label5", {"矩阵地址", "Matrix Addr"}},
    {"GroupBox3", {"矩阵自定义设置", "Custom Setting"}},
    {"Label6", {"间隔时间(s)", "Group Interval(s)"}},
    {"Label7", {"矩阵组数", "Group Counter"}},
    {"Button1", {"确定", "Ok"}},
    {"GroupBox4", {"轮询控制", "Roll Polling Control"}},
    {"CheckBox_Rolling", {"启用轮询", "Roll Polling Enabled"}},
    {"GroupBox_Rolling_List", {"矩阵轮询列表", "Roll Polling List"}},
    {"Button2", {"保存", "Save"}},
    {"Button3", {"退出", "Exit"}},
    {"Button4", {"输入清除", "Clear All"}},
};
// Kept apart from the window's table because names recur: "Button2" is "Save" there but "Exit"
// here.
constexpr ControlText kInputControls[] = {
    {"Label2", {"选择矩阵输入", "Input Select"}},
    {"Button1", {"确定", "Ok"}},
    {"Button2", {"退出", "Exit"}},
};
} // namespace

std::span<const ControlText> controls()
{
    return kControls;
}

std::span<const ControlText> inputControls()
{
    return kInputControls;
}

} // namespace tessara::gui::rolltexts
