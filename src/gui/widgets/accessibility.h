#pragma once

// What a screen reader is told beyond Qt's own interfaces, installed once before the first
// window is built:
// - a wall grid (WallGridView and every class derived from it) is a table of rows and columns
//   with one cell per panel, named as the grid's painter describes the panel and selected as
//   the grid's selection;
// - a choice (QComboBox) is named by its accessible name, its current entry being its value:
//   Qt's own interface on Linux names a choice by its current entry, so that every choice of
//   a window would be heard as "0" or "COM1".

namespace tessara::gui {

void installAccessibility();

} // namespace tessara::gui
