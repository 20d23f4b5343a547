#pragma once

// The main window's widgets, built once. Every control carries its name as objectName, so
// the text table, the tests and a reader of the behaviour description all find it by name.
// Texts are set by the text table; only texts that are the same in both languages are set here.

#include "gui/matrix/matrixpage.h"

#include <QMainWindow>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tessara::gui {

class WallGridView;

struct MainWindowUi {
    void setup(QMainWindow* window);

    // Menus
    QMenu* menuSystem = nullptr;
    QAction* itemAdmin = nullptr;
    QAction* itemProductSelect = nullptr;
    QAction* itemSoftConfig = nullptr;
    QAction* itemTitleSet = nullptr;
    QAction* itemMatrixRolling = nullptr;
    QAction* itemColorAdjust = nullptr;
    QAction* itemExit = nullptr;
    QMenu* menuLanguage = nullptr;
    QAction* itemChinese = nullptr;
    QAction* itemEnglish = nullptr;
    QMenu* menuHelp = nullptr;
    QAction* itemAbout = nullptr;
    QAction* itemSceneSave = nullptr; // hidden: Ctrl+S
    QAction* itemClose = nullptr;     // hidden: Alt+F4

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
};

} // namespace tessara::gui
