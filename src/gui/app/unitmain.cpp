#include "gui/app/unitmain.h"

#include "core/link/logging.h"

#include "gui/app/defaultlogo.h"
#include "gui/app/maintexts.h"
#include "gui/app/wallcellpainter.h"
#include "gui/display/coloradjust.h"
#include "gui/display/formpicture.h"
#include "gui/display/freemerge.h"
#include "gui/display/screenaddr.h"
#include "gui/link/commandmonitorwindow.h"
#include "gui/link/portpanel.h"
#include "gui/matrix/matrixpage.h"
#include "gui/matrix/matrixroll.h"
#include "gui/matrix/matrixrolling.h"
#include "gui/matrix/outputmapping.h"
#include "gui/matrix/virtualwallwindow.h"
#include "gui/scenes/modepreset.h"
#include "gui/scenes/scenecontroller.h"
#include "gui/system/aboutbox.h"
#include "gui/system/adminlogin.h"
#include "gui/system/productselect.h"
#include "gui/system/remotecontrol.h"
#include "gui/system/softconfig.h"
#include "gui/system/titleset.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/sendprogress.h"
#include "gui/widgets/wallgridview.h"

#include "core/app/controlserver.h"
#include "core/app/wallcommands.h"
#include "core/files/sources.h"
#include "core/system/titlelogo.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace tessara::gui {

namespace {
using files::Setting;

// A window that does not block the main window comes to the front when opened again.
void showInFront(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
}
} // namespace

TFormMain::TFormMain(session::Session& session, QWidget* parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_cellPainter(std::make_unique<WallCellPainter>([this] {
        return WallCellFacts{&m_session.wall(), m_session.productType(), m_session.matrixSettings().linkageOn,
            m_session.language(), [this](int row, int column) { return m_session.notSent(row, column); }};
    }))
{
    setObjectName(QStringLiteral("FormMain"));
    m_ui.setup(this);
    m_ui.grid->setCellPainter(m_cellPainter.get());
    setFont(
        QFont(QStringList{QStringLiteral("NSimSun"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans")}, 9));
    MainWindowUi::placeOnScreen(*this);

    m_ports = new PortPanel(m_session,
        {m_ui.cboxPort, m_ui.buttonRefresh, m_ui.buttonOpen, m_ui.buttonClose, m_ui.checkAutoOpen, m_ui.status[0]},
        *this);
    MatrixPageUi matrixUi{{&m_ui.matrixRows[0], &m_ui.matrixRows[1], &m_ui.matrixRows[2]}, m_ui.matrixInput,
        m_ui.buttonRename, m_ui.matrixEnabled, m_ui.mixMatrix, m_ui.matrixDelay, m_ui.buttonMatrixOut,
        m_ui.matrixTypeLabel, m_ui.signalType};
    m_matrix = new MatrixPage(m_session, matrixUi, *this);
    m_scenes = new SceneController(m_session, *this);
    m_sending = new SendProgress(m_session.runner(), *statusBar(), [this] { return m_session.language(); });
    m_timedPower = new QTimer(this);
    m_timedPower->setObjectName(QStringLiteral("Timer_Power"));
    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("Timer"));
    m_clock->setInterval(1000);
    buildConnections();

    readSettings();
    const QStringList problems = m_session.dataDir().writeProblems();
    if (!problems.isEmpty())
        reportWriteFailure(maintexts::kCannotWrite, problems.join(QStringLiteral("; ")));
    provideDefaultLogo(m_session.dataDir());
    // The default logo missing from a folder that cannot be written follows from that box.
    loadLogo(problems.isEmpty() || !m_session.settings().isDefault(Setting::UserLogo));
    m_ports->start();
    UpdateUnitMainUI();
    showWall();
    m_clock->start();
    TimerTimer();
    m_scenes->loadLastState();
    // The other windows come after the main window has its state, and live as long as it.
    createWindows();
}

// Every other window, once, and the controls that open it.
void TFormMain::createWindows()
{
    m_preset = new TModePreset(m_session, *m_scenes, this);
    connect(m_scenes, &SceneController::sceneSelected, m_preset, &TModePreset::selectScene);
    m_roll = new MatrixRoll(m_session, *this); // the roll groups as the settings file holds them
    auto* admin = new TFormAdmin(m_session, this);
    connect(admin, &QDialog::finished, this, &TFormMain::showRole);
    m_titleSet = new TFormTitlSet(m_session, this);
    connect(m_titleSet, &TFormTitlSet::titleStored, this, &QWidget::setWindowTitle);
    connect(m_titleSet, &TFormTitlSet::logoTaken, this,
        [this](const QString& path) { m_ui.logo->setPixmap(QPixmap(path)); });

    // Modal to the main window without blocking it.
    const auto opensModal = [this](QDialog* dialog, std::initializer_list<QObject*> controls) {
        for (QObject* control : controls)
            connectOpening(control, dialog, [dialog] { dialog->open(); });
    };
    opensModal(admin, {m_ui.toolAdmin, m_ui.itemAdmin});
    opensModal(new TFormMatrixSet(m_session, this), {m_ui.buttonMatrixOut});
    opensModal(new TForm_Matrix_Rolling(m_session, *m_roll, this), {m_ui.itemMatrixRolling});
    opensModal(new TColorAdjustForm(m_session, this), {m_ui.itemColorAdjust});
    const auto opens = [this](QDialog* window, std::initializer_list<QObject*> controls) {
        for (QObject* control : controls)
            connectOpening(control, window, [window] { showInFront(*window); });
    };
    opens(m_titleSet, {m_ui.itemTitleSet});
    opens(new TFormPicture(m_session, this), {m_ui.toolPicture});
    opens(new TForm_Free_Merge(m_session, this), {m_ui.popupFreeMerge});
    opens(new TFormScreenAddr(m_session, this), {m_ui.toolScreenAddr});
    opens(new TSoft_Configre(m_session, this), {m_ui.toolSoftConfig, m_ui.itemSoftConfig, m_ui.popupSoftConfig});
    opens(new TFormIR(m_session, this), {m_ui.toolRemote});
    opens(new TForm_Product_Select(m_session, this), {m_ui.itemProductSelect});
    opens(new TFormAbout(m_session, this), {m_ui.itemAbout});
    opens(new VirtualWallWindow(m_session, this), {m_ui.itemVirtualWall});
    opens(new CommandMonitorWindow(m_session, this), {m_ui.itemCommandMonitor});
}

// A menu item or a button that opens a window.
void TFormMain::connectOpening(QObject* control, QObject* window, const std::function<void()>& open)
{
    if (auto* action = qobject_cast<QAction*>(control))
        connect(action, &QAction::triggered, window, open);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        connect(button, &QAbstractButton::clicked, window, open);
}

TFormMain::~TFormMain()
{
    m_session.runner().stop();
    m_scenes->saveLastState();
}

void TFormMain::offerVirtualWall()
{
    m_ports->offerVirtualWall([this] { m_ui.itemVirtualWall->trigger(); });
}

QString TFormMain::sendingText() const
{
    return m_sending->shownText();
}

void TFormMain::buildConnections()
{
    connect(&m_session, &session::Session::submitted, m_sending, &SendProgress::watch);
    connect(&m_session, &session::Session::portsChanged, this, &TFormMain::applyAccessRules);
    connect(&m_session, &session::Session::writeFailed, this,
        [this](const QString& reason) { reportWriteFailure(maintexts::kWriteFailed, reason); });
    connect(&m_session, &session::Session::roleChanged, this, [this] {
        applyAccessRules();
        showRole();
    });
    connect(&m_session, &session::Session::languageChanged, this, &TFormMain::UpdateUnitMainUI);
    connect(&m_session, &session::Session::wallChanged, this, &TFormMain::showWall);
    connect(&m_session, &session::Session::productTypeChanged, this, [this] {
        UpdateUnitMainUI();
        m_ui.grid->update();
    });
    connect(&m_session, &session::Session::powerTimerChanged, this, &TFormMain::setTimedPowerEnabled);
    connect(&m_session, &session::Session::notSentChanged, m_ui.grid, qOverload<>(&QWidget::update));
    connect(&m_session, &session::Session::matrixSettingsChanged, this, [this] { m_ui.grid->update(); });
    connect(&m_session.runner(), &link::PlanRunner::portLost, &m_session, &session::Session::announcePorts);
    connect(m_ports, &PortPanel::portListRefreshed, m_matrix, &MatrixPage::fillPortChoices);
    connect(m_ports, &PortPanel::portListRefreshed, this, [this] { m_ui.fitRightPanel(); });
    connect(m_ui.grid, &WallGridView::selectionChanged, this, [this] {
        const GridSelection s = m_ui.grid->selection();
        m_session.setSelection({s.left, s.top, s.right, s.bottom});
    });

    connect(m_ui.itemChinese, &QAction::triggered, this, &TFormMain::chinese_select_clicek);
    connect(m_ui.itemEnglish, &QAction::triggered, this, &TFormMain::english_select_click);
    connect(m_ui.toolLanguage, &QToolButton::clicked, this, &TFormMain::ToolButton5Click);
    connect(m_ui.buttonWallSize, &QPushButton::clicked, this, &TFormMain::btnMatrixSetClick);
    connect(m_ui.grid, &QWidget::customContextMenuRequested, this, &TFormMain::PopupMenuPopup);
    connect(m_ui.itemExit, &QAction::triggered, this, &QWidget::close);
    connect(m_ui.itemClose, &QAction::triggered, this, &QWidget::close);
    connect(m_ui.itemSceneSave, &QAction::triggered, m_scenes, &SceneController::ItemSenseSaveClick);
    connect(m_ui.buttonScenePreset, &QPushButton::clicked, this, &TFormMain::ModeSetClick);
    connect(m_ui.toolRollingText, &QToolButton::clicked, this, &TFormMain::ToolButton11Click);
    m_ui.logo->setCursor(Qt::PointingHandCursor);
    m_ui.logo->setFocusPolicy(Qt::TabFocus);
    m_ui.logo->installEventFilter(this);

    connect(m_ui.toolMerge, &QToolButton::clicked, this, &TFormMain::MergeClick);
    connect(m_ui.toolUnmerge, &QToolButton::clicked, this, &TFormMain::btnUnmergeClick);
    connect(m_ui.buttonExecute, &QPushButton::clicked, this, &TFormMain::btnMergedClick);
    for (QAction* item : m_ui.popupSourceItems)
        connect(item, &QAction::triggered, this, [this, item] { ItemSetSourceClick(item->data().toInt()); });
    // The buttons that send one command to the selection.
    const std::initializer_list<std::tuple<QAbstractButton*, std::uint8_t, const char*>> blockCommands = {
        {m_ui.buttonPowerOn, display::kCodePowerOn, "Power on"},
        {m_ui.buttonPowerOff, display::kCodePowerOff, "Power off"},
        {m_ui.toolFreeze, display::kCodeFreeze, "Freeze"},
        {m_ui.buttonVgaAdjust, display::kCodeVgaAdjust, "VGA adjust"},
    };
    for (const auto& [button, code, cause] : blockCommands) {
        connect(button, &QAbstractButton::clicked, this,
            [this, code = code, cause = cause] { sendBlockCommand(code, QString::fromLatin1(cause)); });
    }
    connect(m_ui.buttonUserReset, &QPushButton::clicked, this, &TFormMain::ButtonSysResetClick);
    connect(m_ui.checkBorder, &QCheckBox::clicked, this, &TFormMain::CheckBoxBorderClick);
    connect(m_ui.buttonBorderApply, &QPushButton::clicked, this, &TFormMain::ButtonBorderApplyClick);
    connect(m_ui.toolScreenOn, &QToolButton::clicked, this, [this] { wholeWallPower(true); });
    connect(m_ui.toolScreenOff, &QToolButton::clicked, this, [this] { wholeWallPower(false); });
    connect(m_timedPower, &QTimer::timeout, this, &TFormMain::Tim_Power);
    connect(m_clock, &QTimer::timeout, this, &TFormMain::TimerTimer);
    connect(m_ui.signalType, &QComboBox::currentIndexChanged, this, &TFormMain::RadioGroupMergeSourceChange);
    connect(m_ui.signalType, &QComboBox::activated, this, &TFormMain::RadioGroupMergeSourceClick);
    connect(m_ui.inputId, &QComboBox::currentIndexChanged, this, &TFormMain::ComboBox_INPUT_IDChange);
}

// Start-up reading: the settings file once, then each unit takes what it shows.
void TFormMain::readSettings()
{
    files::Settings& settings = m_session.settings();
    settings.load();
    m_session.portTable().setExplicitMap(settings.portMap());
    m_session.portTable().setRemembered(settings.rememberedPorts());
    m_session.setProductType(settings.integer(Setting::ProductType));
    m_session.setMergeMode(settings.integer(Setting::MergeModeSelect));
    m_session.setMatrixRate(settings.integer(Setting::BaudRateIndex), settings.integer(Setting::BaudRate));
    m_session.setPowerTimer(
        {false, settings.integer(Setting::TimerPowerOnHour), settings.integer(Setting::TimerPowerOnMinute),
            settings.integer(Setting::TimerPowerOffHour), settings.integer(Setting::TimerPowerOffMinute)});
    m_session.setCurrentScene(settings.integer(Setting::SceneId));
    m_session.setLanguage(settings.integer(Setting::LanguageSelect));
    m_signalType = settings.integer(Setting::SourceSelect);
    m_inputId = settings.integer(Setting::InputId);
    m_matrix->readSettings();
    m_ui.company->setText(settings.text(Setting::Company));
}

void TFormMain::loadLogo(bool reportMissing)
{
    // The setting names a picture in the logo folder; a name that would reach outside it is
    // taken as its bare file name.
    QString name = m_session.settings().text(Setting::UserLogo);
    name = QFileInfo(name.replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    const QString path = QDir(m_session.dataDir().logoFolder()).filePath(name);
    if (!QFileInfo(path).isFile()) {
        if (!reportMissing)
            return;
        const int language = m_session.language();
        MessageBox::information(this, commontexts::kWarning.text(language),
            maintexts::kMissingFile.text(language) + QDir::toNativeSeparators(path) + QLatin1Char('!'));
        return;
    }
    m_ui.logo->setPixmap(QPixmap(path));
}

void TFormMain::applyAccessRules()
{
    const bool admin = m_session.isAdministrator();
    m_ui.buttonUserReset->setEnabled(m_session.port(link::PortRole::Bus).IsOpened() && admin);
    m_ui.buttonVgaAdjust->setEnabled(admin);
    m_matrix->applyAccessRules();
}

void TFormMain::showRole()
{
    m_ui.status[5]->setText(
        (m_session.isAdministrator() ? maintexts::kAdministrator : maintexts::kOperator).text(m_session.language()));
}

// ---- Language ----

void TFormMain::chinese_select_clicek()
{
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
    m_session.setLanguage(language);
    m_session.store(Setting::LanguageSelect, language);
}

void TFormMain::UpdateUnitMainUI()
{
    const int language = m_session.language();
    setWindowTitle(m_session.settings().text(language == Chinese ? Setting::Title : Setting::TitleEnglish));
    applyTexts(this, maintexts::kControls, language);
    applyAccessibleNames(this, maintexts::kAccessibleNames, language);
    (language == Chinese ? m_ui.itemChinese : m_ui.itemEnglish)->setChecked(true);
    const QSignalBlocker blockSignalType(m_ui.signalType); // rebuilding the list is no choice of the operator
    const QSignalBlocker blockInputId(m_ui.inputId);
    m_ui.signalType->clear();
    for (int entry = 0; entry < files::kSourceListSize; ++entry) {
        const QString caption = files::sourceCaption(entry, m_session.productType());
        m_ui.popupSourceItems[static_cast<std::size_t>(entry)]->setText(caption);
        m_ui.signalType->addItem(caption);
    }
    m_ui.signalType->setCurrentIndex(m_signalType);
    m_ui.inputId->setCurrentIndex(m_inputId);
    for (int n = 1; n <= m_ui.wallRows->count(); ++n) {
        m_ui.wallRows->setItemText(n - 1, maintexts::kRowsItem.text(language).arg(n));
        m_ui.wallColumns->setItemText(n - 1, maintexts::kColumnsItem.text(language).arg(n));
    }
    m_matrix->applyTexts();
    m_ui.fitRightPanel();
    applyAccessRules();
    showRole();
}

// ---- Wall grid ----

void TFormMain::btnMatrixSetClick()
{
    if (m_session.rollPollingRunning()) {
        const int language = m_session.language();
        MessageBox::information(
            this, commontexts::kWarning.text(language), commontexts::kStopRollPolling.text(language));
        return;
    }
    files::WallScene& scene = m_session.live().scene;
    scene.rows = static_cast<std::uint8_t>(m_ui.wallRows->currentIndex() + 1);
    scene.columns = static_cast<std::uint8_t>(m_ui.wallColumns->currentIndex() + 1);
    m_session.announceWall();
}

// The live wall's size in the size choices and the grid, the selection kept inside it.
void TFormMain::showWall()
{
    const files::WallScene& scene = m_session.wall();
    m_ui.wallRows->setCurrentIndex(scene.rows - 1);
    m_ui.wallColumns->setCurrentIndex(scene.columns - 1);
    m_ui.grid->setGridSize(scene.rows, scene.columns);
    const GridSelection s = m_ui.grid->selection();
    m_session.setSelection({s.left, s.top, s.right, s.bottom});
    m_ui.grid->update();
}

void TFormMain::PopupMenuPopup(const QPoint& position)
{
    m_ui.popupFreeMerge->setVisible(m_session.mergeMode() != 0);
    m_ui.popup->popup(m_ui.grid->mapToGlobal(position));
}

// ---- Wall commands ----

void TFormMain::send(link::Plan plan, const QString& cause)
{
    m_ui.grid->update();
    m_session.submit(std::move(plan), cause);
}

app::LayoutChoice TFormMain::layoutChoice() const
{
    app::LayoutChoice choice;
    choice.sourceCode = files::sourceCodeOf(m_ui.signalType->currentIndex(), m_session.productType());
    choice.mixedMatrix = m_session.matrixSettings().mixedOn;
    if (m_ui.checkBorder->isChecked())
        choice.bezels = {display::bezelValue(m_ui.borderV->text()), display::bezelValue(m_ui.borderH->text())};
    choice.inputId = static_cast<std::uint8_t>(std::max(0, m_ui.inputId->currentIndex()));
    return choice;
}

void TFormMain::sendBlockCommand(std::uint8_t code, const QString& cause)
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendToBlock(plan, code, m_session.selectionRegion());
    send(plan.take(), cause);
}

void TFormMain::MergeClick()
{
    link::PlanBuilder plan = m_session.newPlan();
    app::mergeBlock(m_session.live().scene, m_session.selection(), layoutChoice(), plan);
    send(plan.take(), QStringLiteral("Merge"));
}

void TFormMain::btnUnmergeClick()
{
    link::PlanBuilder plan = m_session.newPlan();
    app::unmergeBlock(m_session.live().scene, m_session.selection(), layoutChoice(), plan);
    send(plan.take(), QStringLiteral("Unmerge"));
}

void TFormMain::btnMergedClick()
{
    const matrix::MatrixContext context = m_session.matrixContext();
    const matrix::MatrixSettings& settings = m_session.matrixSettings();
    app::LinkedMerge merge;
    merge.layout = layoutChoice();
    if (settings.linkageOn)
        merge.typeNumber = matrix::mergeTypeNumber(context, merge.layout.sourceCode, m_session.productType());
    merge.matrixInput = static_cast<std::uint16_t>(settings.matrixInput);
    link::PlanBuilder plan = m_session.newPlan();
    app::mergeWithLinkage(m_session.live().scene, m_session.selection(), merge, context, plan);
    send(plan.take(), QStringLiteral("Merge with matrix linkage"));
}

void TFormMain::ItemSetSourceClick(int entry)
{
    link::PlanBuilder plan = m_session.newPlan();
    const std::uint8_t source = files::sourceCodeOf(entry, m_session.productType());
    app::selectBlockSource(m_session.live().scene, m_session.selection(), source, plan);
    send(plan.take(), QStringLiteral("Source ") + files::sourceCaption(entry, m_session.productType()));
}

void TFormMain::ButtonSysResetClick()
{
    const int language = m_session.language();
    if (MessageBox::confirm(this, commontexts::kWarning.text(language), maintexts::kUserResetQuestion.text(language)))
        sendBlockCommand(display::kCodeUserReset, QStringLiteral("User reset"));
}

void TFormMain::CheckBoxBorderClick()
{
    const bool on = m_ui.checkBorder->isChecked();
    m_ui.borderH->setEnabled(on);
    m_ui.borderV->setEnabled(on);
    m_ui.buttonBorderApply->setEnabled(on);
    if (on)
        return;
    m_ui.borderH->setText(QStringLiteral("0"));
    m_ui.borderV->setText(QStringLiteral("0"));
    link::PlanBuilder plan = m_session.newPlan();
    display::sendBezels(plan, m_session.selectionRegion(), {});
    send(plan.take(), QStringLiteral("Bezels"));
}

void TFormMain::ButtonBorderApplyClick()
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendBezels(plan, m_session.selectionRegion(),
        {display::bezelValue(m_ui.borderV->text()), display::bezelValue(m_ui.borderH->text())});
    send(plan.take(), QStringLiteral("Bezels"));
}

void TFormMain::wholeWallPower(bool on)
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendWholeWallPower(plan, on, m_ui.grid->rowCount(), m_ui.grid->columnCount());
    send(plan.take(), on ? QStringLiteral("Wall power on") : QStringLiteral("Wall power off"));
}

void TFormMain::setTimedPowerEnabled(bool enabled)
{
    // Asked four times a minute so that a minute is never skipped; each fires once.
    if (enabled)
        m_timedPower->start(15000);
    else
        m_timedPower->stop();
}

void TFormMain::Tim_Power()
{
    const session::PowerTimer& timer = m_session.powerTimer();
    const display::TimedPower::Times times{timer.onHour, timer.onMinute, timer.offHour, timer.offMinute};
    if (const auto code = m_timedPowerRule.due(QDateTime::currentDateTime(), times)) {
        link::PlanBuilder plan = m_session.newPlan();
        display::TimedPower::send(plan, *code);
        send(plan.take(), QStringLiteral("Timed power"));
    }
}

void TFormMain::RadioGroupMergeSourceChange(int entry)
{
    m_signalType = entry;
    m_session.store(Setting::SourceSelect, entry);
}

void TFormMain::RadioGroupMergeSourceClick(int entry)
{
    m_session.store(Setting::MergeSource, entry);
    m_matrix->UpdateMatrixType();
}

void TFormMain::ComboBox_INPUT_IDChange(int entry)
{
    m_inputId = entry;
    m_session.store(Setting::InputId, entry);
}

// ---- Scenes, clock, closing ----

void TFormMain::SpeedButtonSense(int v)
{
    m_scenes->SpeedButtonSense(v);
}

void TFormMain::startControl()
{
    m_control = new app::ControlProtocol(m_session, this);
    m_control->setBlockedCheck(&MessageBox::isOpen); // a request is not held while a message waits
    connect(m_control, &app::ControlProtocol::sceneRecalled, m_preset, &TModePreset::selectScene);
    m_controlServer = new app::ControlServer(*m_control, this);
    if (const QStringList problems = m_controlServer->start(m_session.settings()); !problems.isEmpty()) {
        const QString message = problems.join(QStringLiteral("; "));
        m_ui.status[1]->setText(message);
        m_ui.status[1]->setToolTip(message);
        qCWarning(lcApp).noquote() << message;
    }
}

void TFormMain::reportWriteFailure(const TextPair& text, const QString& reason)
{
    const QString message = text.text(m_session.language()) + reason;
    m_ui.status[1]->setText(message);
    m_ui.status[1]->setToolTip(message);
    qCWarning(lcApp).noquote() << message;
    if (m_reportedWrites.contains(reason))
        return;
    m_reportedWrites.insert(reason);
    MessageBox::information(this, commontexts::kWarning.text(m_session.language()), message);
}

void TFormMain::ModeSetClick()
{
    showInFront(*m_preset);
}

void TFormMain::TimerTimer()
{
    m_ports->checkPresent();
    m_ui.status[4]->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")));
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    m_session.port(link::PortRole::Bus).Close();
    // The program ends with this window: polling and the other windows end with it.
    m_scenes->stopPolling();
    m_roll->stopPolling();
    m_preset->hide();
    m_titleSet->hide();
    event->accept();
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui.logo) {
        const bool clicked = event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const bool pressed = event->type() == QEvent::KeyPress
            && QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}.contains(static_cast<QKeyEvent*>(event)->key());
        if (clicked || pressed) {
            Image_show_logoClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Only a web address goes to the desktop's "open": a file, a script or a command would run
// something on this machine.
void TFormMain::Image_show_logoClick()
{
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
