#pragma once

// The scenes of the main window and the scene preset window: the last state at start and
// exit, Ctrl+S, recall and store of scenes 1 ... 16 (on the screen, in the matrices, in the
// boxes and in the scene store). Every change goes through the session, which tells the
// windows to show it. Scene roll polling runs in core (app::Polling).

#include "core/scenes/scenecommands.h"
#include "core/session/session.h"

#include <QObject>

class QWidget;

namespace tessara::gui {

// The handler names follow the behaviour tables.
class SceneController : public QObject {
    Q_OBJECT
public:
    // window: the parent of the messages.
    SceneController(session::Session& session, QWidget& window);

    // At start-up: the wall as it was at the last exit, shown without a word to the wall.
    void loadLastState();
    // At exit: the wall as it is now becomes the last state, shown again at the next start.
    // Why it could not be kept; empty when it was.
    [[nodiscard]] QString saveLastState();

    // Recalls scene v + 1 (v = 0 ... 15): the program's copy on the screen, the matrices
    // re-switched, then the boxes told to recall theirs, also when the store has no such scene.
    // Returns the ticket of the plan.
    quint64 SpeedButtonSense(int v);
    // The preset window's load: a recall that also restores the delay index.
    void loadScene(int v);
    // The preset window's save: the boxes store the wall first, then the program keeps its copy.
    void saveScene(int v);
    // Ctrl+S: the live state into the current scene.
    void ItemSenseSaveClick();
    // The live state's name (bytes 0 ... 10); the store gets it with the next save.
    void setLiveSceneName(const QString& name);

Q_SIGNALS:
    // A recall concerned scene v + 1.
    void sceneSelected(int v);

private:
    quint64 recallScene(int v, scenes::DelayIndex delay);
    void saveAs(int n, scenes::DelayIndex delay);

    session::Session& m_session;
    QWidget& m_window;
};

} // namespace tessara::gui
