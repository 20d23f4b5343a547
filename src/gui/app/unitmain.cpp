/*
 * Builds the main window and keeps its widgets in step with the session. The constructor creates
 * the units, connects them, shows the stored state and last prepares the other windows, nearly all
 * built on first use. From then on control runs in a circle: a handler changes the session, the
 * session signals, and a slot such as showWall or UpdateUnitMainUI reads the session back into the
 * widgets. startControl is a separate, later step that adds the remote services, the scheduler and
 * MQTT. keepLastState stops the sending and stores the wall once, called early or by the
 * destructor.
 */
#include "gui/app/unitmain.h"

#include "core/link/logging.h"

#include "gui/app/defaultlogo.h"
#include "gui/app/maintexts.h"
#include "gui/app/wallcellpainter.h"
#include "gui/app/wallcommandpanel.h"
#include "gui/display/coloradjust.h"
#include "gui/display/formpicture.h"
#include "gui/display/freemerge.h"
#include "gui/display/screenaddr.h"
#include "gui/link/commandmonitorwindow.h"
#include "gui/link/portpanel.h"
#include "gui/matrix/matrixpage.h"
#include "gui/matrix/matrixrolling.h"
#include "gui/matrix/outputmapping.h"
#include "gui/matrix/virtualwallwindow.h"
#include "gui/mqtt/wallswindow.h"
#include "gui/scenes/modepreset.h"
#include "gui/scenes/scenecontroller.h"
#include "gui/schedule/schedulewindow.h"
#include "gui/system/aboutbox.h"
#include "gui/system/adminlogin.h"
#include "gui/system/productselect.h"
#include "gui/system/remotecontrol.h"
#include "gui/system/softconfig.h"
#include "gui/system/titleset.h"
#include "gui/users/auditwindow.h"
#include "gui/widgets/accessibility.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/sendprogress.h"
#include "gui/widgets/wallgridview.h"

#include "core/app/polling.h"
#include "core/files/sources.h"
#include "core/mqtt/mqttservice.h"
#include "core/service/remoteservices.h"
#include "core/session/commandmonitor.h"
#include "core/system/titlelogo.h"
#include "core/users/windowaudit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <cstdio>

namespace tessara::gui {

namespace {
using files::Setting;

// A window that does not block the main window comes to the front when opened again.
void showInFront(QWidget& window)
{
    // show() does nothing for a window already visible, so raise() puts it above the others and
    // activateWindow() asks for the keyboard focus.
    window.show();
    window.raise();
    window.activateWindow();
}

// NSimSun where it is installed. Elsewhere Latin text in the desktop's own font and Chinese in
// Noto Sans CJK, which is then loaded only once Chinese text is shown: the CJK font costs
// 3.5 MiB of memory (its file's pages and its glyph tables) in an English window.
QFont mainWindowFont()
{
    // QFontInfo gives the family really matched on this machine; QFont::family() would give only
    // the name asked for.
    const QString desktop = QFontInfo(QApplication::font()).family();
    return QFont(QStringList{QStringLiteral("NSimSun"), desktop, QStringLiteral("Noto Sans CJK SC")}, 9);
}
} // namespace

// The order of the steps counts. The units take widgets that m_ui.setup() creates,
// buildConnections() connects the units and the clock, and createWindows() hands m_scenes and
// m_polling to the preset.
TFormMain::TFormMain(session::Session& session, QWidget* parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_cellPainter(std::make_unique<WallCellPainter>([this] {
        // Gathered anew at each call, so the painter keeps no state that could go stale. The
        // pointers refer to the session's own objects: use the facts at once and do not store
        // them.
        return WallCellFacts{&m_session.wall(), m_session.productType(), m_session.matrixSettings().linkageOn,
            m_session.language(), [this](int row, int column) { return m_session.notSent(row, column); },
            &m_session.sentWall()};
    }))
{
    setObjectName(QStringLiteral("FormMain"));
    installAccessibility();
    m_ui.setup(this);
    // The grid gets a bare pointer; the ownership stays with m_cellPainter.
    m_ui.grid->setCellPainter(m_cellPainter.get());
    setFont(mainWindowFont());
    MainWindowUi::placeOnScreen(*this);

    m_ports = new PortPanel(m_session,
        {m_ui.cboxPort, m_ui.buttonRefresh, m_ui.buttonOpen, m_ui.buttonClose, m_ui.checkAutoOpen, m_ui.status[0]},
        *this);
    MatrixPageUi matrixUi{{&m_ui.matrixRows[0], &m_ui.matrixRows[1], &m_ui.matrixRows[2]}, m_ui.matrixInput,
        m_ui.buttonRename, m_ui.matrixEnabled, m_ui.mixMatrix, m_ui.matrixDelay, m_ui.buttonMatrixOut,
        m_ui.matrixTypeLabel, m_ui.signalType};
    m_matrix = new MatrixPage(m_session, matrixUi, *this);
    m_scenes = new SceneController(m_session, *this);
    m_polling = new app::Polling(m_session, this); // the roll groups as the settings file holds them
    // No pointer is kept, as nothing here calls the panel after it is built.
    new WallCommandPanel(m_session, m_ui, *m_matrix, *this);
    // The language is passed as a function, so that the progress text can ask for the present one
    // after a change.
    m_sending = new SendProgress(m_session.runner(), *statusBar(), [this] { return m_session.language(); });
    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("Timer"));
    m_clock->setInterval(1000);
    // Connected before the stored state is shown, so that a signal caused by one of the calls
    // below already finds its slot.
    buildConnections();

    m_matrix->showStored();
    m_ui.company->setText(m_session.company());
    // All problems go into one message. The joined text is also the reason under which report()
    // remembers that its box was shown.
    const QStringList problems = m_session.dataDir().writeProblems();
    if (!problems.isEmpty())
        reportWriteFailure(maintexts::kCannotWrite, problems.join(QStringLiteral("; ")));
    // Must come before loadLogo(), which looks for the file. With write problems and the logo
    // setting at its default, loadLogo() gets false and a missing picture stays silent; with a
    // logo of the user's own it gets true and the box still appears.
    provideDefaultLogo(m_session.dataDir());
    // The default logo missing from a folder that cannot be written follows from that box.
    loadLogo(problems.isEmpty() || !m_session.settings().isDefault(Setting::UserLogo));
    m_ports->start();
    // Called by hand, like showWall() below: the signals report changes, and the state the session
    // starts with is not a change.
    UpdateUnitMainUI();
    showWall();
    m_clock->start();
    // The timer's first tick comes a second after start(); this call shows the time at once.
    TimerTimer();
    m_scenes->loadLastState();
    // The other windows come after the main window has its state, and live as long as it.
    createWindows();
}

// The controls that open the other windows. The scene preset is built at once: scene recalls
// reach it before anyone opens it. The command monitor records every command from the start
// (the audit log's tickets point into it); its window, like every other, is built the first
// time one of its controls is used.
void TFormMain::createWindows()
{
    m_preset = new TModePreset(m_session, *m_scenes, *m_polling, this);
    connect(m_scenes, &SceneController::sceneSelected, m_preset, &TModePreset::selectScene);
    m_commands = std::make_unique<session::CommandMonitor>(m_session);

    // Modal to the main window without blocking it.
    const auto opensModal = [this](const WindowFactory& build, std::initializer_list<QObject*> controls) {
        // open() returns at once, where exec() would hold the click handler in a nested event loop
        // until the dialog closes.
        connectOpening(controls, build, [](QDialog& dialog) { dialog.open(); });
    };
    // The presenting lambda may capture nothing, since connectOpening() takes it as a plain
    // function pointer.
    const auto opens = [this](const WindowFactory& build, std::initializer_list<QObject*> controls) {
        connectOpening(controls, build, [](QDialog& window) { showInFront(window); });
    };
    opensModal(
        [this] {
            auto* admin = new TFormAdmin(m_session, this);
            // finished comes for an accepted and a rejected dialog alike, so the role is read
            // again however it was closed.
            connect(admin, &QDialog::finished, this, &TFormMain::showRole);
            return admin;
        },
        {m_ui.toolAdmin, m_ui.itemAdmin});
    opensModal([this] { return new TFormMatrixSet(m_session, this); }, {m_ui.buttonMatrixOut});
    opensModal([this] { return new TForm_Matrix_Rolling(m_session, *m_polling, this); }, {m_ui.itemMatrixRolling});
    opensModal([this] { return new TColorAdjustForm(m_session, this); }, {m_ui.itemColorAdjust});
    opens(
        [this] {
            // Kept in a member for closeEvent(), which hides this window if it was ever opened.
            m_titleSet = new TFormTitlSet(m_session, this);
            connect(m_titleSet, &TFormTitlSet::titleStored, this, &QWidget::setWindowTitle);
            connect(m_titleSet, &TFormTitlSet::logoTaken, this, [this](const QString& path) { m_ui.showLogo(path); });
            return m_titleSet;
        },
        {m_ui.itemTitleSet});
    opens([this] { return new TFormPicture(m_session, this); }, {m_ui.toolPicture});
    opens([this] { return new TForm_Free_Merge(m_session, this); }, {m_ui.popupFreeMerge});
    opens([this] { return new TFormScreenAddr(m_session, this); }, {m_ui.toolScreenAddr});
    // Three controls, one window: the controls of one list share the instance that
    // connectOpening() holds.
    opens([this] { return new TSoft_Configre(m_session, this); },
        {m_ui.toolSoftConfig, m_ui.itemSoftConfig, m_ui.popupSoftConfig});
    opens([this] { return new TFormIR(m_session, this); }, {m_ui.toolRemote});
    opens([this] { return new TForm_Product_Select(m_session, this); }, {m_ui.itemProductSelect});
    opens([this] { return new TFormAbout(m_session, this); }, {m_ui.itemAbout});
    opens([this] { return new VirtualWallWindow(m_session, this); }, {m_ui.itemVirtualWall});
    // Asks commandsWindow() instead of building here, because the audit window may have caused the
    // window to be built already; a plain new would make a second one.
    opens([this] { return &commandsWindow(); }, {m_ui.itemCommandMonitor});
    opens(
        [this] {
            auto* audit = new AuditWindow(m_session, this);
            audit->setCommandLines([this](quint64 ticket) { return commandsWindow().showTicket(ticket); });
            return audit;
        },
        {m_ui.itemAudit});
    opens(
        [this] {
            // The window and the scheduler can come in either order. Opened after startControl(),
            // the window gets the scheduler here; opened before, it gets it there through
            // m_schedule.
            m_schedule = new ScheduleWindow(m_session, this);
            if (m_scheduler)
                m_schedule->setScheduler(m_scheduler);
            return m_schedule;
        },
        {m_ui.itemSchedule});
    opens([this] { return new WallsWindow(m_session, this); }, {m_ui.itemWalls});
}

// Reached from the menu item and from the audit window's tickets. The QPointer turns null when the
// window is destroyed, so the next call builds a new one instead of returning a dangling
// reference.
CommandMonitorWindow& TFormMain::commandsWindow()
{
    if (m_commandsWindow.isNull())
        m_commandsWindow = new CommandMonitorWindow(m_session, *m_commands, this);
    return *m_commandsWindow;
}

// Menu items and buttons that open one window, built by the first of them used.
void TFormMain::connectOpening(
    std::initializer_list<QObject*> controls, const WindowFactory& build, void (*present)(QDialog&))
{
    // On the heap and shared, because every connection and m_openers hold their own copy of the
    // lambda. With a pointer inside each copy, the three controls of TSoft_Configre and
    // openEveryWindow() could build four windows between them.
    const auto window = std::make_shared<QPointer<QDialog>>();
    // build and present are captured by value: the arguments are gone when the first click comes.
    // A window destroyed in the meantime leaves the QPointer null and is built again.
    const auto open = [build, present, window] {
        if (window->isNull())
            *window = build();
        present(**window);
    };
    m_openers.push_back(open);
    for (QObject* control : controls) {
        // A list may mix actions and buttons, which report their use through different signals. An
        // object of another kind is passed over without a word.
        if (auto* action = qobject_cast<QAction*>(control))
            connect(action, &QAction::triggered, this, open);
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            connect(button, &QAbstractButton::clicked, this, open);
    }
}

// Runs the openers in the order createWindows() registered them. A window that exists already is
// presented again, not rebuilt.
void TFormMain::openEveryWindow()
{
    for (const std::function<void()>& open : m_openers)
        open();
}

// Child objects are deleted by the base class, after this body and after the members. That is why
// the commands window goes by hand here, while m_commands still exists; if it was never opened the
// pointer is null and delete does nothing.
TFormMain::~TFormMain()
{
    keepLastState();
    delete m_commandsWindow; // it reads the monitor, which goes with the members
}

// Nobody can answer a message any more: the reason goes to stderr.
bool TFormMain::keepLastState()
{
    // Tests whether the optional holds a value, not whether that value is true. A failed attempt
    // stores false, so a later call neither tries again nor repeats the message, but still returns
    // false.
    if (!m_lastStateKept) {
        // The sending ends before the state is saved, so that the two do not overlap.
        m_session.runner().stop();
        const QString problem = m_scenes->saveLastState();
        m_lastStateKept = problem.isEmpty();
        if (!problem.isEmpty())
            std::fprintf(stderr, "tessara: the wall could not be kept for the next start: %s\n", qPrintable(problem));
    }
    return *m_lastStateKept;
}

void TFormMain::offerVirtualWall()
{
    // Triggers the menu item instead of building the window, so that the wall opens through the
    // same opener as a click and stays a single window.
    m_ports->offerVirtualWall([this] { m_ui.itemVirtualWall->trigger(); });
}

QString TFormMain::sendingText() const
{
    return m_sending->shownText();
}

// Needs the units and the clock to exist: connect() with a null object only prints a warning and
// links nothing.
void TFormMain::buildConnections()
{
    connect(&m_session, &session::Session::submitted, m_sending, &SendProgress::watch);
    // Only the number of steps matters to the progress display: a plan of 12 commands gives
    // leftOut(12).
    connect(&m_session, &session::Session::closedWhenPlanned, m_sending,
        [this](const std::vector<link::PlanStep>& commands) { m_sending->leftOut(int(commands.size())); });
    // qOverload<>() picks the update() without arguments from its overloads, and the signal's own
    // arguments are dropped. update() only schedules a repaint, so several signals in a row can
    // share one paint.
    connect(&m_session, &session::Session::submitted, m_ui.grid, qOverload<>(&QWidget::update));
    // The user reset button depends on the bus port being open, not only on the role.
    connect(&m_session, &session::Session::portsChanged, this, &TFormMain::applyAccessRules);
    connect(&m_session, &session::Session::writeFailed, this,
        [this](const QString& reason) { reportWriteFailure(maintexts::kWriteFailed, reason); });
    connect(&m_session, &session::Session::roleChanged, this, [this] {
        applyAccessRules();
        showRole();
    });
    connect(&m_session, &session::Session::languageChanged, this, &TFormMain::UpdateUnitMainUI);
    connect(&m_session, &session::Session::wallChanged, this, &TFormMain::showWall);
    // Source names depend on the product type. UpdateUnitMainUI() refills the lists, but the cells
    // look their names up while painting and so need a repaint of their own.
    connect(&m_session, &session::Session::productTypeChanged, this, [this] {
        UpdateUnitMainUI();
        m_ui.grid->update();
    });
    connect(&m_session, &session::Session::notSentChanged, m_ui.grid, qOverload<>(&QWidget::update));
    connect(&m_session, &session::Session::sentWallChanged, m_ui.grid, qOverload<>(&QWidget::update));
    connect(&m_session, &session::Session::pollingChanged, this, &TFormMain::showPolling);
    connect(m_ui.pollingStatus, &QPushButton::clicked, m_polling, &app::Polling::stop);
    // The linkage setting adds or removes the matrix input line in the cells.
    connect(&m_session, &session::Session::matrixSettingsChanged, this, [this] { m_ui.grid->update(); });
    connect(m_ports, &PortPanel::portListRefreshed, m_matrix, &MatrixPage::fillPortChoices);
    // Slots run in the order of their connection, so the panel is fitted after fillPortChoices()
    // has run.
    connect(m_ports, &PortPanel::portListRefreshed, this, [this] { m_ui.fitRightPanel(); });
    connect(
        m_ui.grid, &WallGridView::selectionChanged, this, [this] { m_session.setSelection(m_ui.grid->selection()); });

    connect(m_ui.itemChinese, &QAction::triggered, this, &TFormMain::chinese_select_clicek);
    connect(m_ui.itemEnglish, &QAction::triggered, this, &TFormMain::english_select_click);
    connect(m_ui.toolLanguage, &QToolButton::clicked, this, &TFormMain::ToolButton5Click);
    connect(m_ui.buttonWallSize, &QPushButton::clicked, this, &TFormMain::btnMatrixSetClick);
    connect(m_ui.grid, &QWidget::customContextMenuRequested, this, &TFormMain::PopupMenuPopup);
    connect(m_ui.itemExit, &QAction::triggered, this, &QWidget::close);
    // click() does nothing on a disabled button, so a menu item cannot do what its button is
    // disabled for.
    for (const auto& [item, button] : m_ui.buttonItems())
        connect(item, &QAction::triggered, button, &QAbstractButton::click);
    connect(m_ui.itemClose, &QAction::triggered, this, &QWidget::close);
    connect(m_ui.itemSceneSave, &QAction::triggered, m_scenes, &SceneController::ItemSenseSaveClick);
    connect(m_ui.buttonScenePreset, &QPushButton::clicked, this, &TFormMain::ModeSetClick);
    connect(m_ui.toolRollingText, &QToolButton::clicked, this, &TFormMain::ToolButton11Click);
    m_ui.logo->setCursor(Qt::PointingHandCursor);
    // Key events go to the widget with the focus. Without a focus policy that admits the keyboard,
    // the key branch of eventFilter() would not be reached by tabbing to the logo.
    m_ui.logo->setFocusPolicy(Qt::TabFocus);
    m_ui.logo->installEventFilter(this);

    connect(m_clock, &QTimer::timeout, this, &TFormMain::TimerTimer);
}

void TFormMain::loadLogo(bool reportMissing)
{
    const QString path = system::logoPath(m_session.dataDir(), m_session.settings().text(Setting::UserLogo));
    // isFile() is false for a missing path and for a folder alike. In both cases the logo label
    // stays as it was.
    if (!QFileInfo(path).isFile()) {
        if (!reportMissing)
            return;
        const int language = m_session.language();
        MessageBox::information(this, commontexts::kWarning.text(language),
            maintexts::kMissingFile.text(language) + QDir::toNativeSeparators(path) + QLatin1Char('!'));
        return;
    }
    m_ui.showLogo(path);
}

// Works out each state afresh from the session, so it can be called at any time and repeatedly.
// The user reset needs both an open bus port and an administrator.
void TFormMain::applyAccessRules()
{
    const bool admin = m_session.isAdministrator();
    m_ui.buttonUserReset->setEnabled(m_session.port(link::PortRole::Bus).IsOpened() && admin);
    m_ui.buttonVgaAdjust->setEnabled(admin);
    m_ui.itemAudit->setEnabled(admin);
    m_matrix->applyAccessRules();
}

// The status bar says which polling runs, in words and to a screen reader.
void TFormMain::showPolling()
{
    const int language = m_session.language();
    const bool scenes = m_session.scenePollingRunning();
    m_ui.pollingStatus->setVisible(scenes || m_session.rollPollingRunning());
    // If both pollings run, the scene text wins. If neither does, the roll text is set, but the
    // button is hidden.
    m_ui.pollingStatus->setText((scenes ? maintexts::kScenePollingRuns : maintexts::kRollPollingRuns).text(language));
    m_ui.pollingStatus->setAccessibleName(m_ui.pollingStatus->text());
    m_ui.pollingStatus->setToolTip(maintexts::kStopPolling.text(language));
}

// m_mqtt is null until startControl() has run, and UpdateUnitMainUI() already calls this from the
// constructor, so the null case is a normal one.
void TFormMain::showMqtt()
{
    m_ui.mqttStatus->setVisible(m_mqtt != nullptr);
    if (!m_mqtt)
        return;
    const TextPair& text = m_mqtt->isConnected() ? maintexts::kMqttConnected : maintexts::kMqttNotConnected;
    m_ui.mqttStatus->setText(text.text(m_session.language()));
    m_ui.mqttStatus->setAccessibleName(m_ui.mqttStatus->text());
    m_ui.mqttStatus->setToolTip(m_mqtt->statusText());
}

void TFormMain::showRole()
{
    m_ui.status[5]->setText(
        (m_session.isAdministrator() ? maintexts::kAdministrator : maintexts::kOperator).text(m_session.language()));
}

// ---- Language ----

void TFormMain::chinese_select_clicek()
{
    // Choosing the language already in use does not reach the session.
    if (m_session.language() == English)
        setLanguage(Chinese);
}

void TFormMain::english_select_click()
{
    if (m_session.language() == Chinese)
        setLanguage(English);
}

void TFormMain::ToolButton5Click()
{
    setLanguage(m_session.language() == English ? Chinese : English);
}

void TFormMain::setLanguage(int language)
{
    // No text is changed here; the session's languageChanged signal leads to UpdateUnitMainUI().
    m_session.setLanguage(language);
}

// Writes the texts again for the present language and product type; it may run any number of
// times. fitRightPanel() comes after the captions, whose widths differ between languages, and the
// state displays at the end choose their words anew.
void TFormMain::UpdateUnitMainUI()
{
    const int language = m_session.language();
    setWindowTitle(m_session.settings().text(language == Chinese ? Setting::Title : Setting::TitleEnglish));
    applyTexts(this, maintexts::kControls, language);
    applyAccessibleNames(this, maintexts::kAccessibleNames, language);
    m_ui.showShortcutsInToolTips();
    m_sending->applyLanguage();
    (language == Chinese ? m_ui.itemChinese : m_ui.itemEnglish)->setChecked(true);
    const QSignalBlocker blockSignalType(m_ui.signalType); // rebuilding the list is no choice of the operator
    const QSignalBlocker blockInputId(m_ui.inputId);
    // clear() and the first addItem() both move the current index, so the choice is put back from
    // the session once the list is full. Without the blocker those moves would look like choices.
    m_ui.signalType->clear();
    for (int entry = 0; entry < files::kSourceListSize; ++entry) {
        const QString caption = files::sourceCaption(entry, m_session.productType());
        // One index serves the popup and the list, so an entry means the same source in both.
        m_ui.popupSourceItems[static_cast<std::size_t>(entry)]->setText(caption);
        m_ui.signalType->addItem(caption);
    }
    m_ui.signalType->setCurrentIndex(m_session.signalType());
    m_ui.inputId->setCurrentIndex(m_session.inputId());
    // Item 0 stands for one row or column, the same offset that btnMatrixSetClick() and showWall()
    // use. The loop counts the row list only and relies on the column list being as long.
    for (int n = 1; n <= m_ui.wallRows->count(); ++n) {
        m_ui.wallRows->setItemText(n - 1, maintexts::kRowsItem.text(language).arg(n));
        m_ui.wallColumns->setItemText(n - 1, maintexts::kColumnsItem.text(language).arg(n));
    }
    m_matrix->applyTexts();
    m_ui.fitRightPanel();
    nameControlParts(*this, language);
    applyAccessRules();
    showRole();
    showPolling();
    showMqtt();
}

// ---- Wall grid ----

void TFormMain::btnMatrixSetClick()
{
    // The size lists keep the operator's choice after the refusal, so it can be applied once the
    // polling has stopped.
    if (m_session.rollPollingRunning()) {
        const int language = m_session.language();
        MessageBox::information(
            this, commontexts::kWarning.text(language), commontexts::kStopRollPolling.text(language));
        return;
    }
    // Index 3 becomes 4 rows. The grid is not touched here: it follows through wallChanged and
    // showWall().
    m_session.editWall([this](files::SceneSlot& live) {
        live.scene.rows = static_cast<std::uint8_t>(m_ui.wallRows->currentIndex() + 1);
        live.scene.columns = static_cast<std::uint8_t>(m_ui.wallColumns->currentIndex() + 1);
    });
}

// The live wall's size in the size choices and the grid, the selection kept inside it.
void TFormMain::showWall()
{
    const files::WallScene& scene = m_session.wall();
    m_ui.wallRows->setCurrentIndex(scene.rows - 1);
    m_ui.wallColumns->setCurrentIndex(scene.columns - 1);
    m_ui.grid->setGridSize(scene.rows, scene.columns);
    // Read after setGridSize(), so that the session gets the selection as it stands in the new
    // size, whether or not the grid signalled a change.
    m_session.setSelection(m_ui.grid->selection());
    m_ui.grid->update();
}

void TFormMain::PopupMenuPopup(const QPoint& position)
{
    // Decided at each opening, so a merge mode changed since the last time counts.
    m_ui.popupFreeMerge->setVisible(m_session.mergeMode() != 0);
    // The signal gives the point in the grid's coordinates, while popup() expects screen
    // coordinates.
    m_ui.popup->popup(m_ui.grid->mapToGlobal(position));
}

// ---- Scenes, clock, closing ----

void TFormMain::SpeedButtonSense(int v)
{
    m_scenes->SpeedButtonSense(v);
}

// Runs after the constructor, whose m_polling and m_preset it uses. Each call would build another
// set of services, so one call is enough for the life of the window.
void TFormMain::startControl()
{
    auto* services = new service::RemoteServices(m_session, *m_polling, {}, this);
    control::ControlProtocol& protocol = services->protocol();
    protocol.setBlockedCheck(&MessageBox::isOpen); // a request is not held while a message waits
    connect(&protocol, &control::ControlProtocol::sceneRecalled, m_preset, &TModePreset::selectScene);
    // The window's own operations and settings changes go to the same log.
    m_windowAudit = std::make_unique<users::WindowAudit>(m_session, services->users().audit());
    connect(&m_session, &session::Session::windowPlanRefused, this, &TFormMain::reportRefusedPlan);
    // Writes to the same field as report(), so the later message replaces the earlier one. The
    // tooltip repeats the whole text for when the field is too narrow.
    const auto showProblem = [this](const QString& message) {
        m_ui.status[1]->setText(message);
        m_ui.status[1]->setToolTip(message);
    };
    // Connected before start(), so that a problem signalled during the start is shown too.
    connect(services, &service::RemoteServices::problem, this, showProblem);
    m_scheduler = &services->scheduler();
    if (m_schedule)
        m_schedule->setScheduler(m_scheduler);
    // Joined into one text, because showProblem() overwrites what it showed before. Problems do
    // not end the method: the MQTT service is still looked up.
    if (const QStringList problems = services->start(); !problems.isEmpty())
        showProblem(problems.join(QStringLiteral("; ")));
    m_mqtt = services->mqtt();
    if (m_mqtt)
        connect(m_mqtt, &mqtt::MqttService::connectionChanged, this, &TFormMain::showMqtt);
    showMqtt();
}

void TFormMain::reportWriteFailure(const TextPair& text, const QString& reason)
{
    // The bare reason is the key for report(), without the text in front of it, which changes with
    // the language. A reason told in English is therefore not told again in a box after a switch
    // to Chinese.
    report(text.text(m_session.language()) + reason, reason);
}

void TFormMain::reportRefusedPlan(const session::Cause& cause, const QString& reason)
{
    const int language = m_session.language();
    // arg() with two values fills both places in one pass, so a percent sign and digit inside the
    // cause is not taken for a place marker. The same reason with another cause opens no second
    // box.
    report(maintexts::kPlanRefused.text(language).arg(cause.text(language), reason), reason);
}

void TFormMain::report(const QString& message, const QString& reason)
{
    m_ui.status[1]->setText(message);
    m_ui.status[1]->setToolTip(message);
    // noquote() keeps the stream from putting quotation marks around the message and escaping
    // characters in it.
    qCWarning(lcApp).noquote() << message;
    if (m_reported.contains(reason))
        return;
    // Remembered before the box opens, so that the same reason reported while the box is up does
    // not open another.
    m_reported.insert(reason);
    MessageBox::notice(this, commontexts::kWarning.text(m_session.language()), message);
}

void TFormMain::ModeSetClick()
{
    showInFront(*m_preset);
}

void TFormMain::TimerTimer()
{
    // The port check shares the clock's tick and so runs about once a second.
    m_ports->checkPresent();
    m_ui.status[4]->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")));
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // The wall is not saved here; that is left to keepLastState(), at the latest from the
    // destructor.
    m_session.closePort(link::PortRole::Bus);
    // The program ends with this window: polling and the other windows end with it.
    m_polling->stop();
    m_preset->hide();
    if (m_titleSet)
        m_titleSet->hide();
    event->accept();
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui.logo) {
        // The type is tested before each cast, and && stops at a false test, so an event is cast
        // only to the class its type stands for.
        const bool clicked = event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const bool pressed = event->type() == QEvent::KeyPress
            && QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}.contains(static_cast<QKeyEvent*>(event)->key());
        if (clicked || pressed) {
            Image_show_logoClick();
            // True ends the event here. Everything else goes on to the base class, so the logo
            // still paints itself and takes the focus.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Only a web address goes to the desktop's "open": a file, a script or a command would run
// something on this machine.
void TFormMain::Image_show_logoClick()
{
    // Trimmed before the tests: a setting of blanks counts as empty and is left without a log
    // entry.
    const QString address = m_session.settings().text(Setting::CompanyWebsite).trimmed();
    if (address.isEmpty())
        return;
    if (!system::isWebAddress(address)) {
        qCDebug(lcApp) << "company website is not an http or https address; not opened:" << address;
        return;
    }
    QDesktopServices::openUrl(QUrl(address));
}

// The rolling-text program is outside the program: a missing one does nothing.
void TFormMain::ToolButton11Click()
{
    system::startRollingText(m_session.dataDir(), system::rollingTextToken(m_session.settings()));
}

} // namespace tessara::gui
