/*
 * Lists the walls known to an MQTT broker and sends commands to the selected one, one at a time.
 * Showing the window creates a watcher, whose signals refresh the stored walls and error and then
 * the display; hiding it destroys the watcher. A request leaves its id in m_pendingId, which a
 * matching answer, the timeout or hiding clears, and updateButtons() offers no command while it is
 * set. The labels and table are built from stored state, so a language change can write them all
 * again.
 */
#include "gui/mqtt/wallswindow.h"

#include "gui/mqtt/wallstexts.h"
#include "gui/widgets/named.h"

#include "core/mqtt/mqttconfig.h"
#include "core/scenes/scenecommands.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessara::gui {

namespace {

using namespace wallstexts;

// Any value other than on, off and mixed, an empty one included, reads as unknown.
QString powerText(const QString& power, int language)
{
    if (power == QLatin1String("on"))
        return kPowerOn.text(language);
    if (power == QLatin1String("off"))
        return kPowerOff.text(language);
    return (power == QLatin1String("mixed") ? kPowerMixed : kPowerUnknown).text(language);
}

QString nameOf(const mqtt::WallEntry& wall)
{
    return wall.site + QLatin1Char('/') + wall.wall;
}

} // namespace

WallsWindow::WallsWindow(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("WallsWindow"));
    resize(720, 420);
    // Comes first because the connections below need the widgets it creates.
    buildControls();
    m_answerWait.setSingleShot(true);
    m_answerWait.setInterval(kAnswerWaitMs);
    // With the id cleared, an answer that comes too late no longer matches in answered() and
    // cannot replace the no-answer line.
    connect(&m_answerWait, &QTimer::timeout, this, [this] {
        m_pendingId.clear();
        m_outcome = Outcome::NoAnswer;
        showOutcome();
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &WallsWindow::updateButtons);
    // The scene number is read at the click, not when connecting: with 3 in the box the request is
    // "scene recall 3".
    connect(m_recall, &QPushButton::clicked, this,
        [this] { send(QStringLiteral("scene recall %1").arg(m_scene->value())); });
    connect(m_powerOn, &QPushButton::clicked, this, [this] { send(QStringLiteral("power on")); });
    connect(m_powerOff, &QPushButton::clicked, this, [this] { send(QStringLiteral("power off")); });
}

WallsWindow::~WallsWindow() = default;

void WallsWindow::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    m_status = named<QLabel>("wallsStatus", this);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);

    m_table = named<QTableWidget>("wallsTable", 0, int(kColumns.size()), this);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false); // Tab leaves the table for the buttons
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    auto* actions = new QHBoxLayout;
    auto* sceneLabel = named<QLabel>("wallsSceneLabel", this);
    m_scene = named<QSpinBox>("wallsScene", this);
    // Scenes are numbered from 1 here, and the number goes into the request unchanged.
    m_scene->setRange(1, scenes::kUserSceneCount);
    sceneLabel->setBuddy(m_scene);
    m_recall = named<QPushButton>("wallsRecall", this);
    m_powerOn = named<QPushButton>("wallsPowerOn", this);
    m_powerOff = named<QPushButton>("wallsPowerOff", this);
    auto* close = named<QPushButton>("wallsClose", this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // In a dialog, Return presses an auto-default button. Without this, Return in the scene box
    // could recall a scene or switch a wall's power.
    for (QPushButton* button : {m_recall, m_powerOn, m_powerOff, close})
        button->setAutoDefault(false);
    actions->addWidget(sceneLabel);
    actions->addWidget(m_scene);
    actions->addWidget(m_recall);
    actions->addSpacing(12);
    actions->addWidget(m_powerOn);
    actions->addWidget(m_powerOff);
    actions->addStretch(1);
    actions->addWidget(close);
    layout->addLayout(actions);

    m_outcomeLabel = named<QLabel>("wallsOutcome", this);
    m_outcomeLabel->setWordWrap(true);
    m_outcomeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_outcomeLabel);
    // Needs the table, scene box and buttons made above. With no wall selected and no watcher yet,
    // the command controls start disabled.
    updateButtons();
}

void WallsWindow::applyLanguage(int language)
{
    setWindowTitle(kCaption.text(language));
    applyTexts(this, kControls, language);
    applyAccessibleNames(this, kAccessibleNames, language);
    QStringList headers;
    for (const TextPair& column : kColumns)
        headers << column.text(language);
    m_table->setHorizontalHeaderLabels(headers);
    showWalls();
    showStatus();
    showOutcome();
}

// The broker of the settings as they are now; watched until the window is closed.
void WallsWindow::FormShow()
{
    // A watcher that is already there keeps its connection and its list. Changed broker settings
    // are picked up at the next show after a hide, which removes the watcher.
    if (m_watcher)
        return;
    const mqtt::BrokerAddress broker = mqtt::mqttConfigOf(m_session.settings()).broker;
    m_brokerName = broker.host + QLatin1Char(':') + QString::number(broker.port);
    m_brokerError.clear();
    m_walls.clear();
    // The name already holds a colon and the port even without a host, so it is emptied:
    // showStatus() takes an empty name to mean that no broker is set. No watcher is made in this
    // case.
    if (broker.host.isEmpty()) {
        m_brokerName.clear();
        showWalls();
        showStatus();
        return;
    }
    m_watcher = std::make_unique<mqtt::WallsWatcher>(broker);
    connect(m_watcher.get(), &mqtt::WallsWatcher::wallsChanged, this, [this] {
        m_walls = m_watcher->walls();
        showWalls();
        showStatus();
    });
    connect(m_watcher.get(), &mqtt::WallsWatcher::connected, this, [this] {
        m_brokerError.clear();
        showStatus();
        updateButtons();
    });
    connect(m_watcher.get(), &mqtt::WallsWatcher::disconnected, this, [this](const QString& reason) {
        m_brokerError = reason;
        showStatus();
        updateButtons();
    });
    connect(m_watcher.get(), &mqtt::WallsWatcher::replyReceived, this, &WallsWindow::answered);
    // Started only after the signals are connected, so that none sent during the start is missed.
    // A failed start leaves its error for the status line.
    if (!m_watcher->start())
        m_brokerError = m_watcher->error();
    showStatus();
}

void WallsWindow::hideEvent(QHideEvent* event)
{
    // Destroying the watcher also ends its signals to this window. The timer and the id go with
    // it, so no timeout fires for a request whose answer can no longer arrive.
    m_watcher.reset();
    m_answerWait.stop();
    m_pendingId.clear();
    SessionDialog::hideEvent(event);
}

// Keeps the selected wall selected when the list changes around it.
void WallsWindow::showWalls()
{
    const int language = m_session.language();
    const mqtt::WallEntry* before = selectedWall();
    const QString selected = before ? nameOf(*before) : QString();
    // The rebuild changes the selection without telling updateButtons(), which is therefore called
    // once by hand at the end, when rows and list agree again.
    const QSignalBlocker quiet(m_table);
    m_table->setRowCount(int(m_walls.size()));
    int selectedRow = -1;
    for (int row = 0; row < int(m_walls.size()); ++row) {
        const mqtt::WallEntry& wall = m_walls[std::size_t(row)];
        // A current scene of 0 or below means that there is none.
        const QString scene = wall.currentScene > 0 ? QString::number(wall.currentScene) : kNoScene.text(language);
        // The cells follow the order of kColumns.
        const std::array<QString, kColumns.size()> cells{wall.site, wall.wall,
            (wall.online ? kOnline : kOffline).text(language), scene, powerText(wall.power, language),
            (wall.allowsCommands ? kTakesCommands : kNoCommands).text(language)};
        for (std::size_t column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // The table takes ownership of the item and deletes the one it replaces.
            m_table->setItem(row, int(column), item);
        }
        if (nameOf(wall) == selected)
            selectedRow = row;
    }
    if (selectedRow >= 0)
        m_table->selectRow(selectedRow);
    else
        m_table->clearSelection();
    updateButtons();
}

void WallsWindow::showStatus()
{
    const int language = m_session.language();
    QString text;
    // The order of the cases matters: a live connection wins over a stored error, and "connecting"
    // is what remains when there is neither a connection nor an error.
    if (m_brokerName.isEmpty())
        text = kNoBroker.text(language);
    else if (m_watcher && m_watcher->isConnected())
        text = m_walls.size() == 1 ? kConnectedOne.text(language).arg(m_brokerName)
                                   : kConnected.text(language).arg(m_brokerName).arg(m_walls.size());
    else if (!m_brokerError.isEmpty())
        text = kNotConnected.text(language).arg(m_brokerName, m_brokerError);
    else
        text = kConnecting.text(language).arg(m_brokerName);
    m_status->setText(text);
}

// Where there are several values they are filled in by one arg() call, so a percent marker inside
// the wall's reason is left as it is. The request, target and reason are kept as members so that
// the line can be rebuilt in another language.
void WallsWindow::showOutcome()
{
    const int language = m_session.language();
    QString text;
    switch (m_outcome) {
    case Outcome::None:
        text = kChooseWall.text(language);
        break;
    case Outcome::Waiting:
        text = kSentWaiting.text(language).arg(m_request, m_target);
        break;
    case Outcome::NotSent:
        text = kNotSent.text(language).arg(m_request);
        break;
    case Outcome::Done:
        text = kDone.text(language).arg(m_request, m_target);
        break;
    case Outcome::Refused:
        text = kRefused.text(language).arg(m_request, m_target, m_reason);
        break;
    case Outcome::NoAnswer:
        text = kNoAnswer.text(language).arg(m_request, m_target);
        break;
    }
    m_outcomeLabel->setText(text);
    // The accessible name repeats the text, so that assistive tools get the result and not a fixed
    // title.
    m_outcomeLabel->setAccessibleName(text);
}

// Table rows and m_walls share their index. The pointer goes into m_walls, so it must not be kept
// once the list is replaced or cleared.
const mqtt::WallEntry* WallsWindow::selectedWall() const
{
    const QList<QTableWidgetItem*> items = m_table->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const int row = items.first()->row();
    // The table can briefly have more rows than the list, as when FormShow() has just cleared it;
    // such a row counts as no selection.
    return row < int(m_walls.size()) ? &m_walls[std::size_t(row)] : nullptr;
}

// Only a wall that is there and takes commands is offered them; one request at a time.
void WallsWindow::updateButtons()
{
    const mqtt::WallEntry* wall = selectedWall();
    // The watcher is tested before it is asked for its connection, as there is none while the
    // window is hidden or no broker is set.
    const bool can = wall && wall->online && wall->allowsCommands && m_watcher && m_watcher->isConnected()
        && m_pendingId.isEmpty();
    // The casts give the list's elements one common type, without which the loop would not
    // compile.
    for (QWidget* control : {static_cast<QWidget*>(m_scene), static_cast<QWidget*>(m_recall),
             static_cast<QWidget*>(m_powerOn), static_cast<QWidget*>(m_powerOff)})
        control->setEnabled(can);
}

void WallsWindow::send(const QString& request)
{
    const mqtt::WallEntry* wall = selectedWall();
    if (!wall || !m_watcher)
        return;
    // The request is stored without the --wait added below, so the outcome line shows just the
    // command. The target is stored as text and still names the wall after the list has changed.
    m_request = request;
    m_target = nameOf(*wall);
    // Answered once the commands have gone out, so that "took" means sent.
    m_pendingId = m_watcher->sendRequest(*wall, request + QStringLiteral(" --wait"));
    // An empty id means that the request did not go out. The timer then stays off and the controls
    // are not held back by a pending request.
    m_outcome = m_pendingId.isEmpty() ? Outcome::NotSent : Outcome::Waiting;
    if (!m_pendingId.isEmpty())
        m_answerWait.start();
    showOutcome();
    updateButtons();
}

// The wall answers in the control protocol's words: ok, or the error that says why not.
void WallsWindow::answered(const QString& id, const QString& answer, bool taken)
{
    // Drops answers to anything but the current request.
    if (id != m_pendingId)
        return;
    // Cleared before updateButtons() below, which would otherwise keep the controls disabled.
    m_pendingId.clear();
    m_answerWait.stop();
    // An answer that is not a JSON object gives an empty one here, so "ok" reads as false and the
    // request counts as refused.
    const QJsonObject reply = QJsonDocument::fromJson(answer.toUtf8()).object();
    if (taken && reply.value(QStringLiteral("ok")).toBool()) {
        m_outcome = Outcome::Done;
    } else {
        m_outcome = Outcome::Refused;
        // An answer of {"ok":false,"error":"busy"} gives the reason busy; one without an error
        // field is shown whole.
        m_reason = reply.contains(QStringLiteral("error")) ? reply.value(QStringLiteral("error")).toString() : answer;
    }
    showOutcome();
    updateButtons();
}

} // namespace tessara::gui
