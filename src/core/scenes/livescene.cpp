#include "core/scenes/livescene.h"

#include "core/link/pacing.h"
#include "core/matrix/linkage.h"
#include "core/scenes/scenecommands.h"

namespace tessara::scenes {

link::Plan recallLiveScene(session::Session& session, int v, DelayIndex delay)
{
    session.setCurrentScene(v + 1);
    matrix::MatrixSettings settings = session.matrixSettings();
    const std::optional<SceneSlot> stored = readSceneSlot(session.dataDir(), v + 1);
    SceneRecall found = SceneRecall::Unreadable;
    if (stored)
        session.editWall([&](SceneSlot& live) { found = recallSlot(stored, delay, live, settings); });
    if (found != SceneRecall::Unreadable) {
        if (delay == DelayIndex::Carry)
            settings.delayIndex = link::clampDelayIndex(settings.delayIndex);
        session.setMatrixSettings(settings); // the own ports follow the linkage box now
    }
    link::PlanBuilder plan = session.newPlan(); // paced by the delay index the scene brought
    if (found == SceneRecall::Scene && session.matrixSettings().linkageOn)
        matrix::reswitchStoredInputs(session.wall(), session.matrixContext(), session.productType(), plan);
    plan.setShows(files::wholeWall(session.wall())); // the boxes' own copy of every cell
    sendSceneRecall(plan, v, session.selectionRegion());
    plan.setShows({});
    return plan.take();
}

SaveResult saveLiveScene(session::Session& session, int n, DelayIndex delay, QString* reason)
{
    session.setCurrentScene(n);
    QString why;
    SceneSlot live = session.live();
    const SaveResult saved
        = storeScene(session.dataDir(), session.settings(), n, live, session.matrixSettings(), delay, &why);
    session.setLiveLink(live.link);
    session.checkWritten(saved == SaveResult::Saved, why);
    if (reason)
        *reason = why;
    return saved;
}

} // namespace tessara::scenes
