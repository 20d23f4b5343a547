/*
 * Turns clicks on the main window's wall controls into command plans. A sending handler takes a
 * new plan from the session, has a function of app or display fill it, and passes it to send with
 * the cause to be listed. Merging, unmerging and choosing a source also change the live scene
 * inside editWall, in the same call that fills the plan, so scene and commands come from the same
 * inputs. The signal type and input ID handlers send nothing; layoutChoice reads those controls
 * afresh whenever a layout command needs them.
 */
#include "gui/app/wallcommandpanel.h"

#include "gui/app/maintexts.h"
#include "gui/matrix/matrixpage.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"

#include "core/app/wallcommands.h"
#include "core/files/sources.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <tuple>

namespace tessara::gui {

// Connects the controls but does not start the timer, which waits for powerTimerChanged. Passing
// this as the context of the lambdas ends those connections with the panel.
WallCommandPanel::WallCommandPanel(session::Session& session, MainWindowUi& ui, MatrixPage& matrix, QWidget& window)
    : QObject(&window)
    , m_session(session)
    , m_ui(ui)
    , m_matrix(matrix)
    , m_window(window)
    , m_timedPower(new QTimer(this))
{
    m_timedPower->setObjectName(QStringLiteral("Timer_Power"));
    connect(m_timedPower, &QTimer::timeout, this, &WallCommandPanel::Tim_Power);
    connect(&m_session, &session::Session::powerTimerChanged, this, &WallCommandPanel::setTimedPowerEnabled);
    connect(m_ui.toolMerge, &QToolButton::clicked, this, &WallCommandPanel::MergeClick);
    connect(m_ui.toolUnmerge, &QToolButton::clicked, this, &WallCommandPanel::btnUnmergeClick);
    connect(m_ui.buttonExecute, &QPushButton::clicked, this, &WallCommandPanel::btnMergedClick);
    for (QAction* item : m_ui.popupSourceItems)
        connect(item, &QAction::triggered, this, [this, item] { ItemSetSourceClick(item->data().toInt()); });
    // The buttons that send one command to the selection.
    const std::initializer_list<std::tuple<QAbstractButton*, std::uint8_t, TextPair>> blockCommands = {
        {m_ui.buttonPowerOn, display::kCodePowerOn, maintexts::kCausePowerOn},
        {m_ui.buttonPowerOff, display::kCodePowerOff, maintexts::kCausePowerOff},
        {m_ui.toolFreeze, display::kCodeFreeze, maintexts::kCauseFreeze},
        {m_ui.buttonVgaAdjust, display::kCodeVgaAdjust, maintexts::kCauseVgaAdjust},
    };
    // The list is local to the constructor, so each lambda takes its own copy of code and cause; a
    // reference would dangle by the time of the click.
    for (const auto& [button, code, cause] : blockCommands) {
        connect(button, &QAbstractButton::clicked, this,
            [this, code = code, cause = cause] { sendBlockCommand(code, cause.both()); });
    }
    connect(m_ui.buttonUserReset, &QPushButton::clicked, this, &WallCommandPanel::ButtonSysResetClick);
    // clicked comes from the user alone, not from setChecked, so ticking the box from code does
    // not send bezels.
    connect(m_ui.checkBorder, &QCheckBox::clicked, this, &WallCommandPanel::CheckBoxBorderClick);
    connect(m_ui.buttonBorderApply, &QPushButton::clicked, this, &WallCommandPanel::ButtonBorderApplyClick);
    connect(m_ui.toolScreenOn, &QToolButton::clicked, this, [this] { wholeWallPower(true); });
    connect(m_ui.toolScreenOff, &QToolButton::clicked, this, [this] { wholeWallPower(false); });
    // currentIndexChanged also fires when code changes the index, activated only when the user
    // picks an entry. The session thus follows every change of index, while the stored setting is
    // written for the user's own choices.
    connect(m_ui.signalType, &QComboBox::currentIndexChanged, this, &WallCommandPanel::RadioGroupMergeSourceChange);
    connect(m_ui.signalType, &QComboBox::activated, this, &WallCommandPanel::RadioGroupMergeSourceClick);
    connect(m_ui.inputId, &QComboBox::currentIndexChanged, this, &WallCommandPanel::ComboBox_INPUT_IDChange);
}

// Common exit of the handlers here. update() only queues a repaint, so the cells are drawn once
// control is back in the event loop, not at this line.
void WallCommandPanel::send(link::Plan plan, const session::Cause& cause)
{
    m_ui.grid->update();
    m_session.submit(std::move(plan), cause);
}

// Takes a snapshot of the source controls for a layout command. Bezels keep the defaults of
// LayoutChoice while the box is unticked; the vertical value comes first, as in
// ButtonBorderApplyClick.
app::LayoutChoice WallCommandPanel::layoutChoice() const
{
    app::LayoutChoice choice;
    choice.sourceCode = files::sourceCodeOf(m_ui.signalType->currentIndex(), m_session.productType());
    choice.mixedMatrix = m_session.matrixSettings().mixedOn;
    if (m_ui.checkBorder->isChecked())
        choice.bezels = {display::bezelValue(m_ui.borderV->text()), display::bezelValue(m_ui.borderH->text())};
    // currentIndex() is -1 while nothing is chosen; without the max the cast would turn that into
    // 255.
    choice.inputId = static_cast<std::uint8_t>(std::max(0, m_ui.inputId->currentIndex()));
    return choice;
}

// Sends one code to the session's current selection and leaves the scene alone.
void WallCommandPanel::sendBlockCommand(std::uint8_t code, const session::Cause& cause)
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendToBlock(plan, code, m_session.selectionRegion());
    send(plan.take(), cause);
}

void WallCommandPanel::MergeClick()
{
    // The lambda fills this plan by reference, so editWall must have run it before take() empties
    // the plan below.
    link::PlanBuilder plan = m_session.newPlan();
    m_session.editWall(
        [&](files::SceneSlot& live) { app::mergeBlock(live.scene, m_session.selection(), layoutChoice(), plan); });
    send(plan.take(), maintexts::kCauseMerge.both());
}

void WallCommandPanel::btnUnmergeClick()
{
    link::PlanBuilder plan = m_session.newPlan();
    m_session.editWall(
        [&](files::SceneSlot& live) { app::unmergeBlock(live.scene, m_session.selection(), layoutChoice(), plan); });
    send(plan.take(), maintexts::kCauseUnmerge.both());
}

// Merges and routes the matrix in one plan. The type number is set only while linkage is on and
// otherwise keeps its default, whereas the matrix input is passed either way.
void WallCommandPanel::btnMergedClick()
{
    const matrix::MatrixContext context = m_session.matrixContext();
    const matrix::MatrixSettings& settings = m_session.matrixSettings();
    app::LinkedMerge merge;
    merge.layout = layoutChoice();
    if (settings.linkageOn)
        merge.typeNumber = matrix::mergeTypeNumber(context, merge.layout.sourceCode, m_session.productType());
    merge.matrixInput = static_cast<std::uint16_t>(settings.matrixInput);
    link::PlanBuilder plan = m_session.newPlan();
    m_session.editWall([&](files::SceneSlot& live) {
        app::mergeWithLinkage(live.scene, m_session.selection(), merge, context, plan);
    });
    send(plan.take(), maintexts::kCauseLinkedMerge.both());
}

// The menu entry is a position in the product's source list, not a code; both the code sent and
// the caption in the cause are looked up from it with the product type.
void WallCommandPanel::ItemSetSourceClick(int entry)
{
    link::PlanBuilder plan = m_session.newPlan();
    const std::uint8_t source = files::sourceCodeOf(entry, m_session.productType());
    m_session.editWall(
        [&](files::SceneSlot& live) { app::selectBlockSource(live.scene, m_session.selection(), source, plan); });
    send(plan.take(), maintexts::kCauseSource.both().arg(files::sourceCaption(entry, m_session.productType())));
}

// Answering no leaves everything as it was; yes resets the selected panels, not the whole wall.
void WallCommandPanel::ButtonSysResetClick()
{
    const int language = m_session.language();
    if (MessageBox::confirm(
            &m_window, commontexts::kWarning.text(language), maintexts::kUserResetQuestion.text(language)))
        sendBlockCommand(display::kCodeUserReset, maintexts::kCauseUserReset.both());
}

// Ticking only opens the fields and sends nothing until Apply. Unticking shows 0 in both fields
// and at once sends default bezels to the selection.
void WallCommandPanel::CheckBoxBorderClick()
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
    send(plan.take(), maintexts::kCauseBezels.both());
}

void WallCommandPanel::ButtonBorderApplyClick()
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendBezels(plan, m_session.selectionRegion(),
        {display::bezelValue(m_ui.borderV->text()), display::bezelValue(m_ui.borderH->text())});
    send(plan.take(), maintexts::kCauseBezels.both());
}

// Goes by the grid's rows and columns, so the selection plays no part.
void WallCommandPanel::wholeWallPower(bool on)
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendWholeWallPower(plan, on, m_ui.grid->rowCount(), m_ui.grid->columnCount());
    send(plan.take(), (on ? maintexts::kCauseWallPowerOn : maintexts::kCauseWallPowerOff).both());
}

void WallCommandPanel::setTimedPowerEnabled(bool enabled)
{
    // Asked four times a minute so that a minute is never skipped; each fires once.
    if (enabled)
        m_timedPower->start(15000);
    else
        m_timedPower->stop();
}

// The times are read at each tick, so an edit counts from the next one. The rule is a member
// because it has to last between ticks: a due minute is asked about about four times, yet must
// send once.
void WallCommandPanel::Tim_Power()
{
    const session::PowerTimer& timer = m_session.powerTimer();
    const display::TimedPower::Times times{timer.onHour, timer.onMinute, timer.offHour, timer.offMinute};
    if (const auto code = m_timedPowerRule.due(QDateTime::currentDateTime(), times)) {
        link::PlanBuilder plan = m_session.newPlan();
        display::TimedPower::send(plan, *code);
        send(plan.take(), maintexts::kCauseTimedPower.both());
    }
}

void WallCommandPanel::RadioGroupMergeSourceChange(int entry)
{
    m_session.setSignalType(entry);
}

// Runs after RadioGroupMergeSourceChange, as Qt changes the index before it emits activated; the
// session already has the new type when the matrix page updates. Picking the same entry again also
// comes here.
void WallCommandPanel::RadioGroupMergeSourceClick(int entry)
{
    m_session.store(files::Setting::MergeSource, entry);
    m_matrix.UpdateMatrixType();
}

// Tells the session of the choice; layoutChoice does not use this value but reads the combo box
// itself.
void WallCommandPanel::ComboBox_INPUT_IDChange(int entry)
{
    m_session.setInputId(entry);
}

} // namespace tessara::gui
