#pragma once

// The scene preset window: choose one of the sixteen scenes, load it (on the screen and on the
// wall), store the present wall as that scene (in the boxes and in the scene store), rename
// it, and set up scene roll polling. Created once with the main window and shown without
// blocking it; it stays on top and opens centred on its parent. Polling itself runs in core
// (app::Polling), so it goes on while this window is hidden, and the window follows it when
// another program or the schedule switches it; the operator cannot close the window while
// polling is switched on.

#include "core/scenes/scenepolling.h"
#include "gui/widgets/sessiondialog.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tessara::app {
class Polling;
}

namespace tessara::gui {

class SceneController;

// The class and handler names follow the behaviour tables.
class TModePreset : public SessionDialog {
    Q_OBJECT
public:
    TModePreset(session::Session& session, SceneController& scenes, app::Polling& polling, QWidget* parent);

    // A recall from elsewhere (polling) shows its scene here: item v of the scene box.
    void selectScene(int v);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape: the same as the "Exit" button.
    void reject() override;

private:
    void buildControls();
    void readPresets();
    void applyLanguage(int language) override;
    void fitPollList();
    [[nodiscard]] int entryTextRoom() const;
    // The scene box's and the polling list's texts of scene k: its number and its name, the
    // entry's elided to the list's fixed width with the whole name in its tooltip.
    void showSceneName(int k);
    [[nodiscard]] scenes::SceneTicks ticks() const;
    void setEditable(bool editable);
    // The switch, the locked controls, the list and the interval as the polling runs or not.
    void followPolling(bool running);
    // False, with the message, while polling is switched on.
    bool mayClose();

    void btnLoadModeClick();
    void btnSaveModeClick();
    void btnMdfModeNameClick();
    void Button_SaveClick();
    void CheckBox_Sence_RollingClick();
    void Button1Click();

    SceneController& m_scenes;
    app::Polling& m_poller;
    // The stored names; the controls show them with their numbers.
    std::array<QString, scenes::kUserSceneCount> m_names;
    std::array<bool, scenes::kUserSceneCount> m_unnamed{};
    QComboBox* m_scene = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_rename = nullptr;
    QListWidget* m_pollList = nullptr;
    QLineEdit* m_interval = nullptr;
    QCheckBox* m_useMatrix = nullptr;
    QCheckBox* m_polling = nullptr;
    QPushButton* m_savePolling = nullptr;
    QPushButton* m_exit = nullptr;
};

} // namespace tessara::gui
