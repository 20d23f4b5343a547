/*
 * Provides the irregular merge window's captions as a read-only table of control names, each with
 * its Chinese and English text. Rows are matched by name, so their order is free, but a name must
 * equal the control's object name.
 */
#include "gui/display/freemergetexts.h"

namespace tessara::gui::freemergetexts {

namespace {
constexpr ControlText kControls[] = {
    {"GroupBox6", {"单元参数设置", "Cell Para set"}},
    {"Label1", {"幕墙总长度", "Screen length"}},
    {"Label2", {"幕墙总高度", "Screen height"}},
    {"Label3", {"单元水平起始位置", "Cell H Position"}},
    {"Label5", {"单元水平大小", "Cell H Size"}},
    {"Label4", {"单元垂直起始位置", "Cell V Position"}},
    {"Label6", {"单元垂直大小", "Cell V P Size"}},
    {"Button1", {"应用", "Apply"}},
    {"GroupBox1", {"微调控制", "Fine Adjust"}},
    {"Label7", {"水平位置", "H Position"}},
    {"Label8", {"水平大小", "H Size"}},
    {"Label9", {"垂直位置", "V Position"}},
    {"Label10", {"垂直大小", "V Size"}},
};
} // namespace

std::span<const ControlText> controls()
{
    return kControls;
}

} // namespace tessara::gui::freemergetexts
