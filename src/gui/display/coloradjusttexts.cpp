/*
 * Gives out the Chinese and English texts of the white balance box, keyed by control name, as a
 * view of a constant table that lasts the whole run.
 */
#include "gui/display/coloradjusttexts.h"

namespace tessara::gui::coloradjusttexts {

namespace {
constexpr ControlText kControls[] = {
    {"GroupBox1", {"手动微调", "White balance"}},
    {"Label1", {"亮平衡-红", "R-GAIN"}},
    {"Label2", {"亮平衡-绿", "G-GAIN"}},
    {"Label3", {"亮平衡-蓝", "B-GAIN"}},
    {"Label4", {"暗平衡-红", "R-OFFSET"}},
    {"Label5", {"暗平衡-绿", "G-OFFSET"}},
    {"Label6", {"暗平衡-蓝", "B-OFFSET"}},
    {"Button1", {"色平衡复位", "Color Reset"}},
};
} // namespace

std::span<const ControlText> controls()
{
    return kControls;
}

} // namespace tessara::gui::coloradjusttexts
