/*
 * Keeps the close button's Chinese and English caption and returns it as a span.
 */
#include "gui/system/abouttexts.h"

namespace tessara::gui::abouttexts {

namespace {
constexpr ControlText kControls[] = {
    {"ButtonClose", {"关闭", "Close"}},
};
} // namespace

std::span<const ControlText> controls()
{
    return kControls;
}

} // namespace tessara::gui::abouttexts
