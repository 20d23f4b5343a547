/*
 * Reads a panel address from text and puts the commands for setting an address and for showing
 * addresses on a plan.
 */
#include "core/display/screenaddr.h"

#include "core/files/decimal.h"

#include <array>

namespace tessara::display {

std::optional<std::uint8_t> readAddress(QStringView text)
{
    const std::optional<int> value = files::parseDecimal(text);
    if (!value || *value < 1 || *value > kMaxAddress)
        return std::nullopt;
    return std::uint8_t(*value);
}

void sendAddress(link::PlanBuilder& plan, std::uint8_t address, std::uint16_t code)
{
    // The code goes high byte first: address 5 with code 300 is sent as 5, 1, 44.
    const std::array<std::uint8_t, 3> data{address, std::uint8_t(code >> 8), std::uint8_t(code & 0xFF)};
    plan.SendDataFrame(kCodeSetAddress, kAddressTarget, data);
    plan.panelPause();
}

void sendShowAddresses(link::PlanBuilder& plan, const link::Region& region)
{
    plan.SendToSelection(kCodeShowAddress, region, std::array<std::uint8_t, 5>{});
}

} // namespace tessara::display
