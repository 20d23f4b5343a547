/*
 * Pairs control names with their Chinese and English texts for the output mapping window and its
 * selection dialog, and returns each table as a span.
 */
#include "gui/matrix/outputtexts.h"

namespace tessara::gui::outputtexts {

namespace {
constexpr ControlText kControls[] = {
    {"GroupBox1", {"矩阵输出连接示意图", "Matrix Output Connection Diagram"}},
    {"Label1", {"拼接屏输入通道", "Panel Input Source"}},
    {"Label2", {"矩阵与拼接屏连接设置", "Matrix to Panel Connections"}},
    {"Button1", {"一对一连接", "One to One"}},
    {"Button2", {"保存", "Save"}},
    {"Button3", {"退出", "Exit"}},
};
constexpr ControlText kSelectControls[] = {
    {"Label2", {"选择此屏对应的矩阵输出", "Matrix Ouput Select"}},
    {"Button1", {"确定", "Ok"}},
    {"Button2", {"退出", "Exit"}},
};
} // namespace

std::span<const ControlText> controls()
{
    // The span copies nothing; it views a constexpr array with static storage, so it stays valid
    // after the return.
    return kControls;
}

std::span<const ControlText> selectControls()
{
    return kSelectControls;
}

} // namespace tessara::gui::outputtexts
