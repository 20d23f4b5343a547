/*
 * Pairs control names with their Chinese and English captions and hands the table out as a span
 * over static storage, without copying.
 */
#include "gui/display/screenaddrtexts.h"

namespace tessara::gui::screenaddrtexts {

namespace {
constexpr ControlText kControls[] = {
    {"Label36", {"幕墙地址", "Panel Unit ID"}},
    {"LabelAddrCode", {"地址码（1-65535）", "Address code (1-65535)"}},
    {"ButtonNo", {"修改", "Change"}},
    {"Button5", {"显示幕墙地址", "Display Panel ID"}},
};
} // namespace

std::span<const ControlText> controls()
{
    return kControls;
}

} // namespace tessara::gui::screenaddrtexts
