#pragma once

// The main window's widgets, built once. Every control carries its name as objectName, so
// the text table, the tests and a reader of the behaviour description all find it by name.
// Texts are set by the text table; only texts that are the same in both languages are set here.

#include "gui/matrix/matrixpage.h"

#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <array>
#include <utility>

class QAbstractButton;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace tessara::gui {

class WallGridView;

// The size the main window is designed for; it opens so wherever the screen has room.
inline constexpr QSize kDesignedWindowSize{1025, 690};
// What a window manager's frame (title bar and borders) takes around a window: allowed for
// before the window is shown, when the real frame is not known yet.
inline constexpr QMargins kFrameAllowance{4, 32, 4, 4};

// Where the main window opens in a screen's free area: centred, at the designed size when it
// fits there with its frame, else as large as fits; never below the layout's minimum.
[[nodiscard]] QRect openingGeometry(const QRect& available, const QSize& minimum);

struct MainWindowUi {
    void setup(QMainWindow* window);
    // Sizes the window and centres it on its screen, by openingGeometry().
    static void placeOnScreen(QMainWindow& window);
    // The right-hand panel as wide as its controls' texts need, never narrower than designed;
    // after a change of language or of the port list.
    void fitRightPanel();
    // The picture at path in the logo's place (none when it cannot be read).
    void showLogo(const QString& path);

    // Menus
    QMenu* menuSystem = nullptr;
    QAction* itemAdmin = nullptr;
    QAction* itemProductSelect = nullptr;
    QAction* itemSoftConfig = nullptr;
    QAction* itemTitleSet = nullptr;
    QAction* itemMatrixRolling = nullptr;
    QAction* itemVirtualWall = nullptr;
    QAction* itemCommandMonitor = nullptr;
    QAction* itemAudit = nullptr; // for administrators only
    QAction* itemSchedule = nullptr;
    QAction* itemWalls = nullptr;
    QAction* itemColorAdjust = nullptr;
    QAction* itemExit = nullptr;
    QMenu* menuLanguage = nullptr;
    QActionGroup* languages = nullptr; // one of the two is checked: the current language
    QAction* itemChinese = nullptr;
    QAction* itemEnglish = nullptr;
    QMenu* menuHelp = nullptr;
    QAction* itemAbout = nullptr;
    QAction* itemSceneSave = nullptr; // hidden: Ctrl+S
    QAction* itemClose = nullptr;     // hidden: Alt+F4
    QAction* itemMenuBar = nullptr;   // hidden: F10 opens the menu bar
    // The everyday operations, each the twin of a button with its shortcut.
    QMenu* menuWall = nullptr;
    QAction* itemMerge = nullptr;
    QAction* itemUnmerge = nullptr;
    QAction* itemScreenOn = nullptr;
    QAction* itemScreenOff = nullptr;
    QAction* itemScenePreset = nullptr;
    QAction* itemMainSet = nullptr;

    // Tool bar
    QToolButton* toolAdmin = nullptr;
    QToolButton* toolPicture = nullptr;
    QToolButton* toolScreenOn = nullptr;
    QToolButton* toolScreenOff = nullptr;
    QToolButton* toolSoftConfig = nullptr;
    QToolButton* toolScreenAddr = nullptr;
    QToolButton* toolMerge = nullptr;
    QToolButton* toolUnmerge = nullptr;
    QToolButton* toolFreeze = nullptr;
    QToolButton* toolRemote = nullptr;
    QToolButton* toolLanguage = nullptr;
    QToolButton* toolRollingText = nullptr;

    // Grid and its pop-up menu
    WallGridView* grid = nullptr;
    QScrollArea* rightPanel = nullptr;
    QMenu* popup = nullptr;
    QMenu* popupSources = nullptr;
    std::array<QAction*, 6> popupSourceItems{};
    QAction* popupSoftConfig = nullptr;
    QAction* popupFreeMerge = nullptr;

    // Right-hand panel
    QGroupBox* groupPort = nullptr;
    QComboBox* cboxPort = nullptr;
    QPushButton* buttonRefresh = nullptr;
    QCheckBox* checkAutoOpen = nullptr;
    QGroupBox* groupSource = nullptr;
    QComboBox* signalType = nullptr;
    QComboBox* inputId = nullptr;
    QComboBox* matrixInput = nullptr;
    QPushButton* buttonRename = nullptr;
    QCheckBox* matrixEnabled = nullptr;
    QGroupBox* groupMatrixType = nullptr;
    QLabel* matrixTypeLabel = nullptr;
    QPushButton* buttonExecute = nullptr;
    QCheckBox* mixMatrix = nullptr;
    QPushButton* buttonOpen = nullptr;
    QPushButton* buttonClose = nullptr;
    QPushButton* buttonVgaAdjust = nullptr;
    QPushButton* buttonUserReset = nullptr;
    QPushButton* buttonPowerOn = nullptr;
    QPushButton* buttonPowerOff = nullptr;

    // Bottom panel
    QLabel* logo = nullptr;
    QLabel* company = nullptr; // kept hidden, as the Windows version does
    QTabWidget* pages = nullptr;
    QCheckBox* checkBorder = nullptr;
    QLineEdit* borderH = nullptr;
    QLineEdit* borderV = nullptr;
    QPushButton* buttonBorderApply = nullptr;
    std::array<MatrixRowUi, 3> matrixRows; // AV, VGA, DVI
    QPushButton* buttonMatrixOut = nullptr;
    QComboBox* matrixDelay = nullptr;
    QPushButton* buttonScenePreset = nullptr;
    QComboBox* wallRows = nullptr;
    QComboBox* wallColumns = nullptr;
    QPushButton* buttonWallSize = nullptr;

    // Status bar panels 0 to 5
    std::array<QLabel*, 6> status{};
    // Says which roll polling runs; a click stops it. Hidden while none runs.
    QPushButton* pollingStatus = nullptr;
    // Shown while the program is on an MQTT broker.
    QLabel* mqttStatus = nullptr;

    // The menu items that stand for a button, with the button: a trigger clicks it.
    [[nodiscard]] std::array<std::pair<QAction*, QAbstractButton*>, 6> buttonItems() const;
    // Each of those buttons' tooltips names its menu item's text and shortcut.
    void showShortcutsInToolTips();

private:
    // The parts of setup, in the order it builds them; each fills its controls above.
    void setupMenus(QMainWindow* window);
    QMenu* systemMenu(QMainWindow* window);
    QMenu* languageMenu(QMainWindow* window);
    QMenu* wallMenu(QMainWindow* window);
    void setupToolBar(QMainWindow* window);
    void setupGrid();
    QWidget* gridAndRightPanel();
    QGroupBox* portGroup();
    QGroupBox* sourceGroup();
    QGridLayout* panelButtons();
    QWidget* bottomPanel();
    QWidget* bezelPage();
    QWidget* matrixPage();
    QWidget* scenePage();
    QWidget* wallSizePage();
    void setupStatusBar(QMainWindow* window);
};

} // namespace tessara::gui
