/*
 * Builds the plans for the boxes' function settings and clocks, and applies the matrix rate and
 * the power timer to the session. A control's name selects a row of the command table,
 * sendFunction turns that row into a step of a plan, and the plan goes to the session's runner.
 * Choices whose plan held bytes are remembered on the session, where lastSentChoice finds them
 * again. The clock functions only add to a plan the caller passes in, so submitting it is left to
 * the caller.
 */
#include "core/system/functionsettings.h"

#include <QHash>
#include <QObject>

#include <algorithm>

namespace tessara::system {

namespace {

using files::Setting;

// Rows with kItemIndex send the item chosen in the control; the others send their fixed value, so
// several buttons can share one code. The control names are lookup keys, and also the keys of the
// remembered choices.
constexpr FunctionCommand kCommands[] = {
    {"RadioGroup1", kCodeScreenSaver, kItemIndex},
    {"RadioGroup_Merge_Mode", kCodeIrregularMerge, kItemIndex, Pause::None},
    {"RadioGroup_Logo_Open", kCodeLogo, kItemIndex},
    {"RadioGroup_Pictrue_Rotate", kCodeRotate, kItemIndex},
    {"RadioGroup_Time_Display", kCodeTimeDisplay, kItemIndex},
    {"RadioGroup_Picture", kCodePictureEffect, kItemIndex},
    {"Button6", kCodeHdmiStrengthen, 0},
    {"Button7", kCodeHdmiStrengthen, 1},
    {"Button8", kCodeHdmiExtend, 0},
    {"Button9", kCodeHdmiExtend, 1},
    {"Button11", kCodeTabletLayout, 0},
    {"Button12", kCodeTabletLayout, 1},
    {"Button13", kCodeTabletLayout, 2},
    {"Button14", kCodeTabletLayout, 3},
    {"Button15", kCodeTabletLayout, 4},
    {"Button2", kCodeVersion, 0},
};

// The remembered items live with the session, as a child of it, so they last exactly one run
// and every window of that session sees the same.
class SentChoices : public QObject {
public:
    // The session as parent owns the object and deletes it. The object name set here is what
    // findSentChoices searches for, so the two strings must stay equal.
    explicit SentChoices(session::Session& session)
        : QObject(&session)
    {
        setObjectName(QStringLiteral("sentChoices"));
    }
    QHash<QString, int> items;
};

// The name alone identifies the child before the static_cast, so no other child of the session may
// carry it. Null until a first choice has been remembered.
SentChoices* findSentChoices(const session::Session& session)
{
    for (QObject* child : session.children()) {
        if (child->objectName() == QLatin1String("sentChoices"))
            return static_cast<SentChoices*>(child);
    }
    return nullptr;
}

QString controlName(std::string_view control)
{
    return QString::fromLatin1(control.data(), static_cast<qsizetype>(control.size()));
}

// Submits the plan and remembers the item when the plan holds commands for the wire.
void submitChoice(
    session::Session& session, link::Plan plan, std::string_view control, int item, const session::Cause& cause)
{
    // Has to be worked out before the plan is moved into submit. A plan made up of pauses alone,
    // or with no steps, leaves the remembered item as it was.
    const bool sends = std::ranges::any_of(plan.steps, [](const link::PlanStep& step) { return !step.bytes.empty(); });
    session.submit(std::move(plan), cause);
    if (!sends)
        return;
    SentChoices* sent = findSentChoices(session);
    if (sent == nullptr)
        sent = new SentChoices(session);
    sent->items.insert(controlName(control), item);
}

} // namespace

std::span<const FunctionCommand> functionCommands()
{
    return kCommands;
}

const FunctionCommand* functionCommand(std::string_view control)
{
    // The search runs over a plain array, so the result points into static storage and stays valid
    // for the whole run; an unknown name gives null.
    const auto* row = std::ranges::find(kCommands, control, &FunctionCommand::control);
    return row == std::end(kCommands) ? nullptr : row;
}

void sendFunction(link::PlanBuilder& plan, const FunctionCommand& command, const link::Region& region, int item)
{
    // The item counts only for kItemIndex rows: RadioGroup_Logo_Open with item 2 sends 2, whereas
    // Button9 sends 1 whatever item is passed. The value is cut to one byte.
    const std::array<std::uint8_t, 1> data{
        static_cast<std::uint8_t>(command.value == kItemIndex ? item : command.value)};
    if (command.pause == Pause::Region)
        plan.SendToSelection(command.code, region, data);
    else
        plan.SendCommand(command.code, region, data);
}

void switchIrregularMerge(session::Session& session, int mode)
{
    // The session takes the mode before the plan is built, so the mode changes even when the plan
    // turns out to have nothing to send.
    session.setMergeMode(mode);
    link::PlanBuilder plan = session.newPlan();
    // Dereferenced without a check: the table must keep a row of this name.
    const FunctionCommand& command = *functionCommand("RadioGroup_Merge_Mode");
    sendFunction(plan, command, session.selectionRegion(), mode);
    submitChoice(session, plan.take(), command.control, mode, QStringLiteral("Irregular merge mode"));
}

void sendChoice(session::Session& session, const FunctionCommand& command, int item, const session::Cause& cause)
{
    link::PlanBuilder plan = session.newPlan();
    sendFunction(plan, command, session.selectionRegion(), item);
    submitChoice(session, plan.take(), command.control, item, cause);
}

std::optional<int> lastSentChoice(const session::Session& session, std::string_view control)
{
    // Nothing sent yet in this run and a control not used yet both give nullopt, so a caller can
    // tell them from item 0.
    const SentChoices* sent = findSentChoices(session);
    if (sent == nullptr)
        return std::nullopt;
    const auto found = sent->items.constFind(controlName(control));
    return found == sent->items.cend() ? std::nullopt : std::optional<int>(*found);
}

// Equal times clash only when both modes are non-zero: off and on both at 8:30 conflict, but with
// offMode 0 the same times are accepted.
bool conflicts(const PowerClock& clock)
{
    return clock.offMode != 0 && clock.onMode != 0 && clock.offHour == clock.onHour
        && clock.offMinute == clock.onMinute;
}

// A conflicting clock returns false before the plan is touched, so the caller's plan keeps just
// its earlier steps.
bool sendPowerClock(link::PlanBuilder& plan, const link::Region& region, const PowerClock& clock)
{
    if (conflicts(clock))
        return false;
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
    // The off triple comes before the on triple, and two zero bytes fill the block to eight.
    const std::array<std::uint8_t, 8> data{byte(clock.offMode), byte(clock.offHour), byte(clock.offMinute),
        byte(clock.onMode), byte(clock.onHour), byte(clock.onMinute), 0, 0};
    plan.SendToSelection(link::kCodePowerClock, region, data);
    return true;
}

LocalClock systemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

void sendClock(link::PlanBuilder& plan, int rows, int columns, const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
    // The year does not fit one byte, so it goes as two: 2025 becomes 20 and 25.
    const std::array<std::uint8_t, 8> data{byte(date.year() / 100), byte(date.year() % 100), byte(date.month()),
        byte(date.day()), byte(time.hour()), byte(time.minute()), 0, 0};
    plan.SendToSelection(link::kCodeClock, link::Region::wholeWall(rows, columns), data);
}

std::optional<int> matrixRateIndex(const QString& text)
{
    bool number = false;
    const int rate = text.trimmed().toInt(&number);
    // Text that is not a number converts to 0, so the flag is tested as well as the search result.
    const auto* listed = std::ranges::find(kMatrixRates, rate);
    if (!number || listed == kMatrixRates.end())
        return std::nullopt;
    return static_cast<int>(listed - kMatrixRates.begin());
}

void setMatrixRate(session::Session& session, int index)
{
    // An index outside the table, negative ones included, makes at() throw before the session is
    // changed.
    const int rate = kMatrixRates.at(static_cast<std::size_t>(index));
    session.setMatrixRate(index, rate);
}

void switchPowerTimer(session::Session& session, const session::PowerTimer& timer)
{
    // The session takes the timer first, so it holds for this run even if the write below fails.
    session.setPowerTimer(timer);
    files::Settings::Batch batch = session.settings().edit();
    batch.set(Setting::TimerEnabled, timer.enabled ? 1 : 0);
    // Switching off writes the switch alone, which leaves the stored times untouched.
    if (timer.enabled) {
        batch.set(Setting::TimerPowerOnHour, timer.onHour)
            .set(Setting::TimerPowerOnMinute, timer.onMinute)
            .set(Setting::TimerPowerOffHour, timer.offHour)
            .set(Setting::TimerPowerOffMinute, timer.offMinute);
    }
    session.checkWritten(batch.commit());
}

} // namespace tessara::system
