#pragma once

// Input sources: the byte a panel stores for its source, the six-entry source list of the
// signal-type choice and the grid pop-up menu, the name a grid cell shows, and which switcher
// a source is routed through. All depend on the product type (0, 1 or 2); types 1 and 2 are
// the same here, and any other type is read as 0, as the settings read it.

#include <QString>

#include <cstdint>

namespace tessara::files {

inline constexpr int kSourceListSize = 6;

// The switcher (matrix family) a source's picture comes through.
enum class SourceSwitcher : std::uint8_t { None, Av, Vga, HdmiDvi };

// The code of source-list entry 0 ... 5; 10 when no entry is chosen (any other entry).
std::uint8_t sourceCodeOf(int entry, int productType);
// The caption of source-list entry 0 ... 5 (the same in both languages); empty for others.
QString sourceCaption(int entry, int productType);
// The text a grid cell shows for a source code; empty for codes without a name.
QString sourceNameOf(std::uint8_t code, int productType);

// The switcher a merge with matrix linkage drives for a source code. On product type 0 every
// source but VGA comes through the HDMI/DVI switcher; on types 1 and 2 "AUTO" and the codes
// outside the source list come through none.
SourceSwitcher mergeSwitcherOf(std::uint8_t code, int productType);
// The switcher that takes a panel's stored matrix input again after a scene load.
SourceSwitcher reswitchSwitcherOf(std::uint8_t code, int productType);

} // namespace tessara::files
