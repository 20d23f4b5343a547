#include "gui/scenes/modepreset.h"

#include "core/app/polling.h"
#include "core/scenes/scenestore.h"

#include "gui/scenes/presettexts.h"
#include "gui/scenes/scenecontroller.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/named.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tessara::gui {

namespace {

constexpr int kPollColumns = 4;
constexpr int kPollRows = scenes::kUserSceneCount / kPollColumns;
constexpr int kPollColumnGap = 12;
// The scene box and the polling list are as wide as this many characters whatever the names,
// so a rename never moves the buttons; longer names are elided.
constexpr int kShownNameChars = 11;

} // namespace

TModePreset::TModePreset(session::Session& session, SceneController& scenes, app::Polling& polling, QWidget* parent)
    : SessionDialog(session, parent)
    , m_scenes(scenes)
    , m_poller(polling)
{
    setObjectName(QStringLiteral("ModePreset"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    buildControls();
    readPresets();
    connect(&m_poller, &app::Polling::scenePollingChanged, this, &TModePreset::followPolling);
    connect(&m_poller, &app::Polling::sceneRecalled, this, &TModePreset::selectScene);
    if (m_poller.scenesRunning())
        followPolling(true);
}

void TModePreset::followPolling(bool running)
{
    if (running == m_polling->isChecked())
        return; // switched here
    if (!running) {
        m_polling->setChecked(false); // stopped elsewhere (the status bar): editable again
        return;
    }
    // Started elsewhere (a request, the schedule) with the stored list and interval.
    const std::vector<int> polled = m_poller.polledScenes();
    for (int k = 0; k < scenes::kUserSceneCount; ++k) {
        const bool ticked = std::find(polled.begin(), polled.end(), k) != polled.end();
        m_pollList->item(k)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    m_interval->setText(QString::number(m_poller.sceneSeconds()));
    const QSignalBlocker quietly(m_polling);
    m_polling->setChecked(true);
    setEditable(false);
}

void TModePreset::buildControls()
{
    auto* choose = named<QGroupBox>("GroupBox_SencePreset");
    auto* chooseLayout = new QGridLayout(choose);
    m_scene = named<QComboBox>("cboxMode");
    m_scene->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_scene->setMinimumContentsLength(kShownNameChars);
    connect(m_scene, &QComboBox::currentIndexChanged, this,
        [this](int k) { m_scene->setToolTip(k >= 0 ? m_scene->itemData(k, Qt::ToolTipRole).toString() : QString()); });
    m_load = named<QPushButton>("btnLoadMode");
    m_save = named<QPushButton>("btnSaveMode");
    m_rename = named<QPushButton>("btnMdfModeName");
    chooseLayout->addWidget(named<QLabel>("Label1"), 0, 0);
    chooseLayout->addWidget(m_scene, 0, 1, 1, 2);
    chooseLayout->addWidget(m_load, 1, 0);
    chooseLayout->addWidget(m_save, 1, 1);
    chooseLayout->addWidget(m_rename, 1, 2);

    auto* polling = named<QGroupBox>("GroupBox_SenceRolling");
    auto* pollLayout = new QGridLayout(polling);
    m_pollList = named<QListWidget>("CheckListBox_Sence");
    // Four columns filled top to bottom, as a multi-column check list shows them.
    m_pollList->setFlow(QListView::TopToBottom);
    m_pollList->setWrapping(true);
    m_pollList->setResizeMode(QListView::Adjust);
    m_pollList->setUniformItemSizes(true);
    m_pollList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pollList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_interval = named<QLineEdit>("Sence_Rolling_Internal");
    m_useMatrix = named<QCheckBox>("Sence_Rolling_Matrix_Selected");
    m_polling = named<QCheckBox>("CheckBox_Sence_Rolling");
    pollLayout->addWidget(named<QLabel>("Label2"), 0, 0, 1, 2);
    pollLayout->addWidget(m_pollList, 1, 0, 1, 2);
    pollLayout->addWidget(named<QLabel>("Label3"), 2, 0);
    pollLayout->addWidget(m_interval, 2, 1);
    pollLayout->addWidget(m_useMatrix, 3, 0);
    pollLayout->addWidget(m_polling, 3, 1);

    m_savePolling = named<QPushButton>("Button_Save");
    m_exit = named<QPushButton>("Button1");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_savePolling);
    buttons->addWidget(m_exit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(choose);
    layout->addWidget(polling);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Return in the interval box must not press a button that talks to the wall.
    for (QPushButton* button : {m_load, m_save, m_rename, m_savePolling, m_exit})
        button->setAutoDefault(false);
    connect(m_load, &QPushButton::clicked, this, &TModePreset::btnLoadModeClick);
    connect(m_save, &QPushButton::clicked, this, &TModePreset::btnSaveModeClick);
    connect(m_rename, &QPushButton::clicked, this, &TModePreset::btnMdfModeNameClick);
    connect(m_savePolling, &QPushButton::clicked, this, &TModePreset::Button_SaveClick);
    connect(m_polling, &QCheckBox::toggled, this, &TModePreset::CheckBox_Sence_RollingClick);
    connect(m_exit, &QPushButton::clicked, this, &TModePreset::Button1Click);
}

// The scenes' names, the polling ticks and interval, and the current scene, as stored.
void TModePreset::readPresets()
{
    const scenes::PresetSettings preset = scenes::readPresetSettings(m_session.settings());
    m_session.setCurrentScene(preset.sceneNumber);
    m_names = preset.choiceNames;
    m_unnamed = preset.unnamed;
    for (std::size_t i = 0; i < preset.choiceNames.size(); ++i) {
        m_scene->addItem(QString());
        auto* entry = new QListWidgetItem(m_pollList);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        entry->setCheckState(preset.ticked[i] ? Qt::Checked : Qt::Unchecked);
    }
    m_scene->setCurrentIndex(preset.shownScene);
    m_interval->setText(preset.intervalText);
    m_useMatrix->setChecked(preset.useMatrix);
    m_useMatrix->setEnabled(false); // until polling has been switched off once
    fitPollList();
    for (int k = 0; k < scenes::kUserSceneCount; ++k)
        showSceneName(k);
}

// The room of an entry's text: the widest number and kShownNameChars average characters.
int TModePreset::entryTextRoom() const
{
    const QFontMetrics metrics(m_pollList->font());
    return metrics.horizontalAdvance(QStringLiteral("16 · ")) + kShownNameChars * metrics.averageCharWidth();
}

// Exactly four rows and four columns of entries on a fixed grid, whatever their names.
void TModePreset::fitPollList()
{
    const int frame = 2 * m_pollList->frameWidth();
    const int row = m_pollList->sizeHintForRow(0);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 2 * kPollColumnGap / 3;
    const int column = entryTextRoom() + indicator + kPollColumnGap;
    m_pollList->setGridSize(QSize(column, row));
    m_pollList->setFixedSize(kPollColumns * column + frame, kPollRows * row + frame + row / 2);
}

void TModePreset::showSceneName(int k)
{
    const auto at = static_cast<std::size_t>(k);
    const QString number = QString::number(k + 1) + QStringLiteral(" · ");
    const QString choice = number + m_names.at(at);
    m_scene->setItemText(k, choice);
    m_scene->setItemData(k, choice, Qt::ToolTipRole);
    if (k == m_scene->currentIndex())
        m_scene->setToolTip(choice);
    const QString poll
        = number + (m_unnamed.at(at) ? presettexts::kUnnamedPollEntry.text(m_session.language()) : m_names.at(at));
    QListWidgetItem* entry = m_pollList->item(k);
    entry->setText(QFontMetrics(m_pollList->font()).elidedText(poll, Qt::ElideRight, entryTextRoom()));
    entry->setToolTip(poll);
}

void TModePreset::applyLanguage(int language)
{
    setWindowTitle(presettexts::kCaption.text(language));
    applyTexts(this, presettexts::kControls, language);
    for (int k = 0; k < scenes::kUserSceneCount; ++k)
        showSceneName(k);
    applyAccessibleNames(this, presettexts::kAccessibleNames, language);
}

void TModePreset::selectScene(int v)
{
    m_scene->setCurrentIndex(v);
}

scenes::SceneTicks TModePreset::ticks() const
{
    scenes::SceneTicks ticks{};
    for (std::size_t i = 0; i < ticks.size(); ++i)
        ticks[i] = m_pollList->item(static_cast<int>(i))->checkState() == Qt::Checked;
    return ticks;
}

// A slot never saved holds the empty scene's defaults: loading it replaces the wall and the
// switcher set-up, so the operator is asked first.
void TModePreset::btnLoadModeClick()
{
    const int v = m_scene->currentIndex();
    if (scenes::isNeverSaved(m_session.dataDir(), v + 1)) {
        const int language = m_session.language();
        if (!MessageBox::confirm(this, presettexts::kEmptySceneCaption.text(language),
                presettexts::kEmptyScene.text(language).arg(v + 1)))
            return;
    }
    m_scenes.loadScene(v);
}

void TModePreset::btnSaveModeClick()
{
    m_scenes.saveScene(m_scene->currentIndex());
}

void TModePreset::btnMdfModeNameClick()
{
    const int language = m_session.language();
    const QString name = MessageBox::askText(
        this, commontexts::kRenameCaption.text(language), commontexts::kRenamePrompt.text(language));
    if (name.isEmpty())
        return;
    m_scenes.setLiveSceneName(name);
    const int k = m_scene->currentIndex();
    m_names.at(static_cast<std::size_t>(k)) = name;
    m_unnamed.at(static_cast<std::size_t>(k)) = false;
    showSceneName(k);
    m_pollList->item(k)->setCheckState(Qt::Unchecked);
    if (m_session.checkWritten(scenes::saveSceneName(m_session.settings(), k + 1, name)))
        m_session.announceSceneRenamed(k + 1);
}

void TModePreset::Button_SaveClick()
{
    m_session.checkWritten(
        scenes::savePollSettings(m_session.settings(), ticks(), m_interval->text(), m_useMatrix->isChecked()));
}

// Runs on every change of the box, also when it is unticked here.
void TModePreset::CheckBox_Sence_RollingClick()
{
    const int language = m_session.language();
    if (!m_polling->isChecked()) {
        // Switching off always stops polling, whatever else runs.
        setEditable(true);
        m_poller.stopScenes();
        return;
    }
    switch (m_poller.startScenes(ticks(), m_interval->text())) {
    case app::PollRefusal::None:
        setEditable(false);
        return;
    case app::PollRefusal::OtherPollingRuns: {
        MessageBox::information(
            this, commontexts::kWarning.text(language), presettexts::kMatrixRollRunning.text(language));
        const QSignalBlocker quietly(m_polling); // nothing was switched on, nothing to switch off
        m_polling->setChecked(false);
        return;
    }
    case app::PollRefusal::NothingTicked:
        MessageBox::information(this, commontexts::kWarning.text(language), presettexts::kNoSceneTicked.text(language));
        m_polling->setChecked(false);
        return;
    }
}

void TModePreset::setEditable(bool editable)
{
    for (QWidget* control :
        std::initializer_list<QWidget*>{m_pollList, m_interval, m_useMatrix, m_scene, m_rename, m_load, m_save})
        control->setEnabled(editable);
}

bool TModePreset::mayClose()
{
    if (!m_polling->isChecked())
        return true;
    const int language = m_session.language();
    MessageBox::information(this, commontexts::kWarning.text(language), presettexts::kPollingRunning.text(language));
    return false;
}

void TModePreset::Button1Click()
{
    if (mayClose())
        QDialog::reject(); // hides the window; it lives as long as the main window
}

void TModePreset::reject()
{
    Button1Click();
}

void TModePreset::closeEvent(QCloseEvent* event)
{
    // The operator's close (the title bar, the window manager's keys) is refused while polling
    // is on. A close from the program itself is not: it comes when the program ends (the main
    // window closing, SIGTERM), and a window that refused it would keep the program running.
    if (event->spontaneous() && !mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace tessara::gui
