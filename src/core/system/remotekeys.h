#pragma once

// The keys of the boxes' infrared remote control: each key sends its code to the selected
// panels, and the boxes act as if it had been pressed on a real remote.

#include "core/link/commandcodes.h"
#include "core/link/plan.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tessara::system {

inline constexpr std::uint8_t kCodeRemoteKey = link::code::RemoteKey;

struct RemoteKey {
    std::string_view control;
    const char* chinese; // UTF-8
    const char* english;
    std::uint8_t code;
    bool enabled = true; // the sound keys do nothing on these boxes
};

// In the order the remote shows them, row by row.
std::span<const RemoteKey> remoteKeys();
// How many keys stand side by side in a row of the remote.
inline constexpr int kRemoteColumns = 3;
// The key's code to the region, then the region pause.
void sendRemoteKey(link::PlanBuilder& plan, const link::Region& region, std::uint8_t code);

} // namespace tessara::system
