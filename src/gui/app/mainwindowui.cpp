/*
 * Builds the main window's menus, tool bar, wall grid, side panel, bottom tabs and status bar, and
 * keeps pointers to the controls in the members of MainWindowUi. setup() runs the building steps
 * once and in a fixed order, since the grid must exist before the layout that holds it. The small
 * helpers above it create named controls and are shared by those steps. The methods that fit the
 * panel, show the logo or write tooltips work on the stored pointers, so they need setup() to have
 * run. Placing the window is separate: openingGeometry() computes a rectangle from plain sizes and
 * placeOnScreen() applies it.
 */
#include "gui/app/mainwindowui.h"

#include "gui/widgets/named.h"
#include "gui/widgets/wallgridview.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

namespace tessara::gui {

namespace {

constexpr int kRightPanelWidth = 247;
constexpr int kBottomPanelHeight = 126;
constexpr int kLogoWidth = 247;
constexpr int kToolIconSize = 64;
// One minimum width per status label, read by the same index in setupStatusBar(), so it must have
// as many entries as MainWindowUi::status. They add up to 900 of the designed 1025 pixels; raising
// them can force the window wider.
constexpr std::array<int, 6> kStatusWidths = {100, 100, 100, 100, 300, 200};
// Close spacing in the right-hand panel, so that it shows whole at the designed size.
constexpr int kPanelSpacing = 2;
// Left, top, right, bottom.
constexpr QMargins kGroupMargins{6, 0, 6, 2};

// QMenu::addAction() with an existing action does not take ownership, so the menu is also passed
// to named(). The order of calls is the order of the entries in the menu.
QAction* addItem(QMenu* menu, const char* name)
{
    auto* action = named<QAction>(name, menu);
    menu->addAction(action);
    return action;
}

// The icon is the bare name of a resource: "merge" becomes ":/icons/merge.svg". The button gets no
// text here; whatever text it is given later stands under the icon. The bar takes ownership
// through addWidget().
QToolButton* addToolButton(QToolBar* bar, const char* name, const char* icon)
{
    auto* button = named<QToolButton>(name);
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
    button->setIconSize({kToolIconSize, kToolIconSize});
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

// Both ends are included, so an entry's index is its number minus first: with 0 to 60 the index
// equals the number, with 1 to 1024 the entry "1" has index 0. If first is greater than last the
// box stays empty.
QComboBox* numberedChoice(const char* name, int first, int last, const QString& suffix = {})
{
    auto* choice = named<QComboBox>(name);
    for (int i = first; i <= last; ++i)
        choice->addItem(QString::number(i) + suffix);
    return choice;
}

// The object names of the matrix page's rows: label, type, address, OK, own-port check box,
// own-port choice, connect.
using MatrixRowNames = std::array<const char*, 7>;
// The order is fixed on both levels. Within a row, addMatrixRow() takes each name by its position;
// the rows themselves go to matrixRows as AV, VGA, DVI. The spellings are the object names
// themselves, so correcting one changes what a lookup by name finds.
constexpr std::array<MatrixRowNames, 3> kMatrixRowNames = {{
    {"LabelAvMatrix", "ComboBox_AV_MATRIX_TYEP", "AV_Matrix_ID", "Button5", "AV_Matrix_Only_Com_Check",
        "ComboCom_matrix_AV", "BT_AV_Only_Com_Connect"},
    {"LabelVgaMatrix", "ComboBox_VGA_MATRIX_TYPE", "VGA_Matrix_ID", "Button3", "VGA_Matrix_Only_Com_Check",
        "ComboCom_matrix_VGA", "BT_VGA_Only_Com_Connect"},
    {"LabelDviMatrix", "ComboBox3_DVI_MATRIX_TYPE", "DVI_Matrix_ID", "Button4", "DVI_Matrix_Only_Com_Check",
        "ComboCom_matrix_DVI", "BT_DVI_Only_Com_Connect"},
}};

// Makes the box just wide enough for its current text. The style tells how wide the edit field is
// inside the box; the difference to the whole box is what frame and arrow take, and it is added to
// the text's width. With a box of 100, a field of 76 and a text of 120 pixels the minimum becomes
// 120 + 24 = 144. It is computed afresh on each call, so a shorter text lowers the minimum again,
// down to the box's own minimum size hint.
void fitChosenText(QComboBox& box)
{
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    const QSize text(box.fontMetrics().horizontalAdvance(box.currentText()), box.fontMetrics().height());
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    box.setMinimumWidth(std::max(box.minimumSizeHint().width(), text.width() + box.width() - field.width()));
}

// Creates the seven controls of one matrix, stores them in row and puts them side by side in grid
// row r, in the order of names. The lambda captures the box's pointer rather than row, and the box
// is also the connection's context, so the connection ends with the box.
void addMatrixRow(QGridLayout& layout, int r, const MatrixRowNames& names, MatrixRowUi& row)
{
    row.label = named<QLabel>(names[0]);
    row.type = named<QComboBox>(names[1]);
    row.type->setEditable(true);
    // The operator may type a model that is not in the list; without this policy, pressing Enter
    // would add the typed text to the list as a new entry.
    row.type->setInsertPolicy(QComboBox::NoInsert);
    // As wide as the chosen model's name needs: the longest of the catalogue would not leave the
    // window its designed width.
    QObject::connect(row.type, &QComboBox::currentTextChanged, row.type, [box = row.type] { fitChosenText(*box); });
    row.address = named<QLineEdit>(names[2]);
    row.ok = named<QPushButton>(names[3], QStringLiteral("OK"));
    row.ownPort = named<QCheckBox>(names[4]);
    row.port = named<QComboBox>(names[5]);
    row.connect = named<QPushButton>(names[6]);
    layout.addWidget(row.label, r, 0);
    layout.addWidget(row.type, r, 1);
    layout.addWidget(row.address, r, 2);
    layout.addWidget(row.ok, r, 3);
    layout.addWidget(row.ownPort, r, 4);
    layout.addWidget(row.port, r, 5);
    layout.addWidget(row.connect, r, 6);
}

// The bottom panel: the splitter opens it at its designed height (or the least its tabs need)
// and gives the grid what the window has beyond that, while the operator may drag it taller.
class DesignedHeightPanel : public QWidget {
public:
    // Only the height is replaced. The width still comes from the layout, and so does the minimum
    // size, which is why tabs that need more than this height still get it.
    [[nodiscard]] QSize sizeHint() const override { return {QWidget::sizeHint().width(), kBottomPanelHeight}; }
};

} // namespace

// setupGrid() must come before gridAndRightPanel(), which puts the finished grid into its layout.
// The menus and the tool bar do not depend on each other, but buttonItems() needs both, and the
// bottom panel too.
void MainWindowUi::setup(QMainWindow* window)
{
    setupMenus(window);
    setupToolBar(window);
    setupGrid();
    QWidget* middle = gridAndRightPanel();
    QWidget* bottom = bottomPanel();

    auto* splitter = named<QSplitter>("Splitter1", Qt::Vertical);
    splitter->addWidget(middle);
    splitter->addWidget(bottom);
    // The bottom panel opens at its designed height; the splitter hands it more when the
    // operator drags it, and any other change of the window's height goes to the grid.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // Without this, dragging the handle far enough would fold the grid or the bottom panel away to
    // nothing.
    splitter->setChildrenCollapsible(false);
    window->setCentralWidget(splitter);

    setupStatusBar(window);
}

// Fills the menu bar from left to right, then makes three actions that stand in no menu and serve
// only through their shortcuts.
void MainWindowUi::setupMenus(QMainWindow* window)
{
    QMenuBar* bar = window->menuBar();
    bar->addMenu(systemMenu(window));
    bar->addMenu(wallMenu(window));
    bar->addMenu(languageMenu(window));
    menuHelp = named<QMenu>("menu_help", window);
    bar->addMenu(menuHelp);
    itemAbout = addItem(menuHelp, "About");
    itemSceneSave = named<QAction>("ItemSenseSave", window);
    itemSceneSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    itemClose = named<QAction>("ItemClose", window);
    itemClose->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    itemMenuBar = named<QAction>("ItemMenuBar", window);
    itemMenuBar->setShortcut(QKeySequence(Qt::Key_F10));
    // Taking the first action relies on the menus added above: constFirst() must not be called on
    // an empty list. The bar is both captured and the connection's context, so the handler cannot
    // outlive it.
    QObject::connect(itemMenuBar, &QAction::triggered, bar, [bar] {
        bar->setFocus(Qt::ShortcutFocusReason);
        bar->setActiveAction(bar->actions().constFirst());
    });
    window->addAction(itemSceneSave); // not in a menu, but their shortcuts work
    window->addAction(itemClose);
    window->addAction(itemMenuBar);
}

// Standard keys where the desktop has one (quit, preferences); letters with Ctrl elsewhere,
// clear of Ctrl+S, which saves the scene.
QMenu* MainWindowUi::wallMenu(QMainWindow* window)
{
    menuWall = named<QMenu>("menu_wall", window);
    // Each row pairs the address of a member with the object name and shortcut of the action to
    // store there, and the row order is the menu order. A new shortcut must differ from the others
    // in the window: Qt treats a key sequence shared by two enabled actions as ambiguous and
    // triggers neither.
    const std::initializer_list<std::pair<QAction**, std::pair<const char*, QKeySequence>>> items = {
        {&itemMerge, {"ItemMerge", QKeySequence(Qt::CTRL | Qt::Key_M)}},
        {&itemUnmerge, {"ItemUnmerge", QKeySequence(Qt::CTRL | Qt::Key_U)}},
        {&itemScreenOn, {"ItemScreenOn", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}},
        {&itemScreenOff, {"ItemScreenOff", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}},
        {&itemScenePreset, {"ItemScenePreset", QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {&itemMainSet, {"ItemMainSet", QKeySequence(Qt::CTRL | Qt::Key_Comma)}},
    };
    for (const auto& [item, row] : items) {
        *item = addItem(menuWall, row.first);
        (*item)->setShortcut(row.second);
    }
    return menuWall;
}

// Returns copies of the pointers as they are now, so before setup() the pairs are null. The base
// type QAbstractButton is needed because the scene preset's partner is a push button on a bottom
// tab, while the others are tool buttons. A further pair means changing the array size here and in
// the declaration.
std::array<std::pair<QAction*, QAbstractButton*>, 6> MainWindowUi::buttonItems() const
{
    return {{{itemMerge, toolMerge}, {itemUnmerge, toolUnmerge}, {itemScreenOn, toolScreenOn},
        {itemScreenOff, toolScreenOff}, {itemScenePreset, buttonScenePreset}, {itemMainSet, toolPicture}}};
}

// The text is taken from the button and the shortcut from its menu item: a button "Merge" with
// Ctrl+M gets "Merge (Ctrl+M)". The tooltip is a snapshot, so it has to be made again after the
// buttons' texts change, for instance with the language.
void MainWindowUi::showShortcutsInToolTips()
{
    for (const auto& [item, button] : buttonItems()) {
        // Both values go into one arg() call, which replaces them in a single pass; with two
        // chained calls a "%2" inside the button's text would be taken for a placeholder.
        button->setToolTip(
            QStringLiteral("%1 (%2)").arg(button->text(), item->shortcut().toString(QKeySequence::NativeText)));
    }
}

QMenu* MainWindowUi::systemMenu(QMainWindow* window)
{
    menuSystem = named<QMenu>("menu_system_set", window);
    itemAdmin = addItem(menuSystem, "ItemAdmin");
    itemProductSelect = addItem(menuSystem, "N2");
    itemSoftConfig = addItem(menuSystem, "SoftConfig");
    itemTitleSet = addItem(menuSystem, "menu_titl_set");
    itemMatrixRolling = addItem(menuSystem, "ItemMatrixRolling");
    itemColorAdjust = addItem(menuSystem, "Color_Adjust");
    itemVirtualWall = addItem(menuSystem, "ItemVirtualWall");
    itemCommandMonitor = addItem(menuSystem, "ItemCommandMonitor");
    itemAudit = addItem(menuSystem, "ItemAudit");
    itemSchedule = addItem(menuSystem, "ItemSchedule");
    itemWalls = addItem(menuSystem, "ItemWalls");
    itemExit = addItem(menuSystem, "ItemExit1");
    // The standard key depends on the platform. Where the platform defines none, the item simply
    // has no shortcut.
    itemExit->setShortcut(QKeySequence::Quit);
    return menuSystem;
}

QMenu* MainWindowUi::languageMenu(QMainWindow* window)
{
    menuLanguage = named<QMenu>("menu_language_set", window);
    itemChinese = addItem(menuLanguage, "chinese_select");
    itemEnglish = addItem(menuLanguage, "english_select");
    // An action group is exclusive by default, so checking one language unchecks the other. The
    // menu is the group's parent and deletes it. Neither item is checked here; the current
    // language has to be marked after setup.
    languages = new QActionGroup(menuLanguage);
    for (QAction* item : {itemChinese, itemEnglish}) {
        item->setCheckable(true);
        languages->addAction(item);
    }
    return menuLanguage;
}

// The order of the calls is the order of the buttons on the bar.
void MainWindowUi::setupToolBar(QMainWindow* window)
{
    auto* tools = named<QToolBar>("ToolBar1", window);
    tools->setMovable(false);
    tools->setIconSize({kToolIconSize, kToolIconSize});
    window->addToolBar(Qt::TopToolBarArea, tools);
    toolAdmin = addToolButton(tools, "ToolButton6", "admin");
    toolPicture = addToolButton(tools, "ToolButtonPic", "picture");
    toolScreenOn = addToolButton(tools, "ToolButton4", "screen-on");
    toolScreenOff = addToolButton(tools, "ToolButton8", "screen-off");
    toolSoftConfig = addToolButton(tools, "ToolButton2", "settings");
    toolScreenAddr = addToolButton(tools, "ToolButton10", "address");
    toolMerge = addToolButton(tools, "ToolButtonMerge", "merge");
    toolUnmerge = addToolButton(tools, "ToolButtonUnmerge", "unmerge");
    toolFreeze = addToolButton(tools, "ToolButton1", "freeze");
    toolRemote = addToolButton(tools, "btnIR1", "remote");
    toolLanguage = addToolButton(tools, "ToolButton5", "language");
    toolRollingText = addToolButton(tools, "ToolButton11", "rolling-text");
}

void MainWindowUi::setupGrid()
{
    grid = named<WallGridView>("DrawGrid");
    // With this policy a right click makes the grid emit customContextMenuRequested() instead of
    // opening a menu by itself; the pop-up menu built below has to be shown in answer to that
    // signal.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    popup = named<QMenu>("PopupMenu", grid);
    popupSources = named<QMenu>("input_source", popup);
    popup->addMenu(popupSources);
    // The position in this list is the number stored as the action's data: "input_av1" carries 0
    // and "input_dmp" carries 5. Reordering the names therefore changes what a chosen item
    // selects, and the length must not exceed that of popupSourceItems.
    constexpr std::array<const char*, 6> sourceItems
        = {"input_av1", "input_av2", "input_vga", "input_dvi", "input_hdmi", "input_dmp"};
    for (std::size_t i = 0; i < sourceItems.size(); ++i) {
        popupSourceItems[i] = addItem(popupSources, sourceItems[i]);
        popupSourceItems[i]->setData(static_cast<int>(i)); // the tag: source list entry
    }
    popupSoftConfig = addItem(popup, "ItemSetPicture");
    popupFreeMerge = addItem(popup, "PItemFreeMerge");
}

// Puts the grid, which takes all spare width, beside the scrollable control panel. The panel's
// children are built by portGroup(), sourceGroup() and panelButtons() and stacked in that order.
QWidget* MainWindowUi::gridAndRightPanel()
{
    auto* right = named<QWidget>("PanelRight");
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 2, 4, 2);
    rightLayout->setSpacing(kPanelSpacing);
    rightLayout->addWidget(portGroup());
    rightLayout->addWidget(sourceGroup());
    rightLayout->addLayout(panelButtons());
    // Takes the spare height, so that the groups stay together at the top instead of spreading
    // out.
    rightLayout->addStretch();

    // On a short screen the panel scrolls rather than push the status bar off the screen.
    auto* rightScroll = named<QScrollArea>("ScrollRight");
    rightPanel = rightScroll;
    rightScroll->setFixedWidth(kRightPanelWidth); // fitRightPanel() widens it for longer texts
    rightScroll->setFrameShape(QFrame::NoFrame);
    // Since the panel cannot scroll sideways, controls wider than it would be cut off;
    // fitRightPanel() has to keep it wide enough.
    rightScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the panel follow the size of the scroll area, down to its own minimum. Otherwise it
    // would keep its initial size when fitRightPanel() changes the width.
    rightScroll->setWidgetResizable(true);
    rightScroll->setWidget(right);

    auto* middle = named<QWidget>("PanelMiddle");
    auto* middleLayout = new QHBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(grid, 1);
    middleLayout->addWidget(rightScroll);
    return middle;
}

QGroupBox* MainWindowUi::portGroup()
{
    groupPort = named<QGroupBox>("GroupBox1");
    auto* portLayout = new QGridLayout(groupPort);
    portLayout->setContentsMargins(kGroupMargins);
    portLayout->setSpacing(kPanelSpacing);
    cboxPort = named<QComboBox>("cboxPort");
    // The box's size hint follows its items, and the Minimum policy turns that hint into a lower
    // limit. A longer port name thus raises the least width of the whole panel, which is why
    // fitRightPanel() is due after the list changes.
    cboxPort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cboxPort->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed); // never narrower than its items
    buttonRefresh = named<QPushButton>("Button2");
    checkAutoOpen = named<QCheckBox>("CheckBox_ComOpen");
    portLayout->addWidget(cboxPort, 0, 0);
    portLayout->addWidget(buttonRefresh, 0, 1);
    portLayout->addWidget(checkAutoOpen, 1, 0, 1, 2);
    return groupPort;
}

// The labels created directly in the addWidget() calls have no member; they can be reached only by
// object name. In inputId the index equals the number shown, in matrixInput it is one less.
QGroupBox* MainWindowUi::sourceGroup()
{
    groupSource = named<QGroupBox>("GroupBox2");
    auto* sourceLayout = new QGridLayout(groupSource);
    sourceLayout->setContentsMargins(kGroupMargins);
    sourceLayout->setSpacing(kPanelSpacing);
    signalType = named<QComboBox>("RadioGroupMergeSource");
    inputId = numberedChoice("ComboBox_INPUT_ID", 0, 60);
    matrixInput = numberedChoice("ComboBoxMuxChannelNum", 1, 1024);
    buttonRename = named<QPushButton>("Button11");
    matrixEnabled = named<QCheckBox>("Matrix_Enabled");
    groupMatrixType = named<QGroupBox>("GroupBox3");
    matrixTypeLabel = named<QLabel>("Label_Matrix_Type");
    auto* typeLayout = new QVBoxLayout(groupMatrixType);
    typeLayout->setContentsMargins(kGroupMargins);
    typeLayout->addWidget(matrixTypeLabel);
    buttonExecute = named<QPushButton>("Button1");
    mixMatrix = named<QCheckBox>("CheckBox_MulMatrix");
    sourceLayout->addWidget(named<QLabel>("LabelMergeSource"), 0, 0);
    sourceLayout->addWidget(signalType, 0, 1);
    sourceLayout->addWidget(named<QLabel>("LabelInputId", QStringLiteral("ID:")), 1, 0);
    sourceLayout->addWidget(inputId, 1, 1);
    sourceLayout->addWidget(named<QLabel>("LabelMuxChannel"), 2, 0);
    sourceLayout->addWidget(matrixInput, 2, 1);
    sourceLayout->addWidget(matrixEnabled, 3, 0);
    sourceLayout->addWidget(buttonRename, 3, 1);
    sourceLayout->addWidget(groupMatrixType, 4, 0, 1, 2);
    sourceLayout->addWidget(mixMatrix, 5, 0);
    sourceLayout->addWidget(buttonExecute, 5, 1);
    return groupSource;
}

// The layout is returned without a parent, and so are its buttons at first; they get their parent
// widget when the caller adds the layout to the panel's own.
QGridLayout* MainWindowUi::panelButtons()
{
    auto* buttons = new QGridLayout;
    buttons->setSpacing(kPanelSpacing);
    buttonOpen = named<QPushButton>("Button8");
    buttonClose = named<QPushButton>("Button10");
    buttonVgaAdjust = named<QPushButton>("btnVGAAjust");
    buttonUserReset = named<QPushButton>("ButtonSysReset");
    buttonPowerOn = named<QPushButton>("ButtonSimPowerOn");
    buttonPowerOff = named<QPushButton>("ButtonSimPowerOff");
    buttons->addWidget(buttonOpen, 0, 0);
    buttons->addWidget(buttonClose, 0, 1);
    buttons->addWidget(buttonVgaAdjust, 1, 0);
    buttons->addWidget(buttonUserReset, 1, 1);
    buttons->addWidget(buttonPowerOn, 2, 0);
    buttons->addWidget(buttonPowerOff, 2, 1);
    return buttons;
}

// Logo, hidden company label and tabs stand side by side, and the tabs take all spare width.
QWidget* MainWindowUi::bottomPanel()
{
    auto* bottom = named<DesignedHeightPanel>("PanelBottom");
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    logo = named<QLabel>("Image_show_logo");
    logo->setFixedWidth(kLogoWidth);
    logo->setScaledContents(true);
    // Stretched into whatever height the panel has: a tall picture must not make the panel taller.
    logo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    // An explicit minimum takes precedence over the label's minimum size hint, which for a picture
    // is the size of the picture itself.
    logo->setMinimumHeight(1);
    logo->setCursor(Qt::PointingHandCursor);
    company = named<QLabel>("LabelCompany");
    company->hide();
    pages = named<QTabWidget>("PageControl1");
    bottomLayout->addWidget(logo);
    bottomLayout->addWidget(company);
    bottomLayout->addWidget(pages, 1);

    // A braced list is evaluated from left to right, so the pages are built in tab order: bezel 0,
    // matrix 1, scene 2, wall size 3. The tabs get empty titles here.
    const std::array<QWidget*, 4> tabs{bezelPage(), matrixPage(), scenePage(), wallSizePage()};
    for (QWidget* page : tabs)
        pages->addTab(page, QString());
    // The first tab added would otherwise stay current; the window opens on the wall size page
    // instead.
    pages->setCurrentWidget(tabs.back());
    return bottom;
}

QWidget* MainWindowUi::bezelPage()
{
    auto* page = named<QWidget>("TabSheet1");
    auto* layout = new QGridLayout(page);
    checkBorder = named<QCheckBox>("CheckBoxBorder");
    borderH = named<QLineEdit>("EditBorderH", QStringLiteral("0"));
    borderV = named<QLineEdit>("EditBorderV", QStringLiteral("0"));
    buttonBorderApply = named<QPushButton>("ButtonBorderApply");
    // Matches the check box, which starts unchecked. Nothing here enables the fields again when it
    // is checked; that is left to whoever connects it.
    borderH->setEnabled(false);
    borderV->setEnabled(false);
    buttonBorderApply->setEnabled(false);
    layout->addWidget(checkBorder, 0, 0);
    layout->addWidget(named<QLabel>("LabelBorderH"), 0, 1);
    layout->addWidget(borderH, 0, 2);
    layout->addWidget(named<QLabel>("LabelBorderV"), 0, 3);
    layout->addWidget(borderV, 0, 4);
    layout->addWidget(buttonBorderApply, 0, 5);
    // Column 6 and row 1 hold nothing and take all spare room, which keeps the controls together
    // at the top left.
    layout->setColumnStretch(6, 1);
    layout->setRowStretch(1, 1);
    return page;
}

// Row 0 holds the headings over the type and address columns, rows 1 to 3 the matrices, and column
// 7 the output button with the delay below it. Column 8 is empty and takes the spare width.
QWidget* MainWindowUi::matrixPage()
{
    auto* page = named<QWidget>("TabSheet2");
    auto* layout = new QGridLayout(page);
    layout->setContentsMargins(kGroupMargins);
    layout->setVerticalSpacing(1);
    layout->addWidget(named<QLabel>("Label6"), 0, 1);
    layout->addWidget(named<QLabel>("Label3"), 0, 2);
    for (std::size_t i = 0; i < kMatrixRowNames.size(); ++i)
        addMatrixRow(*layout, static_cast<int>(i) + 1, kMatrixRowNames[i], matrixRows[i]);
    buttonMatrixOut = named<QPushButton>("Button_Matrix_Out");
    matrixDelay = named<QComboBox>("comb_matrix_daly");
    for (const char* item : {"5ms", "1ms", "20ms"})
        matrixDelay->addItem(QString::fromLatin1(item));
    for (int ms = 50; ms <= 1000; ms += 50)
        matrixDelay->addItem(QStringLiteral("%1ms").arg(ms));
    // Selects "100ms": the three fixed entries have indexes 0 to 2, then the loop adds 50ms at 3
    // and 100ms at 4, up to 1000ms at 22. An entry inserted before it would silently change this
    // default.
    matrixDelay->setCurrentIndex(4);
    layout->addWidget(buttonMatrixOut, 0, 7);
    layout->addWidget(named<QLabel>("Label18"), 1, 7);
    layout->addWidget(matrixDelay, 2, 7);
    layout->setColumnStretch(8, 1);
    return page;
}

QWidget* MainWindowUi::scenePage()
{
    auto* page = named<QWidget>("TabSheet3");
    auto* layout = new QHBoxLayout(page);
    buttonScenePreset = named<QPushButton>("ModeSet");
    layout->addWidget(buttonScenePreset);
    layout->addStretch();
    return page;
}

// The entries' texts carry a suffix, so the number is more easily had from the index plus one: "16
// row" has index 15.
QWidget* MainWindowUi::wallSizePage()
{
    auto* page = named<QWidget>("TabSheet4");
    auto* layout = new QHBoxLayout(page);
    // Only 1 to 16: a 17th size would not fit the wall record.
    wallRows = numberedChoice("cboxMatrixRow", 1, 16, QStringLiteral(" row"));
    wallColumns = numberedChoice("cboxMatrixCol", 1, 16, QStringLiteral(" col"));
    buttonWallSize = named<QPushButton>("btnMatrixSet");
    layout->addWidget(wallRows);
    layout->addWidget(named<QLabel>("LabelTimes", QStringLiteral("×")));
    layout->addWidget(wallColumns);
    layout->addWidget(buttonWallSize);
    layout->addStretch();
    return page;
}

void MainWindowUi::setupStatusBar(QMainWindow* window)
{
    QStatusBar* statusBar = window->statusBar();
    for (std::size_t i = 0; i < status.size(); ++i) {
        status[i] = new QLabel;
        status[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // At least the designed width, wider for a longer text; messages take what is left.
        status[i]->setMinimumWidth(kStatusWidths[i]);
        // Panel 1 alone has a stretch factor and so gets the width the others leave. Labels added
        // this way can be covered by a temporary status message; the permanent widgets below
        // cannot.
        statusBar->addWidget(status[i], i == 1 ? 1 : 0);
    }
    pollingStatus = named<QPushButton>("pollingStatus");
    pollingStatus->setFlat(true);
    // A child hidden explicitly stays hidden when its window is shown, so it appears only once
    // something calls show() on it.
    pollingStatus->hide();
    statusBar->addPermanentWidget(pollingStatus);
    mqttStatus = named<QLabel>("mqttStatus");
    mqttStatus->hide();
    statusBar->addPermanentWidget(mqttStatus);
}

void MainWindowUi::fitRightPanel()
{
    auto* scroll = rightPanel;
    // Room for the vertical scroll bar is always counted in, even while it is not showing, so that
    // its appearance on a short screen covers no control. With a bar of 16 pixels, contents of 270
    // give 286, while contents of 200 give 216 and the panel stays at 247. As the need is computed
    // anew, the panel also shrinks back after a switch to shorter texts.
    const int needed = scroll->widget()->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width();
    scroll->setFixedWidth(std::max(kRightPanelWidth, needed));
}

// The result is the window without its frame. The order of the limits matters: the size is first
// cut to the room, then raised to the minimum, so the minimum wins even if the window then exceeds
// the screen. A free area of 1024 by 600 leaves a room of 1016 by 564; the window gets just that,
// or a height of 600 if the minimum asks for it.
QRect openingGeometry(const QRect& available, const QSize& minimum)
{
    const QRect room = available.marginsRemoved(kFrameAllowance);
    QRect geometry({}, kDesignedWindowSize.boundedTo(room.size()).expandedTo(minimum));
    geometry.moveCenter(room.center());
    return geometry;
}

// Kept no wider than it is shown (on this screen's pixel density), and as tall as its width
// allows: a photograph of a few thousand pixels would otherwise stay in memory whole and be
// scaled down again on every paint.
void MainWindowUi::showLogo(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Asks for the size without decoding the picture. If it cannot be told, the width is -1 and no
    // scaling is requested; if the file cannot be read either, read() returns a null image and the
    // label ends up empty.
    const QSize full = reader.size();
    const int shownWidth = qCeil(kLogoWidth * logo->devicePixelRatioF());
    // Smaller pictures are not enlarged here; the label stretches them. At a pixel ratio of 1.5
    // the shown width is 247 * 1.5 = 370.5, rounded up to 371, so 4000 by 3000 is read as 371 by
    // 278. The lower limit of 1 is for very flat pictures: 10000 by 10 would round to a height of
    // 0.
    if (full.width() > shownWidth)
        reader.setScaledSize({shownWidth, std::max(1, qRound(full.height() * double(shownWidth) / full.width()))});
    logo->setPixmap(QPixmap::fromImage(reader.read()));
}

void MainWindowUi::placeOnScreen(QMainWindow& window)
{
    const QScreen* screen = window.screen();
    // Without a screen there is nothing to centre on, so only the size is set and the position is
    // left alone.
    if (screen == nullptr) {
        window.resize(kDesignedWindowSize);
        return;
    }
    // The minimum comes from the layout as it is now, so the window should be placed after its
    // controls have their texts. resize() takes the size without the frame, while move() below
    // takes the frame's corner: contents meant for (447, 189) need a move to (443, 157).
    const QRect geometry = openingGeometry(screen->availableGeometry(), window.minimumSizeHint());
    window.resize(geometry.size());
    // A window's position is that of its frame.
    window.move(geometry.topLeft() - QPoint(kFrameAllowance.left(), kFrameAllowance.top()));
}

} // namespace tessara::gui
