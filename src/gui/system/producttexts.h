#pragma once

// The product selection window's texts.

#include "gui/widgets/texttable.h"

namespace tessara::gui::producttexts {

inline constexpr ControlText kControls[] = {
    {"Label1", {"产品型号", "Product Type"}},
    {"Button1", {"确定", "OK"}},
};

inline constexpr TextPair kCaption{"产品选择", "Product select"};

} // namespace tessara::gui::producttexts
