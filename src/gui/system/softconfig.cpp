/*
 * Builds the function settings dialog and turns its controls into session commands. The
 * constructor creates the controls, applyLanguage captions them, and FormShow loads the rate and
 * PC timer from the session. Function buttons and the box clock fill a new plan that is submitted
 * with a cause; radio choices, the rate and the PC timer go through helpers that take the session
 * itself. Combo box indexes serve directly as hours, minutes and modes. Controls are found again
 * by object name, so the names here must match the text and command tables.
 */
#include "gui/system/softconfig.h"

#include "gui/system/softconfigtexts.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/named.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessara::gui {

namespace {

// Counts from 0 so that an item's index is also its number, which the click handlers and FormShow
// rely on. With twoDigits, 7 is shown as "07".
QComboBox* numberBox(const char* name, int count, bool twoDigits)
{
    auto* box = named<QComboBox>(name);
    for (int n = 0; n < count; ++n)
        box->addItem(twoDigits ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : QString::number(n));
    return box;
}

// A button says what it does together with the group it stands in ("Screen Saver On").
QString buttonName(const QAbstractButton& button)
{
    // The nearest enclosing group box wins. Its accessible name is preferred to its title because
    // showSentChoices may add the last-sent mark to the title; a button outside any group box
    // keeps its plain text.
    for (QWidget* parent = button.parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* group = qobject_cast<QGroupBox*>(parent)) {
            const QString prefix = group->accessibleName().isEmpty() ? group->title() : group->accessibleName();
            return (prefix.trimmed() + QLatin1Char(' ') + button.text()).trimmed();
        }
    }
    return button.text();
}

} // namespace

TSoft_Configre::TSoft_Configre(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("Soft_Configre"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    buildControls();
}

void TSoft_Configre::buildControls()
{
    auto* functions = new QGridLayout;
    int slot = 0;
    // Fills rows of three: slot 4 lands in row 1, column 1. Rows 2 and 3 are taken by the groups
    // below, so there is room for six radio groups here; a seventh would share the cell of
    // strengthenGroup.
    for (const softconfigtexts::RadioItems& group : softconfigtexts::kRadioItems) {
        functions->addWidget(radioGroup(group.group.data(), static_cast<int>(group.items.size())), slot / 3, slot % 3);
        ++slot;
    }
    functions->addWidget(buttonGroup("strengthenGroup", {"Button6", "Button7"}), 2, 0);
    functions->addWidget(buttonGroup("extendGroup", {"Button8", "Button9"}), 2, 1);
    auto* version = named<QPushButton>("Button2");
    connect(version, &QPushButton::clicked, this, [this] { sendFunction(*system::functionCommand("Button2"), 0); });
    functions->addWidget(version, 2, 2, Qt::AlignCenter);
    functions->addWidget(
        buttonGroup("layoutGroup", {"Button11", "Button12", "Button13", "Button14", "Button15"}), 3, 0, 1, 3);

    auto* timers = new QHBoxLayout;
    timers->addWidget(buildClockTimer());
    timers->addWidget(buildPcTimer());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(functions);
    layout->addLayout(timers);
    layout->addWidget(buildRate());
    auto* close = new QDialogButtonBox;
    auto* closeButton = named<QPushButton>("ButtonClose");
    close->addButton(closeButton, QDialogButtonBox::RejectRole);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(close);
    // The window follows its layout's size hint, so it resizes itself when captions change length
    // and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Return must never press a button that talks to the wall by chance.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
}

// Items are named after the group and their position, such as "name_0" and "name_1", which is how
// applyLanguage finds them. The button group is a child of the box because showSentChoices gets
// from one to the other through parent(). The name must exist in the command table, since the
// lookup is dereferenced unchecked.
QGroupBox* TSoft_Configre::radioGroup(const char* name, int items)
{
    auto* group = named<QGroupBox>(name);
    auto* layout = new QHBoxLayout(group);
    auto* buttons = new QButtonGroup(group);
    for (int i = 0; i < items; ++i) {
        auto* item = named<QRadioButton>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        buttons->addButton(item, i);
        layout->addWidget(item);
    }
    const system::FunctionCommand& command = *system::functionCommand(name);
    // idClicked follows clicks and not setChecked, so showSentChoices can change the checks
    // without sending anything. The lambda holds a reference, so the command entry must outlive
    // the window.
    connect(buttons, &QButtonGroup::idClicked, this, [this, &command](int item) { radioGroupClick(command, item); });
    m_radioGroups.push_back(buttons);
    return group;
}

// Each button name is also its key in the command table and must be present there. These buttons
// have no choice to make, so they send item 0.
QGroupBox* TSoft_Configre::buttonGroup(const char* name, std::initializer_list<const char*> buttons)
{
    auto* group = named<QGroupBox>(name);
    auto* layout = new QHBoxLayout(group);
    for (const char* buttonName : buttons) {
        auto* button = named<QPushButton>(buttonName);
        const system::FunctionCommand& command = *system::functionCommand(buttonName);
        connect(button, &QPushButton::clicked, this, [this, &command] { sendFunction(command, 0); });
        layout->addWidget(button);
    }
    return group;
}

QGroupBox* TSoft_Configre::buildClockTimer()
{
    auto* clock = named<QGroupBox>("GroupBox_Clock_Timer");
    auto* layout = new QVBoxLayout(clock);
    // Runs on across both passes: "off" fills places 0 to 2 and "on" 3 to 5, each as mode, hour,
    // minute. Button10Click, applyLanguage and FormShow address the boxes by these places.
    std::size_t box = 0;
    for (const char* part : {"off", "on"}) {
        // Puts the part into a name pattern: "%1HourBox" becomes "offHourBox" in the first pass
        // and "onHourBox" in the second.
        const auto name = [part](const char* pattern) { return QString::fromLatin1(pattern).arg(QLatin1String(part)); };
        auto* group = named<QGroupBox>(name("%1TimerGroup"));
        auto* grid = new QGridLayout(group);
        auto* mode = named<QComboBox>(name("%1ModeBox"));
        for (std::size_t i = 0; i < std::size(softconfigtexts::kClockModes); ++i)
            mode->addItem(QString()); // the texts follow the language
        // The temporary byte array lives until the end of this statement, so the name pointer is
        // good only during the call.
        auto* hour = numberBox(name("%1HourBox").toLatin1().constData(), 24, true);
        auto* minute = numberBox(name("%1MinuteBox").toLatin1().constData(), 60, true);
        grid->addWidget(named<QLabel>(name("%1ModeLabel")), 0, 0);
        grid->addWidget(mode, 0, 1, 1, 4);
        grid->addWidget(named<QLabel>(name("%1TimeLabel")), 1, 0);
        grid->addWidget(hour, 1, 1);
        grid->addWidget(named<QLabel>(name("%1HourLabel")), 1, 2);
        grid->addWidget(minute, 1, 3);
        grid->addWidget(named<QLabel>(name("%1MinuteLabel")), 1, 4);
        layout->addWidget(group);
        for (QComboBox* each : {mode, hour, minute})
            m_clockBoxes.at(box++) = each;
    }
    auto* set = named<QPushButton>("Button10");
    auto* update = named<QPushButton>("Button_Time_Update");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(set);
    buttons->addWidget(update);
    layout->addLayout(buttons);
    connect(set, &QPushButton::clicked, this, &TSoft_Configre::Button10Click);
    connect(update, &QPushButton::clicked, this, &TSoft_Configre::Button_Time_UpdateClick);
    return clock;
}

QGroupBox* TSoft_Configre::buildRate()
{
    auto* group = named<QGroupBox>("rateGroup");
    auto* layout = new QHBoxLayout(group);
    m_rate = named<QComboBox>("ComboBox1");
    m_rate->setEditable(true);
    // Typed text must not become a new item, or the list would no longer match kMatrixRates index
    // for index.
    m_rate->setInsertPolicy(QComboBox::NoInsert);
    for (const int rate : system::kMatrixRates)
        m_rate->addItem(QString::number(rate));
    auto* set = named<QPushButton>("Button3");
    layout->addWidget(named<QLabel>("rateLabel"));
    layout->addWidget(m_rate);
    layout->addWidget(set);
    layout->addWidget(named<QLabel>("rateNote"));
    connect(set, &QPushButton::clicked, this, &TSoft_Configre::Button3Click);
    return group;
}

QGroupBox* TSoft_Configre::buildPcTimer()
{
    auto* group = named<QGroupBox>("pcTimerGroup");
    auto* grid = new QGridLayout(group);
    // FormShow and Button4Click use this same order: on hour, on minute, off hour, off minute.
    m_pcTimes = {numberBox("Combo_PowerOn_H", 24, false), numberBox("ComboBox_PowerOn_M", 60, false),
        numberBox("ComboBox_PowerOff_H", 24, false), numberBox("ComboBox_PowerOff_M", 60, false)};
    const std::array<const char*, 6> labels{
        "pcOnLabel", "pcOnHourLabel", "pcOnMinuteLabel", "pcOffLabel", "pcOffHourLabel", "pcOffMinuteLabel"};
    for (int row = 0; row < 2; ++row) {
        // Row 0 takes labels 0 to 2 with boxes 0 and 1; row 1 takes labels 3 to 5 with boxes 2 and
        // 3.
        const auto label = [&](int i) { return named<QLabel>(labels.at(static_cast<std::size_t>(row * 3 + i))); };
        grid->addWidget(label(0), row, 0);
        grid->addWidget(m_pcTimes.at(static_cast<std::size_t>(row * 2)), row, 1);
        grid->addWidget(label(1), row, 2);
        grid->addWidget(m_pcTimes.at(static_cast<std::size_t>(row * 2 + 1)), row, 3);
        grid->addWidget(label(2), row, 4);
    }
    auto* on = named<QPushButton>("Button4");
    auto* off = named<QPushButton>("Button5");
    m_timerText = named<QLabel>("timer_text");
    grid->addWidget(on, 2, 0, 1, 2);
    grid->addWidget(off, 2, 2, 1, 3);
    grid->addWidget(m_timerText, 3, 0, 1, 5);
    // The empty row 4 absorbs spare height, keeping the controls together at the top when the
    // neighbouring clock group is taller.
    grid->setRowStretch(4, 1);
    connect(on, &QPushButton::clicked, this, &TSoft_Configre::Button4Click);
    connect(off, &QPushButton::clicked, this, &TSoft_Configre::Button5Click);
    return group;
}

// Captions and the items of the radio groups and mode boxes; a mode box keeps its choice.
void TSoft_Configre::applyLanguage(int language)
{
    setWindowTitle(softconfigtexts::kCaption.text(language));
    applyTexts(this, softconfigtexts::kControls, language);
    for (const softconfigtexts::RadioItems& group : softconfigtexts::kRadioItems) {
        for (std::size_t i = 0; i < group.items.size(); ++i) {
            const QString name = QStringLiteral("%1_%2").arg(QLatin1String(group.group.data())).arg(i);
            findChild<QRadioButton*>(name)->setText(group.items[i].text(language));
        }
    }
    // Places 0 and 3 are the off and on mode boxes; the hours and minutes between them need no
    // translation.
    for (QComboBox* mode : {m_clockBoxes[0], m_clockBoxes[3]}) {
        for (std::size_t i = 0; i < std::size(softconfigtexts::kClockModes); ++i)
            mode->setItemText(int(i), softconfigtexts::kClockModes[i].text(language));
    }
    showTimerState(language);
    // Must follow applyTexts, which sets plain group titles that this call marks again, and
    // precede nameControls, which reads the accessible names it sets.
    showSentChoices(language);
    nameControls(language);
}

// The mode boxes on "Off", and what the program holds for the rate and the PC timer.
void TSoft_Configre::FormShow()
{
    for (QComboBox* mode : {m_clockBoxes[0], m_clockBoxes[3]})
        mode->setCurrentIndex(0);
    // Works because the items stand in kMatrixRates order. The box clock's hours and minutes are
    // not touched here and keep what was last chosen.
    m_rate->setCurrentIndex(m_session.matrixRateIndex());
    const session::PowerTimer& timer = m_session.powerTimer();
    const std::array<int, 4> times{timer.onHour, timer.onMinute, timer.offHour, timer.offMinute};
    for (std::size_t i = 0; i < times.size(); ++i)
        m_pcTimes.at(i)->setCurrentIndex(times.at(i));
}

void TSoft_Configre::showSentChoices(int language)
{
    for (QButtonGroup* buttons : m_radioGroups) {
        auto* group = qobject_cast<QGroupBox*>(buttons->parent());
        const std::optional<int> sent = system::lastSentChoice(m_session, group->objectName().toStdString());
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // the checks are set. Without this a group with nothing sent could not be shown empty.
        buttons->setExclusive(false);
        for (QAbstractButton* item : buttons->buttons())
            item->setChecked(sent && buttons->id(item) == *sent);
        buttons->setExclusive(true);
        // The result is used without a check for the end, so each radio group needs a row in
        // kControls.
        const auto row = std::ranges::find_if(softconfigtexts::kControls,
            [&](const ControlText& text) { return group->objectName() == QLatin1String(text.control); });
        const QString caption = row->text.text(language);
        // Starts from the table's caption and not the present title, so repeated calls do not pile
        // up marks.
        group->setTitle(sent ? caption + softconfigtexts::kLastSent.text(language) : caption);
        group->setAccessibleName(caption); // what its items' names and causes start with
    }
}

void TSoft_Configre::nameControls(int language)
{
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->setAccessibleName(buttonName(*button));
    // Combo boxes have no caption of their own to read out. Each name in kBoxNames must belong to
    // a box of this window, as the result of findChild is used unchecked.
    for (const ControlText& row : softconfigtexts::kBoxNames)
        findChild<QComboBox*>(QString::fromLatin1(row.control))->setAccessibleName(row.text.text(language));
}

// The control's own name, and for a radio group the item's: "Screen saver On".
session::Cause TSoft_Configre::causeOf(const system::FunctionCommand& command, int item) const
{
    auto* control = findChild<QWidget*>(QString::fromLatin1(command.control.data(), qsizetype(command.control.size())));
    const QWidget* named = control;
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        // Takes the item by its place among the group's children, which matches the button id
        // because radioGroup creates the items in id order.
        const QList<QAbstractButton*> items = group->findChildren<QAbstractButton*>();
        if (item >= 0 && item < items.size())
            named = items[item];
    }
    const session::Cause cause = named ? nameInBoth(*named) : session::Cause();
    // The generic cause stands in when the control is not found or has no English name, so the
    // command is not listed without one.
    return cause.english.isEmpty() ? softconfigtexts::kCauseFunction.both() : cause;
}

void TSoft_Configre::sendFunction(const system::FunctionCommand& command, int item)
{
    // The selection is read at the moment of the click, so a later change of selection does not
    // affect this plan.
    link::PlanBuilder plan = m_session.newPlan();
    system::sendFunction(plan, command, m_session.selectionRegion(), item);
    m_session.submit(plan.take(), causeOf(command, item));
}

void TSoft_Configre::radioGroupClick(const system::FunctionCommand& command, int item)
{
    // This one function has its own path through the session and takes no cause from here; the
    // other choices are sent as ordinary commands.
    if (command.code == system::kCodeIrregularMerge)
        system::switchIrregularMerge(m_session, item);
    else
        system::sendChoice(m_session, command, item, causeOf(command, item));
    // Redraws from what the session holds as last sent, not from the click itself, so the checks
    // and the mark agree with the session. The names are renewed afterwards because they build on
    // the groups' accessible names.
    showSentChoices(m_session.language());
    nameControls(m_session.language());
}

void TSoft_Configre::Button10Click()
{
    const auto at = [this](std::size_t i) { return m_clockBoxes.at(i)->currentIndex(); };
    const system::PowerClock clock{at(0), at(1), at(2), at(3), at(4), at(5)};
    link::PlanBuilder plan = m_session.newPlan();
    // On a refusal the plan is dropped without being submitted, so nothing is sent and the user's
    // times stay in the boxes for correction.
    if (!system::sendPowerClock(plan, m_session.selectionRegion(), clock)) {
        const int language = m_session.language();
        MessageBox::information(
            this, commontexts::kWarning.text(language), softconfigtexts::kTimeConflict.text(language));
        return;
    }
    m_session.submit(plan.take(), softconfigtexts::kCausePowerClock.both());
}

void TSoft_Configre::Button_Time_UpdateClick()
{
    link::PlanBuilder plan = m_session.newPlan();
    // Addresses the wall's full rows and columns, not the selection, unlike the power clock above.
    // The time is taken at the click, from the source that setClock can replace.
    system::sendClock(plan, m_session.wall().rows, m_session.wall().columns, m_clock());
    m_session.submit(plan.take(), softconfigtexts::kCauseClock.both());
}

void TSoft_Configre::Button3Click()
{
    // Looks up the text and not the current index, because typing into the editable box does not
    // by itself select an item. Text that matches no listed rate is reported and changes nothing.
    const std::optional<int> index = system::matrixRateIndex(m_rate->currentText());
    if (!index) {
        const int language = m_session.language();
        MessageBox::information(this, commontexts::kWarning.text(language),
            softconfigtexts::kNoListedRate.text(language).arg(m_rate->currentText()));
        return;
    }
    system::setMatrixRate(m_session, *index);
}

void TSoft_Configre::Button4Click()
{
    const auto at = [this](std::size_t i) { return m_pcTimes.at(i)->currentIndex(); };
    // The order is on hour, on minute, off hour, off minute, as the boxes are stored; true
    // switches the timer on with these times.
    system::switchPowerTimer(m_session, {true, at(0), at(1), at(2), at(3)});
    showTimerState(m_session.language());
}

void TSoft_Configre::Button5Click()
{
    // Changes a copy of the session's timer and clears only the flag, so the times last set
    // survive; edits in the boxes that were not confirmed with Button4 are not taken over.
    session::PowerTimer timer = m_session.powerTimer();
    timer.enabled = false;
    system::switchPowerTimer(m_session, timer);
    showTimerState(m_session.language());
}

// Reads the flag back from the session, so callers must switch the timer before calling this.
void TSoft_Configre::showTimerState(int language)
{
    m_timerText->setText(
        (m_session.powerTimer().enabled ? softconfigtexts::kTimerOpen : softconfigtexts::kTimerClosed).text(language));
}

} // namespace tessara::gui
