/*
 * Supplies the product selection captions, keyed by control name, as a span over a static table.
 */
#include "gui/system/producttexts.h"

namespace tessara::gui::producttexts {

namespace {
constexpr ControlText kControls[] = {
    {"Label1", {"产品型号", "Product Type"}},
    {"Button1", {"确定", "OK"}},
};
} // namespace

std::span<const ControlText> controls()
{
    return kControls;
}

} // namespace tessara::gui::producttexts
