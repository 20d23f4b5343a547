#pragma once

// Recall and save of a user scene on the session's live wall: what the scene buttons, the
// preset window and the control requests share.

#include "core/link/plan.h"
#include "core/scenes/scenestore.h"
#include "core/session/session.h"

namespace tessara::scenes {

// Recalls scene v + 1 (v = 0 ... 15): the program's copy goes on the live wall (announced),
// the matrices are re-switched when linkage is on, then the boxes are told to recall theirs,
// also when the store has no such scene. The scene becomes the current one. Returns the plan,
// for the caller to submit.
link::Plan recallLiveScene(session::Session& session, int v, DelayIndex delay);

// What recallLiveScene() would send and leave on the live wall, with nothing changed.
struct RecallPreview {
    link::Plan plan;
    files::WallScene wall;
};
RecallPreview previewLiveRecall(const session::Session& session, int v, DelayIndex delay);

// Keeps the live wall as scene n in the scene store and makes it the current scene; a failed
// write is reported through the session and returned with *reason.
SaveResult saveLiveScene(session::Session& session, int n, DelayIndex delay, QString* reason = nullptr);

// Puts the wall the program kept at its last end (the last-state slot) on the live wall,
// sending nothing, and makes that slot the current scene. An empty or missing slot leaves the
// live wall as it is.
void loadLastState(session::Session& session);

} // namespace tessara::scenes
