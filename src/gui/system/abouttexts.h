/*
 * Pairs Chinese and English texts for the title, the close button and the emblem's accessible
 * name.
 */
#pragma once

// The about box's texts.

#include "gui/widgets/texttable.h"

namespace tessara::gui::abouttexts {

inline constexpr ControlText kControls[] = {
    {"ButtonClose", {"关闭", "Close"}},
};

inline constexpr TextPair kCaption{"关于", "About"};
inline constexpr TextPair kEmblem{"Tessara 标志", "Tessara emblem"};

} // namespace tessara::gui::abouttexts
