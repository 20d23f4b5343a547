#pragma once

// Input sources: the byte a panel stores for its source, the six-entry source list of the
// signal-type choice and the grid pop-up menu, and the name a grid cell shows. Both depend on
// the product type (0, 1 or 2); types 1 and 2 are the same here, and any other type is read
// as 0, as the settings read it.

#include <QString>

#include <cstdint>

namespace tessara::files {

inline constexpr int kSourceListSize = 6;

// The code of source-list entry 0 ... 5; 10 when no entry is chosen (any other entry).
std::uint8_t SourceCodeOf(int entry, int productType);
// The caption of source-list entry 0 ... 5 (the same in both languages); empty for others.
QString sourceCaption(int entry, int productType);
// The text a grid cell shows for a source code; empty for codes without a name.
QString SourceNameOf(std::uint8_t code, int productType);

} // namespace tessara::files
