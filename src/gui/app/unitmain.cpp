#include "gui/app/unitmain.h"

#include "gui/app/defaultlogo.h"
#include "gui/app/maintexts.h"
#include "gui/app/wallcellpainter.h"
#include "gui/scenes/modepreset.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/sendprogress.h"
#include "gui/widgets/wallgridview.h"

#include "core/app/wallcommands.h"
#include "core/files/datadir.h"
#include "core/files/settings.h"
#include "core/files/sources.h"
#include "core/link/planrunner.h"
#include "core/link/porttable.h"
#include "core/link/serialport.h"
#include "core/matrix/catalogue.h"
#include "core/matrix/outputsettings.h"
#include "core/matrix/switching.h"
#include "core/scenes/scenecommands.h"
#include "core/scenes/scenepolling.h"
#include "core/scenes/sceneslot.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace tessara::gui {

namespace {
constexpr int kBusBaud = 9600;
const QString kNoPortYet = QStringLiteral("no com opened");
const QString kPortClosed = QStringLiteral("Com Closed");
const QString kPortOpenedSuffix = QStringLiteral("  Opened");
} // namespace

// What lives for the whole run behind the window.
struct TFormMain::State {
    explicit State(const QString& dir)
        : dataDir(dir)
        , settings(dataDir.settingsFile())
        , busPort(portTable)
        , avMatrixPort(portTable)
        , vgaMatrixPort(portTable)
        , hdmiMatrixPort(portTable)
    {
        runner.setPort(link::PortRole::Bus, &busPort);
        runner.setPort(link::PortRole::AvMatrix, &avMatrixPort);
        runner.setPort(link::PortRole::VgaMatrix, &vgaMatrixPort);
        runner.setPort(link::PortRole::HdmiMatrix, &hdmiMatrixPort);
    }

    files::DataDir dataDir;
    files::Settings settings;
    scenes::SceneSlot live = scenes::defaultLiveState();
    int productType = 0;
    int signalType = 0; // the source-list entry the signal-type choice shows
    int inputId = 0;
    int currentScene = 1;
    bool rollPollingRunning = false;
    display::TimedPower timedPower;
    matrix::MatrixOutputTable outputs;
    link::PortTable portTable;
    link::TSerialPort busPort;
    link::TSerialPort avMatrixPort;
    link::TSerialPort vgaMatrixPort;
    link::TSerialPort hdmiMatrixPort;
    link::PlanRunner runner;
    bool portListRefreshed = false;
    std::optional<scenes::ScenePoll> scenePoll;
    bool pollRecallRunning = false;           // a polling tick's recall is still on its way
    std::chrono::milliseconds pollInterval{}; // the interval the tick restores
};

} // namespace tessara::gui

namespace tessara::gui {

using files::Setting;

TFormMain::TFormMain(const QString& dataDir, QWidget* parent)
    : QMainWindow(parent)
    , m_state(std::make_unique<State>(dataDir))
    , m_cellPainter(std::make_unique<WallCellPainter>([this] {
        return WallCellFacts{&wallScene(), productType(), matrixLinkageOn()};
    }))
{
    setObjectName(QStringLiteral("FormMain"));
    m_ui.setup(this);
    m_ui.grid->setCellPainter(m_cellPainter.get());
    m_ui.status[0]->setText(kNoPortYet);
    setFont(
        QFont(QStringList{QStringLiteral("NSimSun"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans")}, 9));
    MainWindowUi::placeOnScreen(*this);

    m_sending = new SendProgress(m_state->runner, *statusBar(), [this] { return m_language; });
    m_timedPower = new QTimer(this);
    m_timedPower->setObjectName(QStringLiteral("Timer_Power"));
    fillMatrixTypeChoices();
    buildConnections();
    disableFeaturesToCome();
    readSettings();
    provideDefaultLogo(m_state->dataDir);
    loadLogo();
    Button2Click();
    if (m_ui.checkAutoOpen->isChecked())
        openBusPort();
    UpdateUnitMainUI();
    UpdateComStateUI();
    showWallSize();

    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("Timer"));
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TFormMain::TimerTimer);
    m_clock->start();
    TimerTimer();

    m_sceneTimer = new QTimer(this);
    m_sceneTimer->setObjectName(QStringLiteral("TimerSense"));
    m_sceneTimer->setInterval(10000);
    connect(m_sceneTimer, &QTimer::timeout, this, &TFormMain::TimerSenseTimer);
    connect(&m_state->runner, &link::PlanRunner::finished, this, &TFormMain::scenePlanFinished);
    LoadDefaultSense(scenes::kLastStateSlot);
    // The other windows come after the main window has its state, and live as long as it.
    m_preset = new TModePreset(*this);
}

TFormMain::~TFormMain()
{
    m_state->runner.stop();
    // The wall as it is now becomes the last state, shown again at the next start.
    m_state->currentScene = scenes::kLastStateSlot;
    scenes::SaveLastState(m_state->dataDir, m_state->settings, m_state->live, matrixControls());
    m_state->busPort.Close();
    m_state->avMatrixPort.Close();
    m_state->vgaMatrixPort.Close();
    m_state->hdmiMatrixPort.Close();
}

const files::WallScene& TFormMain::wallScene() const
{
    return m_state->live.scene;
}

int TFormMain::productType() const
{
    return m_state->productType;
}

bool TFormMain::matrixLinkageOn() const
{
    return m_ui.matrixEnabled->isChecked();
}

QString TFormMain::sendingText() const
{
    return m_sending->shownText();
}

void TFormMain::fillMatrixTypeChoices()
{
    for (const matrix::Family family : matrix::kFamilies) {
        QComboBox* choice = m_ui.matrixRows[static_cast<std::size_t>(matrix::indexOf(family))].type;
        for (const matrix::Model& model : matrix::modelList(family))
            choice->addItem(QString::fromUtf8(model.name.data(), static_cast<qsizetype>(model.name.size())));
    }
}

// The type choice's position; -1 when the operator has typed a text that names no item.
int TFormMain::typePosition(const QComboBox& choice)
{
    if (choice.currentIndex() >= 0 && choice.itemText(choice.currentIndex()) == choice.currentText())
        return choice.currentIndex();
    return choice.findText(choice.currentText());
}

matrix::MatrixContext TFormMain::matrixContext() const
{
    matrix::MatrixContext context;
    const std::array<const link::TSerialPort*, 3> ports
        = {&m_state->avMatrixPort, &m_state->vgaMatrixPort, &m_state->hdmiMatrixPort};
    const std::array<link::PortRole, 3> roles
        = {link::PortRole::AvMatrix, link::PortRole::VgaMatrix, link::PortRole::HdmiMatrix};
    for (std::size_t i = 0; i < m_ui.matrixRows.size(); ++i) {
        const MatrixRowUi& row = m_ui.matrixRows[i];
        context.rows[i] = {typePosition(*row.type), row.address->text(), row.ownPort->isChecked()};
        context.openPorts = context.openPorts.with(roles[i], ports[i]->IsOpened());
    }
    context.openPorts = context.openPorts.with(link::PortRole::Bus, m_state->busPort.IsOpened());
    context.outputs = m_state->outputs;
    context.delayIndex = m_ui.matrixDelay->currentIndex();
    return context;
}

void TFormMain::UpdateMatrixType()
{
    const auto label = matrix::matrixTypeLabel(matrixContext(), m_ui.signalType->currentIndex(), m_state->productType);
    if (label)
        m_ui.matrixTypeLabel->setText(QString::fromUtf8(label->data(), static_cast<qsizetype>(label->size())));
}

// ---- Matrix linkage settings ----

namespace {
constexpr std::array<Setting, 3> kOwnPortKeys
    = {Setting::AvMatrixOwnPort, Setting::VgaMatrixOwnPort, Setting::HdmiMatrixOwnPort};
constexpr std::array<Setting, 3> kMatrixPortKeys
    = {Setting::AvMatrixPort, Setting::VgaMatrixPort, Setting::HdmiMatrixPort};
} // namespace

link::TSerialPort& TFormMain::matrixPort(std::size_t row) const
{
    const std::array<link::TSerialPort*, 3> ports
        = {&m_state->avMatrixPort, &m_state->vgaMatrixPort, &m_state->hdmiMatrixPort};
    return *ports[row];
}

void TFormMain::showConnectCaption(std::size_t row)
{
    m_ui.matrixRows[row].connect->setText(
        (matrixPort(row).IsOpened() ? maintexts::kDisconnect : maintexts::kConnect).text(m_language));
}

void TFormMain::ownPortClick(std::size_t row)
{
    const bool own = m_ui.matrixRows[row].ownPort->isChecked();
    store(kOwnPortKeys[row], own ? 1 : 0);
    applyAccessRules();
    if (!own) {
        matrixPort(row).Close();
        showConnectCaption(row);
    }
}

void TFormMain::connectToggle(std::size_t row)
{
    const int baud = m_state->settings.integer(Setting::BaudRate);
    const MatrixRowUi& ui = m_ui.matrixRows[row];
    link::TSerialPort& port = matrixPort(row);
    if (!ui.ownPort->isChecked())
        return;
    if (port.IsOpened()) {
        port.Close();
        showConnectCaption(row);
        return;
    }
    if (m_state->portTable.count() == 0) {
        showConnectCaption(row);
        return;
    }
    const int comNumber = m_state->portTable.comNumberAt(ui.port->currentIndex());
    port.Close();
    port.Open(comNumber, baud);
    showConnectCaption(row);
    if (!port.IsOpened())
        MessageBox::information(this, maintexts::kWarning.text(m_language), maintexts::kPortOpenError.text(m_language));
    store(kMatrixPortKeys[row], comNumber);
}

void TFormMain::Matrix_EnabledClick()
{
    applyAccessRules();
    for (std::size_t row = 0; row < m_ui.matrixRows.size(); ++row) {
        if (m_ui.matrixRows[row].ownPort->isChecked())
            connectToggle(row);
    }
    store(Setting::MatrixEnabled, m_ui.matrixEnabled->isChecked() ? 1 : 0);
    m_ui.grid->update();
}

void TFormMain::CheckBox_MulMatrixClick()
{
    store(Setting::MixedMatrixEnabled, m_ui.mixMatrix->isChecked() ? 1 : 0);
}

void TFormMain::comb_matrix_dalyChange()
{
    store(Setting::MatrixDelayTime, m_ui.matrixDelay->currentIndex());
}

void TFormMain::Button11Click()
{
    const int position = m_ui.matrixInput->currentIndex();
    const QString name = MessageBox::askText(
        this, maintexts::kRenameCaption.text(m_language), maintexts::kRenamePrompt.text(m_language));
    if (!name.isEmpty())
        m_ui.matrixInput->setItemText(position, name);
    // Written also after a cancel: the key then holds the item's text as it stands.
    m_state->settings.edit().set({Setting::MatrixInputName, position}, m_ui.matrixInput->currentText()).commit();
}

void TFormMain::Button5Click()
{
    link::PlanBuilder plan = newPlan();
    matrix::AvAddressCommand(matrixContext()).appendTo(plan);
    send(plan.take());
}

void TFormMain::buildConnections()
{
    for (const MatrixRowUi& row : m_ui.matrixRows)
        connect(row.type, &QComboBox::currentTextChanged, this, &TFormMain::UpdateMatrixType);
    connect(m_ui.buttonRefresh, &QPushButton::clicked, this, &TFormMain::Button2Click);
    connect(m_ui.buttonOpen, &QPushButton::clicked, this, &TFormMain::Button8Click);
    connect(m_ui.buttonClose, &QPushButton::clicked, this, &TFormMain::btnComCloseClick);
    connect(m_ui.checkAutoOpen, &QCheckBox::clicked, this, &TFormMain::CheckBox_ComOpenClick);
    connect(m_ui.itemChinese, &QAction::triggered, this, &TFormMain::chinese_select_clicek);
    connect(m_ui.itemEnglish, &QAction::triggered, this, &TFormMain::english_select_click);
    connect(m_ui.toolLanguage, &QToolButton::clicked, this, &TFormMain::ToolButton5Click);
    connect(m_ui.buttonWallSize, &QPushButton::clicked, this, &TFormMain::btnMatrixSetClick);
    connect(m_ui.grid, &QWidget::customContextMenuRequested, this, &TFormMain::PopupMenuPopup);
    connect(m_ui.itemExit, &QAction::triggered, this, &TFormMain::ItemExitClick);
    connect(m_ui.itemClose, &QAction::triggered, this, &TFormMain::ItemExitClick);
    connect(m_ui.itemSceneSave, &QAction::triggered, this, &TFormMain::ItemSenseSaveClick);
    connect(m_ui.buttonScenePreset, &QPushButton::clicked, this, &TFormMain::ModeSetClick);
    // Also a scene load's change of these boxes acts as a click.
    connect(m_ui.matrixEnabled, &QCheckBox::toggled, this, &TFormMain::Matrix_EnabledClick);
    connect(m_ui.mixMatrix, &QCheckBox::toggled, this, &TFormMain::CheckBox_MulMatrixClick);
    connect(m_ui.matrixDelay, &QComboBox::currentIndexChanged, this, &TFormMain::comb_matrix_dalyChange);
    connect(m_ui.buttonRename, &QPushButton::clicked, this, &TFormMain::Button11Click);
    connect(m_ui.matrixRows[0].ok, &QPushButton::clicked, this, &TFormMain::Button5Click);
    for (std::size_t i = 0; i < m_ui.matrixRows.size(); ++i) {
        connect(m_ui.matrixRows[i].ownPort, &QCheckBox::clicked, this, [this, i] { ownPortClick(i); });
        connect(m_ui.matrixRows[i].connect, &QPushButton::clicked, this, [this, i] { connectToggle(i); });
    }

    connect(m_ui.toolMerge, &QToolButton::clicked, this, &TFormMain::MergeClick);
    connect(m_ui.toolUnmerge, &QToolButton::clicked, this, &TFormMain::btnUnmergeClick);
    connect(m_ui.buttonExecute, &QPushButton::clicked, this, &TFormMain::btnMergedClick);
    for (QAction* item : m_ui.popupSourceItems)
        connect(item, &QAction::triggered, this, [this, item] { ItemSetSourceClick(item->data().toInt()); });
    connect(m_ui.buttonPowerOn, &QPushButton::clicked, this, [this] { sendToSelection(display::kCodePowerOn); });
    connect(m_ui.buttonPowerOff, &QPushButton::clicked, this, [this] { sendToSelection(display::kCodePowerOff); });
    connect(m_ui.toolFreeze, &QToolButton::clicked, this, [this] { sendToSelection(display::kCodeFreeze); });
    connect(m_ui.buttonVgaAdjust, &QPushButton::clicked, this, [this] { sendToSelection(display::kCodeVgaAdjust); });
    connect(m_ui.buttonUserReset, &QPushButton::clicked, this, &TFormMain::ButtonSysResetClick);
    connect(m_ui.checkBorder, &QCheckBox::clicked, this, &TFormMain::CheckBoxBorderClick);
    connect(m_ui.buttonBorderApply, &QPushButton::clicked, this, &TFormMain::ButtonBorderApplyClick);
    connect(m_ui.toolScreenOn, &QToolButton::clicked, this, [this] { wholeWallPower(true); });
    connect(m_ui.toolScreenOff, &QToolButton::clicked, this, [this] { wholeWallPower(false); });
    connect(m_timedPower, &QTimer::timeout, this, &TFormMain::Tim_Power);
    connect(m_ui.signalType, &QComboBox::currentIndexChanged, this, &TFormMain::RadioGroupMergeSourceChange);
    connect(m_ui.signalType, &QComboBox::activated, this, &TFormMain::RadioGroupMergeSourceClick);
    connect(m_ui.inputId, &QComboBox::currentIndexChanged, this, &TFormMain::ComboBox_INPUT_IDChange);
    connect(&m_state->runner, &link::PlanRunner::portLost, this, [this] { UpdateComStateUI(); });
}

// Controls whose windows or features this version does not have yet: present, with their
// captions, but not pretending to work.
void TFormMain::disableFeaturesToCome()
{
    const std::initializer_list<QObject*> pending
        = {m_ui.toolAdmin, m_ui.itemAdmin, m_ui.toolPicture, m_ui.toolSoftConfig, m_ui.itemSoftConfig,
            m_ui.popupSoftConfig, m_ui.toolScreenAddr, m_ui.toolRemote, m_ui.toolRollingText, m_ui.itemProductSelect,
            m_ui.itemTitleSet, m_ui.itemMatrixRolling, m_ui.itemColorAdjust, m_ui.itemAbout, m_ui.popupFreeMerge};
    for (QObject* object : pending) {
        if (auto* widget = qobject_cast<QWidget*>(object))
            widget->setEnabled(false);
        else if (auto* action = qobject_cast<QAction*>(object))
            action->setEnabled(false);
    }
}

// Start-up reading, in the order of the settings index. Values that live in a control go
// into it; the rest stay in the settings, which answer from memory.
void TFormMain::readSettings()
{
    // Reading sets the controls; it is not the operator's click and opens no port.
    const QSignalBlocker blockLinkage(m_ui.matrixEnabled);
    const QSignalBlocker blockMixed(m_ui.mixMatrix);
    const QSignalBlocker blockDelay(m_ui.matrixDelay);
    files::Settings& settings = m_state->settings;
    settings.load();
    m_state->portTable.setExplicitMap(settings.portMap());

    const std::array<Setting, 3> ids = {Setting::AvMatrixId, Setting::VgaMatrixId, Setting::DviMatrixId};
    const std::array<Setting, 3> ownPorts
        = {Setting::AvMatrixOwnPort, Setting::VgaMatrixOwnPort, Setting::HdmiMatrixOwnPort};
    const std::array<Setting, 3> types = {Setting::AvMatrixTypeNo, Setting::VgaMatrixTypeNo, Setting::DviMatrixTypeNo};
    for (std::size_t i = 0; i < m_ui.matrixRows.size(); ++i) {
        m_ui.matrixRows[i].address->setText(QString::number(settings.integer(ids[i])));
        m_ui.matrixRows[i].type->setCurrentIndex(settings.integer(types[i]) - 1);
        m_ui.matrixRows[i].ownPort->setChecked(settings.flag(ownPorts[i]));
        m_ui.matrixRows[i].port->setEnabled(false);
        m_ui.matrixRows[i].connect->setEnabled(false);
    }
    m_state->signalType = settings.integer(Setting::SourceSelect);
    m_state->inputId = settings.integer(Setting::InputId);
    m_ui.matrixEnabled->setChecked(settings.flag(Setting::MatrixEnabled));
    m_ui.mixMatrix->setChecked(settings.flag(Setting::MixedMatrixEnabled));
    m_state->productType = settings.integer(Setting::ProductType);
    m_ui.checkAutoOpen->setChecked(settings.flag(Setting::AutoOpenBusPort));
    m_state->outputs = matrix::loadOutputTable(settings);
    for (int n = 0; n < m_ui.matrixInput->count(); ++n) {
        const QString name = settings.text({Setting::MatrixInputName, n});
        if (name != QLatin1String("*#"))
            m_ui.matrixInput->setItemText(n, name);
    }
    m_ui.matrixInput->setCurrentIndex(settings.integer(Setting::MatrixInputNo) - 1);
    m_state->currentScene = settings.integer(Setting::SceneId);
    m_language = settings.integer(Setting::LanguageSelect) == Chinese ? Chinese : English;
    m_ui.matrixDelay->setCurrentIndex(settings.integer(Setting::MatrixDelayTime));
    m_ui.company->setText(settings.text(Setting::Company));
}

void TFormMain::store(files::SettingKey key, int value)
{
    // A settings file that cannot be written leaves the change in force for this run only.
    m_state->settings.edit().set(key, value).commit();
}

void TFormMain::loadLogo()
{
    // The setting names a picture in the logo folder; a name that would reach outside it is
    // taken as its bare file name.
    QString name = m_state->settings.text(Setting::UserLogo);
    name = QFileInfo(name.replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    const QString path = QDir(m_state->dataDir.logoFolder()).filePath(name);
    if (!QFileInfo(path).isFile()) {
        MessageBox::information(this, maintexts::kWarning.text(m_language),
            maintexts::kMissingFile.text(m_language) + QDir::toNativeSeparators(path) + QLatin1Char('!'));
        return;
    }
    m_ui.logo->setPixmap(QPixmap(path));
}

// ---- Port selection ----

void TFormMain::Button2Click()
{
    auto& table = m_state->portTable;
    table.refresh();
    const std::array<std::pair<QComboBox*, Setting>, 4> choices = {{
        {m_ui.cboxPort, Setting::Port},
        {m_ui.matrixRows[0].port, Setting::AvMatrixPort},
        {m_ui.matrixRows[1].port, Setting::VgaMatrixPort},
        {m_ui.matrixRows[2].port, Setting::HdmiMatrixPort},
    }};
    for (const auto& [choice, remembered] : choices) {
        choice->clear();
        for (const auto& entry : table.entries()) {
            choice->addItem(QString::fromStdString(link::comName(entry.comNumber)));
            choice->setItemData(choice->count() - 1, QString::fromStdString(entry.device), Qt::ToolTipRole);
        }
        choice->setCurrentIndex(table.count() > 0 ? table.itemOf(m_state->settings.integer(remembered)) : -1);
    }
    m_state->portListRefreshed = true;
}

void TFormMain::Button8Click()
{
    openBusPort();
}

void TFormMain::openBusPort()
{
    auto& port = m_state->busPort;
    if (port.IsOpened())
        return;
    if (m_state->portTable.count() == 0) {
        UpdateComStateUI();
        return;
    }
    const int comNumber = m_state->portTable.comNumberAt(m_ui.cboxPort->currentIndex());
    port.Close();
    port.Open(comNumber, kBusBaud);
    if (!port.IsOpened())
        MessageBox::information(this, maintexts::kWarning.text(m_language), maintexts::kPortOpenError.text(m_language));
    UpdateComStateUI();
    store(Setting::Port, comNumber);
}

void TFormMain::btnComCloseClick()
{
    m_state->busPort.Close();
    UpdateComStateUI();
}

void TFormMain::CheckBox_ComOpenClick()
{
    store(Setting::AutoOpenBusPort, m_ui.checkAutoOpen->isChecked() ? 1 : 0);
}

void TFormMain::UpdateComStateUI()
{
    const bool open = m_state->busPort.IsOpened();
    if (m_state->portListRefreshed)
        m_ui.status[0]->setText(open ? m_ui.cboxPort->currentText() + kPortOpenedSuffix : kPortClosed);
    m_ui.buttonOpen->setEnabled(!open);
    m_ui.buttonClose->setEnabled(open);
    applyAccessRules();
}

void TFormMain::applyAccessRules()
{
    const bool admin = m_administrator;
    m_ui.buttonUserReset->setEnabled(m_state->busPort.IsOpened() && admin);
    m_ui.matrixInput->setEnabled(m_ui.matrixEnabled->isChecked());
    m_ui.buttonMatrixOut->setEnabled(admin);
    m_ui.matrixDelay->setEnabled(admin);
    m_ui.buttonVgaAdjust->setEnabled(admin);
    for (MatrixRowUi& row : m_ui.matrixRows) {
        row.type->setEnabled(admin);
        row.address->setEnabled(admin);
        row.ownPort->setEnabled(admin);
        const bool own = admin && row.ownPort->isChecked();
        row.port->setEnabled(own);
        row.connect->setEnabled(own);
    }
}

void TFormMain::setAdministrator(bool administrator)
{
    m_administrator = administrator;
    applyAccessRules();
    showRole();
}

void TFormMain::showRole()
{
    m_ui.status[5]->setText((m_administrator ? maintexts::kAdministrator : maintexts::kOperator).text(m_language));
}

// ---- Language ----

void TFormMain::chinese_select_clicek()
{
    if (m_language == English)
        setLanguage(Chinese);
}

void TFormMain::english_select_click()
{
    if (m_language == Chinese)
        setLanguage(English);
}

void TFormMain::ToolButton5Click()
{
    setLanguage(m_language == English ? Chinese : English);
}

void TFormMain::setLanguage(int language)
{
    m_language = language;
    UpdateUnitMainUI();
    store(Setting::LanguageSelect, language);
}

void TFormMain::UpdateUnitMainUI()
{
    const files::Settings& settings = m_state->settings;
    setWindowTitle(settings.text(m_language == Chinese ? Setting::Title : Setting::TitleEnglish));
    applyTexts(this, maintexts::controls(), m_language);
    (m_language == Chinese ? m_ui.itemChinese : m_ui.itemEnglish)->setChecked(true);
    for (std::size_t row = 0; row < m_ui.matrixRows.size(); ++row)
        showConnectCaption(row);

    const QSignalBlocker blockSignalType(m_ui.signalType); // rebuilding the list is no choice of the operator
    const QSignalBlocker blockInputId(m_ui.inputId);
    m_ui.signalType->clear();
    for (int entry = 0; entry < files::kSourceListSize; ++entry) {
        const QString caption = files::sourceCaption(entry, m_state->productType);
        m_ui.popupSourceItems[static_cast<std::size_t>(entry)]->setText(caption);
        m_ui.signalType->addItem(caption);
    }
    m_ui.signalType->setCurrentIndex(m_state->signalType);
    m_ui.inputId->setCurrentIndex(m_state->inputId);
    UpdateMatrixType();
    showRole();
}

// ---- Wall grid ----

void TFormMain::btnMatrixSetClick()
{
    if (m_state->rollPollingRunning) {
        MessageBox::information(
            this, maintexts::kWarning.text(m_language), maintexts::kStopRollPolling.text(m_language));
        return;
    }
    files::WallScene& scene = m_state->live.scene;
    scene.rows = static_cast<std::uint8_t>(m_ui.wallRows->currentIndex() + 1);
    scene.columns = static_cast<std::uint8_t>(m_ui.wallColumns->currentIndex() + 1);
    m_ui.grid->setGridSize(scene.rows, scene.columns);
}

void TFormMain::PopupMenuPopup(const QPoint& position)
{
    m_ui.popupFreeMerge->setVisible(m_state->settings.flag(Setting::MergeModeSelect));
    m_ui.popup->popup(m_ui.grid->mapToGlobal(position));
}

// ---- Wall commands ----

link::PlanBuilder TFormMain::newPlan() const
{
    return link::PlanBuilder(matrixContext().openPorts, m_ui.matrixDelay->currentIndex());
}

void TFormMain::send(link::Plan plan)
{
    m_ui.grid->update();
    if (!plan.empty())
        m_sending->send(std::move(plan));
}

files::CellBlock TFormMain::selectedBlock() const
{
    const GridSelection selection = m_ui.grid->selection();
    return {selection.left, selection.top, selection.right, selection.bottom};
}

app::LayoutChoice TFormMain::layoutChoice() const
{
    app::LayoutChoice choice;
    choice.sourceCode = files::SourceCodeOf(m_ui.signalType->currentIndex(), m_state->productType);
    choice.mixedMatrix = m_ui.mixMatrix->isChecked();
    if (m_ui.checkBorder->isChecked())
        choice.bezels = {display::bezelValue(m_ui.borderV->text()), display::bezelValue(m_ui.borderH->text())};
    choice.inputId = static_cast<std::uint8_t>(std::max(0, m_ui.inputId->currentIndex()));
    return choice;
}

void TFormMain::sendToSelection(std::uint8_t code)
{
    link::PlanBuilder plan = newPlan();
    display::sendToBlock(plan, code, files::regionOf(selectedBlock(), m_state->live.scene));
    send(plan.take());
}

void TFormMain::MergeClick()
{
    link::PlanBuilder plan = newPlan();
    app::MergeWall(m_state->live.scene, selectedBlock(), layoutChoice(), plan);
    send(plan.take());
}

void TFormMain::btnUnmergeClick()
{
    link::PlanBuilder plan = newPlan();
    app::UnmergeWall(m_state->live.scene, selectedBlock(), layoutChoice(), plan);
    send(plan.take());
}

void TFormMain::btnMergedClick()
{
    const matrix::MatrixContext context = matrixContext();
    app::LinkedMerge merge;
    merge.layout = layoutChoice();
    if (m_ui.matrixEnabled->isChecked())
        merge.typeNumber = matrix::mergeTypeNumber(context, merge.layout.sourceCode, m_state->productType);
    merge.matrixInput = static_cast<std::uint16_t>(m_ui.matrixInput->currentIndex() + 1);
    link::PlanBuilder plan = newPlan();
    app::MergeWithLinkage(m_state->live.scene, selectedBlock(), merge, context, plan);
    send(plan.take());
}

void TFormMain::ItemSetSourceClick(int entry)
{
    link::PlanBuilder plan = newPlan();
    app::SetBlockSource(m_state->live.scene, selectedBlock(), files::SourceCodeOf(entry, m_state->productType), plan);
    send(plan.take());
}

void TFormMain::ButtonSysResetClick()
{
    if (MessageBox::confirm(this, maintexts::kWarning.text(m_language), maintexts::kUserResetQuestion.text(m_language)))
        sendToSelection(display::kCodeUserReset);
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
    link::PlanBuilder plan = newPlan();
    display::sendBezels(plan, files::regionOf(selectedBlock(), m_state->live.scene), {});
    send(plan.take());
}

void TFormMain::ButtonBorderApplyClick()
{
    link::PlanBuilder plan = newPlan();
    display::sendBezels(plan, files::regionOf(selectedBlock(), m_state->live.scene),
        {display::bezelValue(m_ui.borderV->text()), display::bezelValue(m_ui.borderH->text())});
    send(plan.take());
}

void TFormMain::wholeWallPower(bool on)
{
    link::PlanBuilder plan = newPlan();
    display::sendWholeWallPower(plan, on, m_ui.grid->rowCount(), m_ui.grid->columnCount());
    send(plan.take());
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
    const files::Settings& settings = m_state->settings;
    const display::TimedPower::Times times{settings.integer(Setting::TimerPowerOnHour),
        settings.integer(Setting::TimerPowerOnMinute), settings.integer(Setting::TimerPowerOffHour),
        settings.integer(Setting::TimerPowerOffMinute)};
    if (const auto code = m_state->timedPower.due(QDateTime::currentDateTime(), times)) {
        link::PlanBuilder plan = newPlan();
        display::TimedPower::send(plan, *code);
        send(plan.take());
    }
}

void TFormMain::RadioGroupMergeSourceChange(int entry)
{
    m_state->signalType = entry;
    store(Setting::SourceSelect, entry);
}

void TFormMain::RadioGroupMergeSourceClick(int entry)
{
    store(Setting::MergeSource, entry);
    UpdateMatrixType();
}

void TFormMain::ComboBox_INPUT_IDChange(int entry)
{
    m_state->inputId = entry;
    store(Setting::InputId, entry);
}

// ---- Scenes ----

const scenes::SceneSlot& TFormMain::liveState() const
{
    return m_state->live;
}

files::Settings& TFormMain::settings()
{
    return m_state->settings;
}

int TFormMain::currentScene() const
{
    return m_state->currentScene;
}

void TFormMain::setCurrentScene(int n)
{
    m_state->currentScene = n;
}

bool TFormMain::matrixRollPollingRunning() const
{
    return m_state->rollPollingRunning;
}

scenes::MatrixControls TFormMain::matrixControls() const
{
    scenes::MatrixControls controls;
    controls.matrixInput = m_ui.matrixInput->currentIndex() + 1;
    controls.linkageOn = m_ui.matrixEnabled->isChecked();
    controls.mixedOn = m_ui.mixMatrix->isChecked();
    controls.delayIndex = m_ui.matrixDelay->currentIndex();
    for (std::size_t family = 0; family < m_ui.matrixRows.size(); ++family) {
        controls.typeNumbers[family] = typePosition(*m_ui.matrixRows[family].type) + 1;
        controls.idTexts[family] = m_ui.matrixRows[family].address->text();
    }
    return controls;
}

// In the order a loaded scene sets them; the two check boxes act as the operator's clicks.
void TFormMain::showMatrixControls(const scenes::MatrixControls& controls, scenes::DelayIndex delay)
{
    m_ui.matrixInput->setCurrentIndex(controls.matrixInput - 1);
    for (std::size_t family = 0; family < m_ui.matrixRows.size(); ++family) {
        m_ui.matrixRows[family].type->setCurrentIndex(controls.typeNumbers[family] - 1);
        m_ui.matrixRows[family].address->setText(controls.idTexts[family]);
    }
    m_ui.matrixEnabled->setChecked(controls.linkageOn);
    m_ui.mixMatrix->setChecked(controls.mixedOn);
    if (delay == scenes::DelayIndex::Carry)
        m_ui.matrixDelay->setCurrentIndex(link::clampDelayIndex(controls.delayIndex));
}

void TFormMain::showWallSize()
{
    m_ui.wallRows->setCurrentIndex(m_state->live.scene.rows - 1);
    m_ui.wallColumns->setCurrentIndex(m_state->live.scene.columns - 1);
    btnMatrixSetClick();
}

// At start-up: the wall as it was at the last exit, shown without a word to the wall.
void TFormMain::LoadDefaultSense(int n)
{
    m_state->currentScene = n;
    const std::optional<scenes::SceneSlot> slot = scenes::ReadSceneSlot(m_state->dataDir, n);
    if (!slot || files::isEmpty(slot->scene))
        return;
    m_state->live = *slot;
    showWallSize();
}

void TFormMain::SpeedButtonSense(int v)
{
    recallScene(v, scenes::DelayIndex::Keep);
}

void TFormMain::loadScene(int v)
{
    recallScene(v, scenes::DelayIndex::Carry);
    store(Setting::MatrixDelayTime, m_ui.matrixDelay->currentIndex());
}

void TFormMain::recallScene(int v, scenes::DelayIndex delay)
{
    m_preset->selectScene(v);
    m_state->currentScene = v + 1;
    scenes::MatrixControls controls = matrixControls();
    const scenes::SceneRecall found
        = scenes::recallSlot(scenes::ReadSceneSlot(m_state->dataDir, v + 1), delay, m_state->live, controls);
    if (found != scenes::SceneRecall::Unreadable)
        showMatrixControls(controls, delay);
    link::PlanBuilder plan = newPlan(); // paced by the delay index the scene brought
    if (found == scenes::SceneRecall::Scene && m_ui.matrixEnabled->isChecked())
        matrix::RemergeWall(m_state->live.scene, matrixContext(), m_state->productType, plan);
    if (found != scenes::SceneRecall::Unreadable)
        showWallSize();
    scenes::sendSceneRecall(plan, v, files::regionOf(selectedBlock(), m_state->live.scene));
    send(plan.take());
}

void TFormMain::saveScene(int v)
{
    link::PlanBuilder plan = newPlan();
    scenes::sendSceneStore(plan, v, files::regionOf(selectedBlock(), m_state->live.scene));
    send(plan.take());
    saveAs(v + 1, scenes::DelayIndex::Carry);
}

void TFormMain::saveAs(int n, scenes::DelayIndex delay)
{
    const scenes::MatrixControls controls = matrixControls();
    if (const std::optional<QString> bad = scenes::firstBadId(controls)) {
        MessageBox::information(
            this, maintexts::kWarning.text(m_language), maintexts::kNotAnInteger.text(m_language).arg(*bad));
        return;
    }
    m_state->currentScene = n;
    // A store that cannot be written leaves the settings as they were; nothing is shown.
    scenes::SaveScene(m_state->dataDir, m_state->settings, n, m_state->live, controls, delay);
}

void TFormMain::ItemSenseSaveClick()
{
    saveAs(m_state->currentScene, scenes::DelayIndex::Keep);
}

void TFormMain::setLiveSceneName(const QString& name)
{
    files::setSceneName(m_state->live.scene, name);
}

void TFormMain::ModeSetClick()
{
    m_preset->show();
    m_preset->raise();
    m_preset->activateWindow();
}

void TFormMain::startScenePolling(scenes::ScenePoll poll, std::chrono::milliseconds interval)
{
    m_state->scenePoll = std::move(poll);
    m_state->pollRecallRunning = false;
    m_sceneTimer->start(interval);
}

void TFormMain::stopScenePolling()
{
    m_sceneTimer->stop();
    m_state->scenePoll.reset();
    m_state->pollRecallRunning = false;
}

// The count-down waits while the recall is on the wire and starts anew when it has left, so
// recalls are one interval plus the time of a recall apart and never overlap.
void TFormMain::TimerSenseTimer()
{
    if (!m_state->scenePoll || m_state->pollRecallRunning)
        return;
    m_state->pollInterval = m_sceneTimer->intervalAsDuration();
    m_sceneTimer->setInterval(scenes::kIntervalWhileRecalling);
    m_state->pollRecallRunning = true;
    SpeedButtonSense(m_state->scenePoll->next());
}

void TFormMain::scenePlanFinished()
{
    // The runner works in order: once it is idle, the tick's recall has left the wire.
    if (!m_state->pollRecallRunning || m_state->runner.isBusy())
        return;
    m_state->pollRecallRunning = false;
    m_sceneTimer->setInterval(m_state->pollInterval); // restarts the count-down from now
}

void TFormMain::TimerTimer()
{
    // A pulled adapter shows as a closed port within a second, not only at the next command.
    if (m_state->busPort.IsOpened() && !m_state->busPort.CheckPresent())
        UpdateComStateUI();
    m_ui.status[4]->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")));
}

void TFormMain::ItemExitClick()
{
    close();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    m_state->busPort.Close();
    // The program ends with this window: polling and the other windows end with it.
    m_sceneTimer->stop();
    m_preset->hide();
    event->accept();
}

} // namespace tessara::gui
