#pragma once

// Panel addresses: giving the box on the bus a new address, and making a block of panels show
// the addresses they answer to.

#include "core/link/commandcodes.h"
#include "core/link/plan.h"

#include <QStringView>

#include <cstdint>
#include <optional>

namespace tessara::display {

inline constexpr std::uint8_t kCodeShowAddress = link::code::ShowAddress;
inline constexpr std::uint8_t kCodeSetAddress = link::code::SetAddress;
// The address travels as one byte: 256 would arrive as 0, so the range stops at 255.
inline constexpr int kMaxAddress = 255;
inline constexpr int kMaxAddressCode = 65535;
// The box that takes a new address is always reached at this one.
inline constexpr std::uint8_t kAddressTarget = 1;

// The address in the box, or nothing when it is not a whole number from 1 to kMaxAddress.
std::optional<std::uint8_t> readAddress(QStringView text);

// The data frame with the new address and the 16-bit code that goes with it (1 ... 65535),
// then the panel pause.
void sendAddress(link::PlanBuilder& plan, std::uint8_t address, std::uint16_t code);
// The block shows its addresses on screen; then the region pause.
void sendShowAddresses(link::PlanBuilder& plan, const link::Region& region);

} // namespace tessara::display
