#pragma once

// Reads back the switcher commands the program sends: which family's models the bytes could
// be for, and the model, input and outputs when the catalogue's commands tell them. Bytes on
// the bus that are no box frame are read as switcher commands too (a dry run, or a switcher
// on the bus), and stay raw when no model sends them.

#include "core/link/decoder.h"
#include "core/link/plan.h"
#include "core/matrix/catalogue.h"

#include <optional>
#include <span>
#include <vector>

namespace tessara::matrix {

struct SwitcherMatch {
    Family family = Family::Vga;
    std::vector<int> typeNumbers; // the models whose command these bytes are
    int input = 0;
    std::vector<int> outputs;
    int address = 0;
};

// Nothing when no model of the family (any family when none is given) sends these bytes. The
// preferred models (those configured) are tried first, and alone when one of them matches.
// The values read are the first, in the order of the likely values the bytes hold, for which a
// model builds exactly these bytes; the bytes are read against each model's layout, and a
// model whose first byte, literals, length or checksum do not fit is never tried further.
std::optional<SwitcherMatch> matchSwitcher(
    std::span<const std::uint8_t> bytes, std::optional<Family> family, std::span<const int> preferred = {});

// The family a switcher port serves; nothing for the bus.
std::optional<Family> familyOfPort(link::PortRole role);

// One step's bytes on its port: box frames on the bus, switcher commands everywhere.
std::vector<link::Decoded> decodeStep(
    link::PortRole role, std::span<const std::uint8_t> bytes, std::span<const int> preferred = {});

} // namespace tessara::matrix
