#pragma once

// The wall as the bridge tells it, read from the session: the size and each panel's source as
// the grid shows them, the merged blocks and the power as the plans sent them, the current
// scene and the polling, and the scenes of the store with their names.

#include "core/mqtt/wallstatus.h"

#include <vector>

namespace tessara::session {
class Session;
}

namespace tessara::mqtt {

// What the runner's queue holds besides the session's own state.
struct QueueFigures {
    int queued = 0;  // plans waiting or on the wire
    int notSent = 0; // commands the last finished plan did not send
};

WallStatus wallStatusOf(const session::Session& session, const QueueFigures& queue);
// Scenes 1 ... 16: the names the preset window gives them (empty while unnamed), saved when
// the store holds a layout for them.
std::vector<SceneEntry> sceneEntriesOf(const session::Session& session);

} // namespace tessara::mqtt
