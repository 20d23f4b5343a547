#include "gui/system/producttexts.h"

namespace tessara::gui::producttexts {

namespace {
constexpr ControlText kProduct[] = {
    {"Label1", {"产品型号", "Product Type"}},
    {"Button1", {"确定", "OK"}},
};
constexpr ControlText kAbout[] = {
    {"ButtonClose", {"关闭", "Close"}},
};
} // namespace

std::span<const ControlText> productControls()
{
    return kProduct;
}

std::span<const ControlText> aboutControls()
{
    return kAbout;
}

} // namespace tessara::gui::producttexts
