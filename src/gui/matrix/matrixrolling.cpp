/*
 * Edits the matrix roll groups and switches their polling on and off. The window works directly on
 * the groups that app::Polling holds, so a tick, a new input or a clear takes effect there at
 * once, while Button2Click writes them to the settings. The grid's painter reads the window's
 * group number and output table by reference, so after a change a repaint is enough. The polling
 * box is the switch: its toggled signal starts or stops polling, and followPolling brings the box
 * into line when that happened elsewhere. While polling runs, the groups cannot be edited here.
 */
#include "gui/matrix/matrixrolling.h"

#include "gui/matrix/dialogparts.h"
#include "gui/matrix/outputtexts.h"
#include "gui/matrix/rolltexts.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"

#include "core/app/polling.h"
#include "core/link/frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessara::gui {

namespace {

constexpr int kInputCount = 501; // inputs 0 ... 500
constexpr QSize kGridSize{480, 360};

// What the roll grid shows of one panel: its input in the group shown and its AV output.
class RollCellPainter : public CellPainter {
public:
    // The group number and the outputs are kept as references to the window's members: the painter
    // follows them without being told, and must not be used after they are gone.
    RollCellPainter(const session::Session& session, const app::Polling& polling, const int& group,
        const std::array<int, 100>& outputs)
        : m_session(session)
        , m_polling(polling)
        , m_group(group)
        , m_outputs(outputs)
    {
    }
    [[nodiscard]] int panel(int row, int column) const
    {
        return link::panelNumber(row, column, m_session.wall().columns);
    }
    // Empty when the group has no entry for the panel; lines and describe then show no output
    // either.
    [[nodiscard]] std::optional<int> input(int row, int column) const
    {
        return m_polling.rollGroups()[static_cast<std::size_t>(m_group)].input(panel(row, column));
    }
    // Panels count from 1 and the array from 0, so panel 7 reads element 6. There is no range
    // check: the callers here ask only after input has found the panel in the group.
    [[nodiscard]] int output(int row, int column) const
    {
        return m_outputs[static_cast<std::size_t>(panel(row, column) - 1)];
    }
    // Gives two texts in both cases, as paintCell draws entries 0 and 1 without looking at the
    // size.
    [[nodiscard]] QStringList lines(int row, int column) const override
    {
        const std::optional<int> in = input(row, column);
        if (!in)
            return {QStringLiteral("I : -"), QStringLiteral("O: -")};
        return {QStringLiteral("I : %1").arg(*in), QStringLiteral("O: %1").arg(output(row, column))};
    }
    void paintCell(QPainter& painter, const QRect& cell, int row, int column) const override
    {
        QFont font = painter.font();
        font.setPointSize(10);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::red);
        const QStringList texts = lines(row, column);
        painter.drawText(cell.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, texts[0]);
        // 15 pixels below the top as on Windows at 96 dpi, and never into the line above.
        const int second = std::max(15, 4 + QFontMetrics(font).height());
        // A font 18 pixels high gives max(15, 4 + 18) = 22; one 10 pixels high gives 14 and so
        // stays at 15.
        painter.drawText(cell.adjusted(1, second, 0, 0), Qt::AlignLeft | Qt::AlignTop, texts[1]);
    }
    [[nodiscard]] QString describe(int row, int column) const override
    {
        const int language = m_session.language();
        const std::optional<int> in = input(row, column);
        if (!in)
            return rolltexts::kCellOutsideGroups.text(language).arg(panel(row, column));
        // Each arg fills the lowest place marker left, so the order of the calls is panel, input,
        // output.
        return rolltexts::kCell.text(language).arg(panel(row, column)).arg(*in).arg(output(row, column));
    }

private:
    const session::Session& m_session;
    const app::Polling& m_polling;
    const int& m_group;
    const std::array<int, 100>& m_outputs;
};

} // namespace

namespace {
// Two texts share the list: 399 is the last input with the first one, 400 the first with the
// second.
QString inputItem(int input, int language)
{
    return (input < 400 ? rolltexts::kInputItem : rolltexts::kInputItemFrom400).text(language).arg(input);
}
} // namespace

TForm_Matrix_Roll_Input_Set::TForm_Matrix_Roll_Input_Set(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("Form_Matrix_Roll_Input_Set"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_inputs = named<QComboBox>("ComboBox1");
    // Item n stands for input n. choose relies on this when it returns the index as the input, so
    // nothing may be inserted before or between these items.
    for (int input = 0; input < kInputCount; ++input)
        m_inputs->addItem(inputItem(input, session.language()));
    dialogparts::layOutChoiceDialog(*this, m_inputs);
}

// Runs the dialog modally. After a cancel the caller gets back the input it passed in, so it can
// write the result to the group without asking how the dialog ended.
int TForm_Matrix_Roll_Input_Set::choose(int shown)
{
    if (exec() != QDialog::Accepted)
        return shown;
    // An index of -1, when nothing is chosen, becomes input 0.
    return std::max(0, m_inputs->currentIndex());
}

void TForm_Matrix_Roll_Input_Set::applyLanguage(int language)
{
    setWindowTitle(rolltexts::kInputCaption.text(language));
    applyTexts(this, rolltexts::kInputControls, language);
    m_inputs->setAccessibleName(rolltexts::kInputChoice.text(language));
    // Renamed in place, which keeps the current choice; clearing and refilling the list would lose
    // it.
    for (int input = 0; input < kInputCount; ++input)
        m_inputs->setItemText(input, inputItem(input, language));
}

void TForm_Matrix_Roll_Input_Set::FormShow()
{
    adjustSize();
}

TForm_Matrix_Rolling::TForm_Matrix_Rolling(session::Session& session, app::Polling& polling, QWidget* parent)
    : SessionDialog(session, parent)
    , m_poller(polling)
{
    setObjectName(QStringLiteral("Form_Matrix_Rolling"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    // Has to come first: the painter, the interval text and followPolling below all use controls
    // made there.
    buildControls();
    m_painter = std::make_unique<RollCellPainter>(m_session, m_poller, m_group, m_avOutputs);
    m_grid->setCellPainter(m_painter.get());
    m_interval->setText(QString::number(matrix::rollSeconds(matrix::storedRollInterval(m_session.settings()))));
    m_input = new TForm_Matrix_Roll_Input_Set(session, this);
    connect(&m_poller, &app::Polling::rollPollingChanged, this, &TForm_Matrix_Rolling::followPolling);
    // The signal tells of changes only, so polling that was already running when the window is
    // made has to be asked for.
    if (m_poller.rollRunning())
        followPolling(true);
}

// Tells a switch made in this window from one made elsewhere by the box: after a click here it
// already has the new state, and nothing is left to do.
void TForm_Matrix_Rolling::followPolling(bool running)
{
    if (running == m_polling->isChecked())
        return; // switched here
    if (!running) {
        // The toggled signal is let through, so CheckBox_RollingClick runs and makes the controls
        // editable again.
        m_polling->setChecked(false); // stopped elsewhere (the status bar): editable again
        return;
    }
    // Started elsewhere (a request, the schedule) with the stored interval.
    m_interval->setText(QString::number(m_poller.rollSeconds()));
    // With the signal let through, CheckBox_RollingClick would call startRoll for polling that
    // already runs. As it is blocked, the controls are disabled by hand below.
    const QSignalBlocker quietly(m_polling);
    m_polling->setChecked(true);
    setEditable(false);
}

TForm_Matrix_Rolling::~TForm_Matrix_Rolling()
{
    // The grid is a child widget and is deleted after the window's members, the painter among
    // them. Detaching it keeps the grid from holding a pointer to a destroyed painter.
    m_grid->setCellPainter(nullptr);
}

void TForm_Matrix_Rolling::buildControls()
{
    auto* config = named<QGroupBox>("GroupBox2");
    auto* configLayout = new QGridLayout(config);
    const std::array<std::pair<const char*, const char*>, 3> fixed
        = {{{"Label3", "ComboBox1"}, {"Label4", "ComboBox2"}, {"Label5", "ComboBox3"}}};
    const std::array<QString, 3> fixedTexts
        = {QStringLiteral("AV Matrix"), QStringLiteral("AV Matrix"), QStringLiteral("0")};
    // Each of these choices holds a single item. applyLanguage later renames item 0 of the first
    // two; the third is a plain number and stays.
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        auto* label = named<QLabel>(fixed[i].first);
        auto* choice = named<QComboBox>(fixed[i].second);
        choice->addItem(fixedTexts[i]);
        label->setBuddy(choice); // the choice is heard by its label
        configLayout->addWidget(label, static_cast<int>(i), 0);
        configLayout->addWidget(choice, static_cast<int>(i), 1);
    }
    config->setEnabled(false); // only the AV switcher is polled, as the matrix tab sets it

    auto* custom = named<QGroupBox>("GroupBox3");
    auto* customLayout = new QGridLayout(custom);
    m_interval = named<QLineEdit>("internal");
    auto* counter = named<QLineEdit>("Edit_Counter");
    counter->setText(QString::number(matrix::kRollGroupCount));
    counter->setEnabled(false);
    m_intervalOk = named<QPushButton>("Button1");
    auto* intervalLabel = named<QLabel>("Label6");
    auto* counterLabel = named<QLabel>("Label7");
    intervalLabel->setBuddy(m_interval);
    counterLabel->setBuddy(counter);
    customLayout->addWidget(intervalLabel, 0, 0);
    customLayout->addWidget(m_interval, 0, 1);
    customLayout->addWidget(counterLabel, 1, 0);
    customLayout->addWidget(counter, 1, 1);
    customLayout->addWidget(m_intervalOk, 2, 1);

    auto* control = named<QGroupBox>("GroupBox4");
    auto* controlLayout = new QVBoxLayout(control);
    m_polling = named<QCheckBox>("CheckBox_Rolling");
    controlLayout->addWidget(m_polling);

    auto* list = named<QGroupBox>("GroupBox_Rolling_List");
    auto* listLayout = new QHBoxLayout(list);
    m_grid = named<WallGridView>("DrawGrid_Matrix_Rolling");
    m_grid->setFixedSize(kGridSize);
    QPalette palette = m_grid->palette();
    palette.setColor(QPalette::Highlight, Qt::blue);
    m_grid->setPalette(palette);
    m_groups = named<QListWidget>("CheckListBox_Roll_Group");
    for (int g = 0; g < matrix::kRollGroupCount; ++g) {
        auto* item = new QListWidgetItem(QString::number(g + 1), m_groups);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // A list item shows a check box only once it has a check state. Set before itemChanged is
        // connected below, so it does not reach Check_Click.
        item->setCheckState(Qt::Unchecked);
    }
    m_groups->setFixedWidth(80);
    listLayout->addWidget(m_grid);
    listLayout->addWidget(m_groups);

    m_save = named<QPushButton>("Button2");
    auto* exit = named<QPushButton>("Button3");
    m_clear = named<QPushButton>("Button4");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_clear);
    buttons->addWidget(m_save);
    buttons->addWidget(exit);

    auto* top = new QHBoxLayout;
    top->addWidget(config);
    top->addWidget(custom);
    top->addWidget(control);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list);
    layout->addLayout(buttons);
    // Ties the window to the size its layout asks for; the operator cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QPushButton* button : {m_intervalOk, m_save, exit, m_clear})
        button->setAutoDefault(false); // Return belongs to the grid: it edits the focused cell
    connect(m_grid, &WallGridView::cellActivated, this, &TForm_Matrix_Rolling::DrawGrid_Matrix_RollingDblClick);
    connect(m_groups, &QListWidget::currentRowChanged, this, &TForm_Matrix_Rolling::Roll_Group_Click);
    connect(m_groups, &QListWidget::itemChanged, this, &TForm_Matrix_Rolling::Check_Click);
    connect(m_clear, &QPushButton::clicked, this, &TForm_Matrix_Rolling::Button4Click);
    // toggled, not clicked: followPolling and the refusals below untick the box in code and count
    // on the handler running.
    connect(m_polling, &QCheckBox::toggled, this, &TForm_Matrix_Rolling::CheckBox_RollingClick);
    connect(m_save, &QPushButton::clicked, this, &TForm_Matrix_Rolling::Button2Click);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject); // polling goes on
}

void TForm_Matrix_Rolling::applyLanguage(int language)
{
    setWindowTitle(rolltexts::kCaption.text(language));
    applyTexts(this, rolltexts::kControls, language);
    m_interval->setAccessibleName(rolltexts::kInterval.text(language));
    m_groups->setAccessibleName(rolltexts::kGroupList.text(language));
    const auto* config = findChild<QGroupBox*>(QStringLiteral("GroupBox2"));
    for (const char* fixed : {"ComboBox1", "ComboBox2"}) // the input dialog has a "ComboBox1" too
        config->findChild<QComboBox*>(QLatin1String(fixed))->setItemText(0, rolltexts::kAvMatrix.text(language));
    m_grid->setAccessibleName(commontexts::kWall.text(language));
    // Otherwise the new text would arrive as itemChanged in Check_Click, which makes the item's
    // group current, and the window would end up showing the last group.
    const QSignalBlocker quietly(m_groups); // naming the groups changes none
    for (int g = 0; g < matrix::kRollGroupCount; ++g)
        m_groups->item(g)->setData(Qt::AccessibleTextRole, rolltexts::kGroup.text(language).arg(g + 1));
}

void TForm_Matrix_Rolling::FormShow()
{
    {
        // Also holds back currentRowChanged from setCurrentRow below, which is why m_group is set
        // by hand after this block.
        const QSignalBlocker quietly(m_groups); // showing the marks changes no group
        for (int g = 0; g < matrix::kRollGroupCount; ++g) {
            QListWidgetItem* item = m_groups->item(g);
            item->setCheckState(
                m_poller.rollGroups()[static_cast<std::size_t>(g)].enabled ? Qt::Checked : Qt::Unchecked);
        }
        m_groups->setCurrentRow(0);
    }
    m_group = 0;
    const matrix::MatrixOutputTable& outputs = m_session.outputs();
    // Copies the AV outputs at each showing, panel 1 to element 0. The dereference relies on the
    // table having an AV output for every panel up to kRollPanelCount.
    for (int panel = 1; panel <= matrix::kRollPanelCount; ++panel)
        m_avOutputs[static_cast<std::size_t>(panel - 1)] = *outputs.output(matrix::Family::Av, panel);
    // Taken from the wall at each showing, as its rows and columns may differ from the last time.
    m_grid->setGridSize(m_session.wall().rows, m_session.wall().columns);
    m_grid->update();
    adjustSize();
}

void TForm_Matrix_Rolling::DrawGrid_Matrix_RollingDblClick(int row, int column)
{
    // setEditable leaves the grid enabled, so editing during polling is refused here.
    if (m_polling->isChecked())
        return;
    // A reference into the poller's groups: setInput below changes the group itself, and no copy
    // has to be put back.
    matrix::RollGroup& group = m_poller.rollGroups()[static_cast<std::size_t>(m_group)];
    const int panel = link::panelNumber(row, column, m_session.wall().columns);
    const std::optional<int> input = group.input(panel);
    if (!input) {
        const int language = m_session.language();
        MessageBox::information(
            this, outputtexts::kCaptionOfMessages.text(language), rolltexts::kNoInput.text(language).arg(panel));
        return;
    }
    group.setInput(panel, m_input->choose(*input));
    m_grid->update();
}

void TForm_Matrix_Rolling::Roll_Group_Click(int group)
{
    // The list reports row -1 when no row is current; m_group must stay a valid index for the
    // painter and the handlers.
    if (group < 0)
        return;
    m_group = group;
    m_grid->update();
}

void TForm_Matrix_Rolling::Check_Click(QListWidgetItem* item)
{
    const int group = m_groups->row(item);
    m_poller.rollGroups()[static_cast<std::size_t>(group)].enabled = item->checkState() == Qt::Checked;
    m_groups->setCurrentRow(group); // shows it
    // setCurrentRow signals only when the row changes. The direct call shows the group also when
    // the ticked row was current already.
    Roll_Group_Click(group);
}

void TForm_Matrix_Rolling::Button4Click()
{
    // Works on the group shown, ticked or not; the other groups keep their inputs.
    m_poller.rollGroups()[static_cast<std::size_t>(m_group)].clear();
    m_grid->update();
}

// Runs on every change of the box, also when it is unticked here.
void TForm_Matrix_Rolling::CheckBox_RollingClick()
{
    const int language = m_session.language();
    if (!m_polling->isChecked()) {
        m_poller.stopRoll();
        setEditable(true);
        return;
    }
    // Takes the interval as it stands in the box, saved or not. If startRoll reports the start
    // while it runs, followPolling finds the box already ticked and returns.
    switch (m_poller.startRoll(m_interval->text())) {
    case app::PollRefusal::None:
        setEditable(false);
        return;
    case app::PollRefusal::OtherPollingRuns: {
        MessageBox::information(
            this, outputtexts::kCaptionOfMessages.text(language), rolltexts::kScenePollingRunning.text(language));
        // Blocked, so the untick does not run this handler again and call stopRoll.
        const QSignalBlocker quietly(m_polling); // nothing was switched on, nothing to switch off
        m_polling->setChecked(false);
        return;
    }
    case app::PollRefusal::NothingTicked:
        MessageBox::information(
            this, outputtexts::kCaptionOfMessages.text(language), rolltexts::kNoGroupTicked.text(language));
        // Not blocked: the handler runs once more through its first branch, which calls stopRoll
        // and leaves the controls editable.
        m_polling->setChecked(false);
        return;
    }
}

// The polling box and the exit button are left out on purpose of use: polling can be stopped, and
// the window closed, while the rest is disabled.
void TForm_Matrix_Rolling::setEditable(bool editable)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_groups, m_clear, m_save, m_interval, m_intervalOk})
        control->setEnabled(editable);
}

void TForm_Matrix_Rolling::Button2Click()
{
    const files::WallScene& wall = m_session.wall();
    // The wall's panel count goes along with the groups: 3 rows of 4 columns give 12. If the
    // writing fails, the interval box keeps the typed text and no success message appears.
    if (!m_session.checkWritten(matrix::saveRollSettings(
            m_session.settings(), m_poller.rollGroups(), m_interval->text(), wall.rows * wall.columns)))
        return;
    // Puts the seconds that rollSeconds reads from the typed text back into the box, so the
    // operator sees the value as it is understood.
    m_interval->setText(QString::number(matrix::rollSeconds(m_interval->text())));
    const int language = m_session.language();
    MessageBox::information(this, outputtexts::kCaptionOfMessages.text(language), outputtexts::kSaved.text(language));
}

} // namespace tessara::gui
