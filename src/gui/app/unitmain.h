#pragma once

// The main window: owns the ports, the live wall state and the process-wide settings for the
// whole run, and holds the handlers of its controls. Handlers stay thin: they read controls
// into values, call the core, and hand the plans the core returns to the plan runner.

#include "core/files/settingsindex.h"
#include "gui/app/mainwindowui.h"
#include "gui/widgets/texttable.h"

#include <QMainWindow>

#include <chrono>
#include <cstdint>
#include <memory>

class QComboBox;

class QTimer;

namespace tessara::files {
class Settings;
struct WallScene;
struct CellBlock;
} // namespace tessara::files
namespace tessara::scenes {
enum class DelayIndex : bool;
struct MatrixControls;
class ScenePoll;
struct SceneSlot;
} // namespace tessara::scenes
namespace tessara::matrix {
struct MatrixContext;
}

namespace tessara::link {
struct Plan;
class PlanBuilder;
class TSerialPort;
} // namespace tessara::link
namespace tessara::app {
struct LayoutChoice;
}

namespace tessara::gui {

class SendProgress;
class TModePreset;
class WallCellPainter;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(const QString& dataDir, QWidget* parent = nullptr);
    ~TFormMain() override;

    [[nodiscard]] int language() const { return m_language; }
    [[nodiscard]] bool isAdministrator() const { return m_administrator; }
    // Set by the administrator login; enables the administrator's controls.
    void setAdministrator(bool administrator);

    [[nodiscard]] const files::WallScene& wallScene() const;
    [[nodiscard]] int productType() const;
    [[nodiscard]] bool matrixLinkageOn() const;
    // What the status bar shows of the commands being sent (empty when nothing).
    [[nodiscard]] QString sendingText() const;
    // Switched by the function settings; off after every start.
    void setTimedPowerEnabled(bool enabled);

    // Scenes: what the scene preset window and scene roll polling use.
    [[nodiscard]] const scenes::SceneSlot& liveState() const;
    [[nodiscard]] files::Settings& settings();
    // The scene (1 ... 17) the last load or save concerned; Ctrl+S saves to it.
    [[nodiscard]] int currentScene() const;
    void setCurrentScene(int n);
    [[nodiscard]] bool matrixRollPollingRunning() const;
    // Recalls scene v + 1 (v = 0 ... 15): the program's copy on the screen, the matrices
    // re-switched, then the boxes told to recall theirs, also when the store has no such scene.
    void SpeedButtonSense(int v);
    // The preset window's load: a recall that also restores the delay index.
    void loadScene(int v);
    // The preset window's save: the boxes store the wall first, then the program keeps its copy.
    void saveScene(int v);
    // The live state's name (bytes 0 ... 10); the store gets it with the next save.
    void setLiveSceneName(const QString& name);
    void startScenePolling(scenes::ScenePoll poll, std::chrono::milliseconds interval);
    void stopScenePolling();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct State;

    void fillMatrixTypeChoices();
    void buildConnections();
    void disableFeaturesToCome();
    void readSettings();
    void store(files::SettingKey key, int value);
    void loadLogo();
    void showRole();

    // Port selection
    void Button2Click();
    void Button8Click();
    void btnComCloseClick();
    void CheckBox_ComOpenClick();
    void UpdateComStateUI();
    void applyAccessRules();
    void openBusPort();

    // Language
    void chinese_select_clicek();
    void english_select_click();
    void ToolButton5Click();
    void setLanguage(int language);
    void UpdateUnitMainUI();

    // Wall grid
    void btnMatrixSetClick();
    void PopupMenuPopup(const QPoint& position);

    // Matrix tab
    static int typePosition(const QComboBox& choice);
    [[nodiscard]] matrix::MatrixContext matrixContext() const;
    void UpdateMatrixType();

    [[nodiscard]] link::TSerialPort& matrixPort(std::size_t row) const;
    void showConnectCaption(std::size_t row);
    void Matrix_EnabledClick();
    void CheckBox_MulMatrixClick();
    void comb_matrix_dalyChange();
    void Button11Click();
    void Button5Click();
    void ownPortClick(std::size_t row);
    void connectToggle(std::size_t row);

    // Wall commands
    [[nodiscard]] link::PlanBuilder newPlan() const;
    void send(link::Plan plan);
    [[nodiscard]] files::CellBlock selectedBlock() const;
    [[nodiscard]] app::LayoutChoice layoutChoice() const;
    void sendToSelection(std::uint8_t code);
    void MergeClick();
    void btnUnmergeClick();
    void btnMergedClick();
    void ItemSetSourceClick(int entry);
    void ButtonSysResetClick();
    void CheckBoxBorderClick();
    void ButtonBorderApplyClick();
    void wholeWallPower(bool on);
    void Tim_Power();
    void RadioGroupMergeSourceChange(int entry);
    void RadioGroupMergeSourceClick(int entry);
    void ComboBox_INPUT_IDChange(int entry);

    // Scenes
    void LoadDefaultSense(int n);
    void recallScene(int v, scenes::DelayIndex delay);
    [[nodiscard]] scenes::MatrixControls matrixControls() const;
    void showMatrixControls(const scenes::MatrixControls& controls, scenes::DelayIndex delay);
    void showWallSize();
    void saveAs(int n, scenes::DelayIndex delay);
    void ItemSenseSaveClick();
    void ModeSetClick();
    void TimerSenseTimer();
    void scenePlanFinished();

    void TimerTimer();
    void ItemExitClick();

    MainWindowUi m_ui;
    std::unique_ptr<State> m_state;
    std::unique_ptr<WallCellPainter> m_cellPainter;
    QTimer* m_clock = nullptr;
    QTimer* m_timedPower = nullptr;
    QTimer* m_sceneTimer = nullptr;
    TModePreset* m_preset = nullptr;
    SendProgress* m_sending = nullptr;
    int m_language = English;
    bool m_administrator = false;
};

} // namespace tessara::gui
