#include "gui/app/unitmain.h"

#include "gui/app/maintexts.h"
#include "gui/app/messagebox.h"
#include "gui/app/wallgridview.h"

#include "core/app/datadir.h"
#include "core/app/settings.h"
#include "core/app/sources.h"
#include "core/link/planrunner.h"
#include "core/link/porttable.h"
#include "core/link/serialport.h"
#include "core/matrix/catalogue.h"
#include "core/matrix/outputsettings.h"
#include "core/matrix/switching.h"
#include "core/scenes/sceneslot.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace tessara::gui {

namespace {
constexpr int kBusBaud = 9600;
constexpr QSize kWindowSize{1025, 690};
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

    app::DataDir dataDir;
    app::Settings settings;
    scenes::SceneSlot live = scenes::defaultLiveState();
    int productType = 0;
    int signalType = 0; // the source-list entry the signal-type choice shows
    int inputId = 0;
    int currentScene = 1;
    bool rollPollingRunning = false;
    matrix::MatrixOutputTable outputs;
    link::PortTable portTable;
    link::TSerialPort busPort;
    link::TSerialPort avMatrixPort;
    link::TSerialPort vgaMatrixPort;
    link::TSerialPort hdmiMatrixPort;
    link::PlanRunner runner;
    bool portListRefreshed = false;
};

} // namespace tessara::gui

namespace tessara::gui {

// Draws one panel: its number, its source, and its matrix input while linkage is on.
class WallCellPainter : public CellPainter {
public:
    explicit WallCellPainter(const TFormMain& window)
        : m_window(window)
    {
    }
    void paintCell(QPainter& painter, const QRect& cell, int row, int column) const override;

private:
    const TFormMain& m_window;
};

using app::Setting;

TFormMain::TFormMain(const QString& dataDir, QWidget* parent)
    : QMainWindow(parent)
    , m_state(std::make_unique<State>(dataDir))
    , m_cellPainter(std::make_unique<WallCellPainter>(*this))
{
    setObjectName(QStringLiteral("FormMain"));
    m_ui.setup(this);
    m_ui.grid->setCellPainter(m_cellPainter.get());
    m_ui.status[0]->setText(kNoPortYet);
    setFont(QFont(QStringList{QStringLiteral("NSimSun"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans")}, 9));
    resize(kWindowSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    fillMatrixTypeChoices();
    buildConnections();
    disableFeaturesToCome();
    readSettings();
    loadLogo();
    Button2Click();
    if (m_ui.checkAutoOpen->isChecked())
        openBusPort();
    UpdateUnitMainUI();
    UpdateComStateUI();
    m_ui.wallRows->setCurrentIndex(m_state->live.scene.rows - 1);
    m_ui.wallColumns->setCurrentIndex(m_state->live.scene.columns - 1);
    btnMatrixSetClick();

    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("Timer"));
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TFormMain::TimerTimer);
    m_clock->start();
    TimerTimer();
}

TFormMain::~TFormMain()
{
    m_state->runner.stop();
    m_state->busPort.Close();
    m_state->avMatrixPort.Close();
    m_state->vgaMatrixPort.Close();
    m_state->hdmiMatrixPort.Close();
}

const app::WallScene& TFormMain::wallScene() const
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
    const std::array<const link::TSerialPort*, 3> ports = {&m_state->avMatrixPort, &m_state->vgaMatrixPort,
                                                           &m_state->hdmiMatrixPort};
    const std::array<link::PortRole, 3> roles = {link::PortRole::AvMatrix, link::PortRole::VgaMatrix,
                                                 link::PortRole::HdmiMatrix};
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
    connect(m_ui.matrixEnabled, &QCheckBox::toggled, this, [this] {
        applyAccessRules();
        m_ui.grid->update();
    });
    connect(&m_state->runner, &link::PlanRunner::portLost, this, [this] { UpdateComStateUI(); });
}

// Controls whose windows or features this version does not have yet: present, with their
// captions, but not pretending to work.
void TFormMain::disableFeaturesToCome()
{
    const std::initializer_list<QObject*> pending = {
        m_ui.toolAdmin, m_ui.itemAdmin, m_ui.toolPicture, m_ui.toolSoftConfig, m_ui.itemSoftConfig,
        m_ui.popupSoftConfig, m_ui.toolScreenAddr, m_ui.toolRemote, m_ui.toolRollingText, m_ui.itemProductSelect,
        m_ui.itemTitleSet, m_ui.itemMatrixRolling, m_ui.itemColorAdjust, m_ui.itemAbout, m_ui.buttonScenePreset,
        m_ui.popupFreeMerge, m_ui.itemSceneSave,
        // the wall commands
        m_ui.toolScreenOn, m_ui.toolScreenOff, m_ui.toolMerge, m_ui.toolUnmerge, m_ui.toolFreeze, m_ui.buttonExecute,
        m_ui.buttonPowerOn, m_ui.buttonPowerOff, m_ui.checkBorder, m_ui.buttonRename, m_ui.popupSources,
        m_ui.matrixRows[0].ok};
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
    app::Settings& settings = m_state->settings;
    settings.load();
    m_state->portTable.setExplicitMap(settings.portMap());

    const std::array<Setting, 3> ids = {Setting::AvMatrixId, Setting::VgaMatrixId, Setting::DviMatrixId};
    const std::array<Setting, 3> ownPorts = {Setting::AvMatrixOwnPort, Setting::VgaMatrixOwnPort, Setting::HdmiMatrixOwnPort};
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

void TFormMain::store(app::SettingKey key, int value)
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
                                maintexts::kMissingFile.text(m_language) + QDir::toNativeSeparators(path)
                                    + QLatin1Char('!'));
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
    const app::Settings& settings = m_state->settings;
    setWindowTitle(settings.text(m_language == Chinese ? Setting::Title : Setting::TitleEnglish));
    applyTexts(this, maintexts::controls(), m_language);
    const std::array<const link::TSerialPort*, 3> matrixPorts = {&m_state->avMatrixPort, &m_state->vgaMatrixPort,
                                                                 &m_state->hdmiMatrixPort};
    for (std::size_t i = 0; i < matrixPorts.size(); ++i)
        m_ui.matrixRows[i].connect->setText(
            (matrixPorts[i]->IsOpened() ? maintexts::kDisconnect : maintexts::kConnect).text(m_language));

    m_ui.signalType->clear();
    for (int entry = 0; entry < app::kSourceListSize; ++entry) {
        const QString caption = app::sourceCaption(entry, m_state->productType);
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
        MessageBox::information(this, maintexts::kWarning.text(m_language), maintexts::kStopRollPolling.text(m_language));
        return;
    }
    app::WallScene& scene = m_state->live.scene;
    scene.rows = static_cast<std::uint8_t>(m_ui.wallRows->currentIndex() + 1);
    scene.columns = static_cast<std::uint8_t>(m_ui.wallColumns->currentIndex() + 1);
    m_ui.grid->setGridSize(scene.rows, scene.columns);
}

void TFormMain::PopupMenuPopup(const QPoint& position)
{
    m_ui.popupFreeMerge->setVisible(m_state->settings.flag(Setting::MergeModeSelect));
    m_ui.popup->popup(m_ui.grid->mapToGlobal(position));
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
    event->accept();
}

void WallCellPainter::paintCell(QPainter& painter, const QRect& cell, int row, int column) const
{
    const app::WallScene& scene = m_window.wallScene();
    const app::WallCell& panel = scene.cell(row, column);
    QFont font = painter.font();
    const QRect text = cell.adjusted(2, 0, -2, 0);
    font.setPointSize(10);
    painter.setFont(font);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, QString::number(link::panelNumber(row, column, scene.columns)));
    font.setPointSize(11);
    painter.setFont(font);
    painter.drawText(text.adjusted(0, 16, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     app::SourceNameOf(panel.sourceCode, m_window.productType()));
    if (m_window.matrixLinkageOn())
        painter.drawText(text.adjusted(0, 32, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Matrix In: ") + QString::number(panel.matrixInput));
}

} // namespace tessara::gui
