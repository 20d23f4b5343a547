#pragma once

// The product type: which model of splicing box drives the wall, and so which sources the
// program offers and which source codes it sends.

#include "core/session/session.h"

#include <array>
#include <string_view>

namespace tessara::system {

// The models by product type.
inline constexpr std::array<std::string_view, 3> kProductModels{"RK100", "RK200", "RK300"};

// Takes the type for this run and stores it, stops the PC's power timer (its stored switch is
// kept) and has the windows rebuild their source lists.
void chooseProduct(session::Session& session, int type);

} // namespace tessara::system
