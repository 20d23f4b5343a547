#pragma once

// The main window: owns the ports, the live wall state and the process-wide settings for the
// whole run, and holds the handlers of its controls. Handlers stay thin: they read controls
// into values, call the core, and hand the plans the core returns to the plan runner.

#include "core/app/settingsindex.h"
#include "gui/app/mainwindowui.h"
#include "gui/app/texttable.h"

#include <QMainWindow>

#include <memory>

class QComboBox;

class QTimer;

namespace tessara::app {
struct WallScene;
}
namespace tessara::matrix {
struct MatrixContext;
}

namespace tessara::gui {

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

    [[nodiscard]] const app::WallScene& wallScene() const;
    [[nodiscard]] int productType() const;
    [[nodiscard]] bool matrixLinkageOn() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct State;

    void fillMatrixTypeChoices();
    void buildConnections();
    void disableFeaturesToCome();
    void readSettings();
    void store(app::SettingKey key, int value);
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

    void TimerTimer();
    void ItemExitClick();

    MainWindowUi m_ui;
    std::unique_ptr<State> m_state;
    std::unique_ptr<WallCellPainter> m_cellPainter;
    QTimer* m_clock = nullptr;
    int m_language = English;
    bool m_administrator = false;
};

} // namespace tessara::gui
