/*
 * Carries scene recalls and stores between the windows and the session. Recalls meet in
 * recallScene() and the program's own copies in saveAs(), where a DelayIndex says whether the
 * matrix delay goes with the scene. Callers pass v from 0, while captions and saveAs() count
 * scenes from 1.
 */
#include "gui/scenes/scenecontroller.h"

#include "core/link/logging.h"

#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"

#include "core/scenes/livescene.h"
#include "core/scenes/scenecommands.h"
#include "core/scenes/scenestore.h"

#include <QDebug>
#include <QWidget>

namespace {
using tessara::gui::TextPair;
// What caused the scene commands, as the command monitor lists them; %1 is the scene.
constexpr TextPair kCauseRecall{"场景 %1 调入", "Scene %1 recall"};
constexpr TextPair kCauseStore{"场景 %1 保存", "Scene %1 store"};
} // namespace

namespace tessara::gui {

SceneController::SceneController(session::Session& session, QWidget& window)
    : QObject(&window)
    , m_session(session)
    , m_window(window)
{
}

void SceneController::loadLastState()
{
    scenes::loadLastState(m_session);
}

// An empty return means saved. When the store fails without giving a reason, a fixed text stands
// in, so a failure cannot be taken for success.
QString SceneController::saveLastState()
{
    m_session.setCurrentScene(scenes::kLastStateSlot);
    QString reason;
    files::SceneSlot live = m_session.live();
    const scenes::SaveResult saved
        = scenes::storeLastState(m_session.dataDir(), m_session.settings(), live, m_session.matrixSettings(), &reason);
    // The store worked on a copy of the live state, so the copy's link has to be handed back to
    // the session.
    m_session.setLiveLink(live.link);
    if (saved == scenes::SaveResult::Saved)
        return {};
    return reason.isEmpty() ? QStringLiteral("the scene store cannot be written") : reason;
}

quint64 SceneController::SpeedButtonSense(int v)
{
    return recallScene(v, scenes::DelayIndex::Keep);
}

void SceneController::loadScene(int v)
{
    recallScene(v, scenes::DelayIndex::Carry);
    // This follows the recall because the recall, made with Carry, can change the delay index that
    // is written here.
    m_session.store(files::Setting::MatrixDelayTime, m_session.matrixSettings().delayIndex);
}

quint64 SceneController::recallScene(int v, scenes::DelayIndex delay)
{
    // Listeners get the number counted from 0, the cause text the one from 1: v = 0 reads "Scene 1
    // recall".
    Q_EMIT sceneSelected(v);
    return m_session.submit(scenes::recallLiveScene(m_session, v, delay), kCauseRecall.both().arg(v + 1));
}

void SceneController::saveScene(int v)
{
    link::PlanBuilder plan = m_session.newPlan();
    scenes::sendSceneStore(plan, v, m_session.selectionRegion());
    m_session.submit(plan.take(), kCauseStore.both().arg(v + 1));
    saveAs(v + 1, scenes::DelayIndex::Carry);
}

void SceneController::ItemSenseSaveClick()
{
    saveAs(m_session.currentScene(), scenes::DelayIndex::Keep);
}

void SceneController::saveAs(int n, scenes::DelayIndex delay)
{
    const matrix::MatrixSettings& settings = m_session.matrixSettings();
    // An id that is not an integer stops the save before the store is touched; the message quotes
    // it.
    if (const std::optional<QString> bad = scenes::firstBadId(settings)) {
        const int language = m_session.language();
        MessageBox::information(
            &m_window, commontexts::kWarning.text(language), commontexts::kNotAnInteger.text(language).arg(*bad));
        return;
    }
    scenes::saveLiveScene(m_session, n, delay);
}

void SceneController::setLiveSceneName(const QString& name)
{
    m_session.editWall([&name](files::SceneSlot& live) { files::setSceneName(live.scene, name); });
}

} // namespace tessara::gui
