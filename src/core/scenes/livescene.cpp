/*
 * Carries out scene recalls and saves on the session. A recall changes the live wall and the
 * matrix settings first and builds its commands from the result; the preview follows the same
 * steps on copies. Both share one helper for the commands, so a change to what is sent belongs
 * there to keep them alike.
 */
#include "core/scenes/livescene.h"

#include "core/link/pacing.h"
#include "core/matrix/linkage.h"
#include "core/scenes/scenecommands.h"

namespace tessara::scenes {

namespace {

// The commands of a recall once the live wall and the matrix settings hold the scene.
void addRecallCommands(link::PlanBuilder& plan, SceneRecall found, const files::WallScene& wall,
    const matrix::MatrixContext& context, bool linkageOn, int productType, int v, const link::Region& region)
{
    // An empty or unreadable slot brings no stored inputs to switch, so only the recall command is
    // sent for it.
    if (found == SceneRecall::Scene && linkageOn)
        matrix::reswitchStoredInputs(wall, context, productType, plan);
    plan.setShows(files::wholeWall(wall)); // the boxes' own copy of every cell
    sendSceneRecall(plan, v, region);
    // Cleared again so that the wall is tied to the recall commands alone.
    plan.setShows({});
}

} // namespace

RecallPreview previewLiveRecall(const session::Session& session, int v, DelayIndex delay)
{
    // Settings and live slot are copies, so recallSlot() can write into them while the session
    // stays as it was.
    matrix::MatrixSettings settings = session.matrixSettings();
    SceneSlot live = session.live();
    const SceneRecall found = recallSlot(readSceneSlot(session.dataDir(), v + 1), delay, live, settings);
    if (found != SceneRecall::Unreadable && delay == DelayIndex::Carry)
        settings.delayIndex = link::clampDelayIndex(settings.delayIndex);
    settings = matrix::normalised(found != SceneRecall::Unreadable ? settings : session.matrixSettings());
    const link::OpenPorts open = session.openPorts();
    link::PlanBuilder plan(open, settings.delayIndex);
    addRecallCommands(plan, found, live.scene, matrix::contextOf(settings, open, session.outputs()), settings.linkageOn,
        session.productType(), v, files::regionOf(session.selection(), live.scene));
    return {plan.take(), live.scene};
}

link::Plan recallLiveScene(session::Session& session, int v, DelayIndex delay)
{
    // Set before the store is read, so the scene becomes current even when its slot is unreadable;
    // v = 0 is scene 1.
    session.setCurrentScene(v + 1);
    matrix::MatrixSettings settings = session.matrixSettings();
    const std::optional<SceneSlot> stored = readSceneSlot(session.dataDir(), v + 1);
    SceneRecall found = SceneRecall::Unreadable;
    // Without a stored slot the wall is not edited at all, and found stays Unreadable.
    if (stored)
        session.editWall([&](SceneSlot& live) { found = recallSlot(stored, delay, live, settings); });
    if (found != SceneRecall::Unreadable) {
        if (delay == DelayIndex::Carry)
            settings.delayIndex = link::clampDelayIndex(settings.delayIndex);
        // Must come before newPlan() and matrixContext() below, which take their pacing and ports
        // from the session's settings.
        session.setMatrixSettings(settings); // the own ports follow the linkage box now
    }
    link::PlanBuilder plan = session.newPlan(); // paced by the delay index the scene brought
    addRecallCommands(plan, found, session.wall(), session.matrixContext(), session.matrixSettings().linkageOn,
        session.productType(), v, session.selectionRegion());
    return plan.take();
}

SaveResult saveLiveScene(session::Session& session, int n, DelayIndex delay, QString* reason)
{
    session.setCurrentScene(n);
    QString why;
    SceneSlot live = session.live();
    const SaveResult saved
        = storeScene(session.dataDir(), session.settings(), n, live, session.matrixSettings(), delay, &why);
    // The link goes back to the session whether or not the write succeeded; only the announcement
    // below depends on success.
    session.setLiveLink(live.link);
    session.checkWritten(saved == SaveResult::Saved, why);
    if (saved == SaveResult::Saved)
        session.announceSceneSaved(n);
    if (reason)
        *reason = why;
    return saved;
}

void loadLastState(session::Session& session)
{
    session.setCurrentScene(kLastStateSlot);
    const std::optional<files::SceneSlot> slot = readSceneSlot(session.dataDir(), kLastStateSlot);
    // The last-state slot is already the current scene here, even though the wall is kept.
    if (!slot || files::isEmpty(slot->scene))
        return;
    session.editWall([&slot](files::SceneSlot& live) { live = *slot; });
}

} // namespace tessara::scenes
