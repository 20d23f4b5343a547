// The settings window as the operator meets it: opened from the main window, every button
// sending its frame to the selection for the chosen target, the enabling rules, engineering
// mode, the administrator rule, typed values checked, and the frames on a pseudo-terminal.

#include "gui/app/unitmain.h"
#include "gui/display/formpicture.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/hexbytes.h"
#include "support/leavetimes.h"
#include "support/mainwindow.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include "core/display/picturecommands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <set>

using namespace tessara;
using namespace std::chrono_literals;
using display::Target;
using gui::MessageBox;
using gui::TFormPicture;
using test::control;
using test::PtyPair;
using test::TempDataDir;

namespace {

// A 2 x 2 wall with the bus on COM3, opened at start-up, delay index 0 (region pause 100 ms).
QByteArray busSettings(const PtyPair& bus)
{
    // COM3 is mapped to the pseudo-terminal's device path, so what the program writes to its bus
    // comes back through bus.read(). The tests declare the PtyPair before the Fixture, so the
    // terminal is still there while the window and its session shut down.
    return "[Normal]\r\nSSCOM=1\r\nMatrix_delay_time=0\r\n[Ports]\r\nCOM3="
        + QByteArray::fromStdString(bus.devicePath()) + "\r\n";
}

// The main window with the whole wall selected and the settings window open.
struct Fixture {
    // The order matters: the wall selection is set before the click because the settings window
    // takes it into LabelSelection when shown. Emptying the message list last means that a test's
    // own takeShown() does not see the start-up messages.
    explicit Fixture(const QByteArray& settings = {})
        : dir(settings)
        , main(dir.path())
    {
        control<gui::WallGridView>(main.window, "DrawGrid")
            ->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});
        control<QToolButton>(main.window, "ToolButtonPic")->click();
        MessageBox::takeShown(); // what the start-up said (the logo of a fresh folder)
    }
    TFormPicture& window() { return *control<TFormPicture>(main.window, "FormPicture"); }
    template <typename T> T* in(const char* name) { return control<T>(window(), name); }
    // Clicks the radio button instead of setting a value, so the target changes by the same route
    // as the operator's click and the window's enabling rules run.
    void chooseTarget(Target target)
    {
        in<QRadioButton>(target == Target::Vga ? "RadioGroupDest_1" : "RadioGroupDest_0")->click();
    }
    // Hides the window and opens it again from the main window's button. The selection label, the
    // administrator rule and the fan mode are brought up to date at show, so tests call this after
    // changing any of them.
    void reshow()
    {
        window().hide();
        control<QToolButton>(main.window, "ToolButtonPic")->click();
    }

    // Members are built in this order, so the folder exists when main is given its path. They are
    // destroyed in reverse, so the program goes before its folder does.
    TempDataDir dir;
    test::MainWindow main;
};

// Builds the expected bytes by planning the frame for the whole 2 x 2 wall, the region Fixture
// selects, with only the bus open and delay index 0. Only the first step is taken, and at(0)
// throws if the plan is empty. The QByteArray copies the bytes, so the result outlives the local
// plan.
QByteArray onTheWire(const display::Frame& frame)
{
    link::PlanBuilder plan(link::OpenPorts::only(link::PortRole::Bus), 0);
    display::sendToSelection(plan, frame, link::Region::wholeWall(2, 2));
    const link::Bytes& bytes = plan.plan().steps.at(0).bytes;
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

Qt::KeyboardModifiers allThreeKeys()
{
    return Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier;
}

} // namespace

class TestFormPicture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs init and cleanup around each test function and each of its data rows. With the
    // automatic answer on, no message box waits for a click. Taking the list afterwards keeps one
    // row's messages out of the next.
    void init() { MessageBox::setAutoAnswer(true); }
    void cleanup()
    {
        MessageBox::takeShown();
        MessageBox::setAutoAnswer(false);
    }
    void opensOnTheSystemTabWithTheSelection();
    void everyButtonSendsItsFrameForTheTarget();
    void twoQuickClicksArriveWithTheRegionPauseBetween();
    void targetRules_data();
    void targetRules();
    void fanModeReturnsToAutoAtShowAndTargetChange();
    void engineeringMode_data();
    void engineeringMode();
    void administratorRuleHoldsUntilShownAgain();
    void typedBacklightIsCheckedBeforeSending_data();
    void typedBacklightIsCheckedBeforeSending();
    void valueCommandsOnTheWire();
    void factoryResetCancelledSendsNothing();
    void namesTellEveryControlApart_data();
    void namesTellEveryControlApart();
};

void TestFormPicture::opensOnTheSystemTabWithTheSelection()
{
    Fixture f;
    QVERIFY(f.window().isVisible());
    QCOMPARE(f.in<QTabWidget>("PageControl1")->currentWidget()->objectName(), QStringLiteral("TabSheet4"));
    QCOMPARE(f.in<QLabel>("LabelSelection")->text(), QStringLiteral("0,0 - 1,1"));
    // Filled at show only; the command uses the selection of the moment.
    control<gui::WallGridView>(f.main.window, "DrawGrid")->setSelection({.top = 0, .left = 1, .bottom = 1, .right = 1});
    QCOMPARE(f.in<QLabel>("LabelSelection")->text(), QStringLiteral("0,0 - 1,1"));
    f.reshow();
    // The label reads left,top - right,bottom: with left 1, top 0, right 1 and bottom 1 it becomes
    // "1,0 - 1,1".
    QCOMPARE(f.in<QLabel>("LabelSelection")->text(), QStringLiteral("1,0 - 1,1"));
}

// Every enabled button, for each target, sends the table's frame to the whole wall; the ADC
// buttons with the Video target send nothing and say why.
void TestFormPicture::everyButtonSendsItsFrameForTheTarget()
{
    PtyPair bus;
    Fixture f(busSettings(bus));
    // The administrator buttons follow the session only at the next show, hence the reshow.
    // Together with the double click below, it enables the buttons that would otherwise be skipped
    // by the loop.
    f.main.session.setAdministrator(true);
    f.reshow();
    QTest::mouseDClick(f.in<QLabel>("Label20"), Qt::LeftButton, allThreeKeys());
    QVERIFY(f.in<QPushButton>("color_save")->isEnabled());

    QByteArray expected;
    int refused = 0;
    for (const Target target : {Target::Video, Target::Vga}) {
        f.chooseTarget(target);
        // Walks the command table instead of a list of names, so a new row is tested without a
        // change here. Buttons disabled for the current target are passed over; targetRules()
        // checks that they are disabled for the right target.
        for (const display::ButtonCommand& row : display::buttonCommands()) {
            auto* button = f.in<QPushButton>(row.control);
            QVERIFY2(button, row.control);
            if (!button->isEnabled())
                continue;
            button->click();
            // A row without a frame for this target adds nothing to the expected bytes and must
            // produce one message instead. The refusals counted here and the messages counted
            // below must both come to 6.
            if (const auto& frame = row.frameFor(target))
                expected += onTheWire(*frame);
            else
                ++refused;
        }
    }
    QCOMPARE(refused, 6);
    QCOMPARE(
        MessageBox::takeShown().count(QStringLiteral("ADC gains adjust the VGA input only: choose the target VGA!")),
        6);
    // The expected bytes come from the program's own planner, so this literal pins the first frame
    // independently. Without it, an error in the shared frame code would appear on both sides and
    // cancel out.
    QVERIFY(expected.startsWith(test::hexArray("E0100702240000010102020800000000")));
    // The long limit is needed because the frames leave one region pause apart: at 100 ms each,
    // 100 frames would already take about 10 s.
    QCOMPARE(bus.read(int(expected.size()), 20s), expected);
}

// Clicks queue behind each other: the window does not wait for the pause.
void TestFormPicture::twoQuickClicksArriveWithTheRegionPauseBetween()
{
    PtyPair bus;
    Fixture f(busSettings(bus));
    f.in<QTabWidget>("PageControl1")->setCurrentIndex(0);
    const QByteArray brightnessUp = test::hexArray("E0100702240000010102020700000000");
    const QByteArray contrastDown = test::hexArray("E0100702250000010102020800000000");
    // Must exist before the first click, so that it sees both frames leave.
    test::LeaveTimes left(f.main.session.runner());
    f.in<QPushButton>("ButtonBrightnessPlus")->click();
    f.in<QPushButton>("ButtonContrastMins")->click();
    // Checked straight after the clicks: the runner still has work, so click() returned without
    // waiting for the frames to go.
    QVERIFY(f.main.session.runner().isBusy());
    // Two frames of 16 bytes make the 32 bytes read, and they must arrive in the order of the
    // clicks.
    QCOMPARE(bus.read(32, 5s), brightnessUp + contrastDown);
    QVERIFY(left.waitFor(2));
    // Never shorter than the region pause; room above for a loaded machine.
    QVERIFY2(left.gapMs(0) >= 100 && left.gapMs(0) < 180, qPrintable(QString::number(left.gapMs(0))));
}

void TestFormPicture::targetRules_data()
{
    QTest::addColumn<int>("targetIndex");
    QTest::newRow("Video") << int(Target::Video);
    QTest::newRow("VGA") << int(Target::Vga);
}

// Each button and the label of its row follow the table's rule for the target; the ADC
// buttons stay enabled with both.
void TestFormPicture::targetRules()
{
    QFETCH(int, targetIndex);
    const auto target = Target(targetIndex);
    Fixture f;
    // Going to the other target first makes the second choice a real change, whichever target the
    // window opened with. The rules are then tested as they run on a change, not as they were left
    // at show.
    f.chooseTarget(target == Target::Video ? Target::Vga : Target::Video);
    f.chooseTarget(target);
    for (const display::ButtonCommand& row : display::buttonCommands()) {
        // Rows that are enabled for both targets say nothing about the target rule and are
        // skipped. The ADC rows are kept, to prove that they stay enabled even where their click
        // would be refused.
        if (row.enabled == display::Enabled::Always && row.group != display::Group::Adc)
            continue;
        const bool on = display::enabledFor(row.enabled, target);
        QVERIFY2(f.in<QPushButton>(row.control)->isEnabled() == on, row.control);
        QVERIFY2(f.in<QLabel>(row.label)->isEnabled() == on, row.label);
    }
    QVERIFY(f.in<QPushButton>("ButtonADC_R_GAIN_P")->isEnabled());
    // The loop takes its expectation from enabledFor(), so these fixed cases pin the rule itself:
    // clock works with VGA only, saturation with Video only.
    QCOMPARE(f.in<QPushButton>("ButtonClockPlus")->isEnabled(), target == Target::Vga);
    QCOMPARE(f.in<QPushButton>("ButtonSaturationMins")->isEnabled(), target == Target::Video);
}

void TestFormPicture::fanModeReturnsToAutoAtShowAndTargetChange()
{
    Fixture f;
    auto* autoMode = f.in<QRadioButton>("RadioGroupFanMode_1");
    QVERIFY(autoMode->isChecked());
    QCOMPARE(autoMode->text(), QStringLiteral("Auto"));
    // Each way back to Auto starts from a different choice: item 2 before the target change, item
    // 0 before the window is shown again. Auto is item 1, so neither check can pass because
    // nothing was changed.
    f.in<QRadioButton>("RadioGroupFanMode_2")->click();
    f.chooseTarget(Target::Vga);
    QVERIFY(autoMode->isChecked());
    f.in<QRadioButton>("RadioGroupFanMode_0")->click();
    f.reshow();
    QVERIFY(autoMode->isChecked());
    // With 21 entries the last index is 20, the one valueCommandsOnTheWire() selects.
    QCOMPARE(f.in<QComboBox>("ComboBoxTem")->count(), 21);
}

void TestFormPicture::engineeringMode_data()
{
    QTest::addColumn<bool>("onTheLabel");
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<quint32>("sideKeyDown"); // the X11 key symbol of a key pressed first; 0: none
    QTest::addColumn<bool>("toggles");
    const Qt::KeyboardModifiers all = allThreeKeys();
    struct Row {
        const char* name;
        Qt::KeyboardModifiers held;
        quint32 sideKeyDown;
        bool toggles;
    };
    // The last three rows hold the same modifiers as the first and differ only in the key symbol
    // sent beforehand. Qt's modifier flags do not tell left from right, so the window can refuse
    // the right-hand keys only by having seen that key press.
    const Row rows[] = {
        {"all three", all, 0, true},
        {"no Alt", all & ~Qt::AltModifier, 0, false},
        {"no Ctrl", all & ~Qt::ControlModifier, 0, false},
        {"no Shift", all & ~Qt::ShiftModifier, 0, false},
        {"none", {}, 0, false},
        {"left Ctrl", all, 0xFFE3, true},
        {"right Ctrl", all, 0xFFE4, false},
        {"right Shift", all, 0xFFE2, false},
    };
    // Each of the 8 rows runs once on the background and once on the label, which gives 16 cases.
    for (const bool label : {false, true}) {
        for (const Row& row : rows) {
            QTest::newRow(
                qPrintable(QString::fromLatin1(label ? "label: " : "background: ") + QString::fromLatin1(row.name)))
                << label << row.held << row.sideKeyDown << row.toggles;
        }
    }
}

// The background form unlocks the three panel choices; the label's form also colour save and
// load. A second toggle locks them again, and the mode survives hiding the window.
void TestFormPicture::engineeringMode()
{
    QFETCH(bool, onTheLabel);
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(quint32, sideKeyDown);
    QFETCH(bool, toggles);
    Fixture f;
    // Builds the key event by hand because the side of the key is carried in the native virtual
    // key, the fifth argument. It is sent to a child button, as a real key press goes to the
    // control with the focus and not to the window itself.
    const auto sideKey = [&](QEvent::Type type) {
        const int key = sideKeyDown == 0xFFE1 || sideKeyDown == 0xFFE2 ? Qt::Key_Shift : Qt::Key_Control;
        QKeyEvent event(type, key, held, 0, sideKeyDown, 0);
        QApplication::sendEvent(f.in<QPushButton>("btnClose"), &event);
    };
    if (sideKeyDown)
        sideKey(QEvent::KeyPress);
    const auto doubleClick = [&] {
        if (onTheLabel)
            QTest::mouseDClick(f.in<QLabel>("Label20"), Qt::LeftButton, held);
        else
            QTest::mouseDClick(&f.window(), Qt::LeftButton, held, QPoint(1, 1));
    };
    const auto unlocked = [&](const char* name) { return f.in<QWidget>(name)->isEnabled(); };
    // Both kinds of control must start locked, or the checks after the double click would prove
    // nothing for the rows that do not toggle.
    QVERIFY(!unlocked("RadioGroup_SwapPor") && !unlocked("color_save"));
    doubleClick();
    QCOMPARE(f.window().engineeringMode(), toggles);
    for (const char* group : {"RadioGroup_SwapPor", "RadioGroup_SwapCh", "RadioGroup_Swap_Pol"})
        QCOMPARE(unlocked(group), toggles);
    QVERIFY(unlocked("RadioGroupTiMode") && unlocked("RadioGroup_TiBitMode"));
    QCOMPARE(unlocked("color_save"), toggles && onTheLabel);
    QCOMPARE(unlocked("color_load"), toggles && onTheLabel);
    f.reshow();
    QCOMPARE(unlocked("RadioGroup_SwapCh"), toggles);
    if (sideKeyDown)
        sideKey(QEvent::KeyRelease);
    // Rows that never switched the mode on skip the second double click, so the closing checks
    // hold for every row: mode off and everything locked.
    if (toggles)
        doubleClick();
    QVERIFY(!f.window().engineeringMode());
    QVERIFY(!unlocked("RadioGroup_SwapCh") && !unlocked("color_save"));
}

void TestFormPicture::administratorRuleHoldsUntilShownAgain()
{
    Fixture f;
    // True only if both buttons are in the asked state. adminButtonsOn(false) therefore means that
    // both are disabled, not merely that one of them is.
    const auto adminButtonsOn = [&](bool on) {
        return f.in<QPushButton>("btnResume")->isEnabled() == on
            && f.in<QPushButton>("btnVGAAjustColor")->isEnabled() == on;
    };
    QVERIFY(adminButtonsOn(false));
    f.main.session.setAdministrator(true);
    f.chooseTarget(Target::Vga); // the target rules leave them alone
    QVERIFY(adminButtonsOn(false));
    f.reshow();
    QVERIFY(adminButtonsOn(true));
    // Taking the right away works like granting it: the buttons keep their state while the window
    // is open and change at the next show.
    f.main.session.setAdministrator(false);
    QVERIFY(adminButtonsOn(true));
    f.reshow();
    QVERIFY(adminButtonsOn(false));
}

void TestFormPicture::typedBacklightIsCheckedBeforeSending_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sent");
    QTest::newRow("in range") << "44" << true;
    QTest::newRow("above a byte") << "300" << false;
    QTest::newRow("not a number") << "abc" << false;
    QTest::newRow("negative") << "-1" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFormPicture::typedBacklightIsCheckedBeforeSending()
{
    QFETCH(QString, text);
    QFETCH(bool, sent);
    Fixture f;
    // Counts what the session is given to send, so no pseudo-terminal is needed to tell a sent
    // value from a refused one.
    QSignalSpy submitted(&f.main.session, &session::Session::submitted);
    f.in<QLineEdit>("EditBLVal")->setText(text);
    f.in<QPushButton>("ButtonBLSet")->click();
    QCOMPARE(submitted.count(), sent ? 1 : 0);
    const QStringList shown = MessageBox::takeShown();
    // A message and a command exclude each other: "44" gives one command and no message, "300"
    // gives no command and a message that names the range.
    QVERIFY2(shown.isEmpty() == sent, qPrintable(shown.join(QLatin1Char('|'))));
    if (!sent)
        QVERIFY2(shown.join(QString()).contains(QStringLiteral("0 to 255")), qPrintable(shown.join(QString())));
}

// The backlight value, the fan, and the panel choices: cleared by Restore, so that the same
// item chosen again sends again.
void TestFormPicture::valueCommandsOnTheWire()
{
    PtyPair bus;
    Fixture f(busSettings(bus));
    f.in<QLineEdit>("EditBLVal")->setText(QStringLiteral("44"));
    f.in<QPushButton>("ButtonBLSet")->click();
    // Choosing a fan mode or a temperature sends nothing. Both travel in the one frame of
    // ButtonSetFan, so the seven clicks in this test make only six frames.
    f.in<QRadioButton>("RadioGroupFanMode_2")->click();
    f.in<QComboBox>("ComboBoxTem")->setCurrentIndex(20);
    f.in<QPushButton>("ButtonSetFan")->click();
    auto* three = f.in<QRadioButton>("RadioGroup_TiBitMode_2");
    three->click();
    f.in<QRadioButton>("RadioGroupTiMode_0")->click();
    f.in<QPushButton>("Button_Restore")->click();
    // The two prefixes pick out the panel choices. RadioGroupDest_ and RadioGroupFanMode_ match
    // neither, so the target and the fan mode may stay checked after Restore.
    for (QRadioButton* item : f.window().findChildren<QRadioButton*>()) {
        if (item->objectName().startsWith(QStringLiteral("RadioGroup_"))
            || item->objectName().startsWith(QStringLiteral("RadioGroupTi")))
            QVERIFY2(!item->isChecked(), qPrintable(item->objectName()));
    }
    three->click();
    const QByteArray head = test::hexArray("E01007020000000101020200");
    QByteArray expected;
    for (const char* codeAndData :
        {"33092C000000", "32023C000000", "430300000000", "420000000000", "440000000000", "430300000000"}) {
        const QByteArray bytes = test::hexArray(codeAndData);
        // Each entry gives byte 4 and the last five bytes; the rest comes from head. For
        // "33092C000000" that is E0100702, then 33, then 000001010202, then 092C000000: 16 bytes,
        // with the typed 44 as 2C. The entry starting with 43 stands twice, for the click before
        // Restore and the one after it.
        expected += head.left(4) + bytes.left(1) + head.mid(5, 6) + bytes.mid(1);
    }
    QCOMPARE(bus.read(int(expected.size()), 5s).toHex(' '), expected.toHex(' '));
}

void TestFormPicture::factoryResetCancelledSendsNothing()
{
    Fixture f;
    // The second argument is the answer given to a question: false cancels and true confirms. The
    // same button is then clicked under both answers, and only the confirmed one may add to the
    // count.
    MessageBox::setAutoAnswer(true, false);
    QSignalSpy submitted(&f.main.session, &session::Session::submitted);
    f.in<QPushButton>("factoryReset")->click();
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("Factory Reset？")});
    QCOMPARE(submitted.count(), 0);
    MessageBox::setAutoAnswer(true, true);
    f.in<QPushButton>("factoryReset")->click();
    QCOMPARE(submitted.count(), 1);
}

void TestFormPicture::namesTellEveryControlApart_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("English") << false;
    QTest::newRow("Chinese") << true;
}

void TestFormPicture::namesTellEveryControlApart()
{
    QFETCH(bool, chinese);
    Fixture f;
    // Set after the window is open, so the names must follow a change of language and not only be
    // right when the window is built.
    f.main.session.setLanguage(chinese ? session::Chinese : session::English);
    std::set<QString> names;
    const auto controls = f.window().findChildren<QWidget*>();
    for (QWidget* widget : controls) {
        // Named controls only: the tab bar's own scroll buttons are not the window's.
        if (widget->objectName().isEmpty()
            || (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QLineEdit*>(widget)
                && !qobject_cast<QComboBox*>(widget)))
            continue;
        const QString name = widget->accessibleName();
        QVERIFY2(!name.isEmpty(), qPrintable(widget->objectName()));
        // insert() reports false for a name already in the set, so two controls that a screen
        // reader could not tell apart fail here, with the shared name in the message.
        QVERIFY2(names.insert(name).second, qPrintable(name));
    }
    // Guards the loop: if the filter above matched nothing, no check in it would run and the test
    // would pass empty.
    QVERIFY(names.size() > 70);
    const QString brightnessUp = chinese ? QStringLiteral("亮度 +") : QStringLiteral("Brightness +");
    QCOMPARE(f.in<QPushButton>("ButtonBrightnessPlus")->accessibleName(), brightnessUp);
    QCOMPARE(f.in<QPushButton>("ButtonOffsetBM")->accessibleName(), QStringLiteral("B-OFFSET -"));
    QCOMPARE(f.window().windowTitle(), chinese ? QStringLiteral("设置") : QStringLiteral("Setting"));
}

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included here,
// after the class.
QTEST_MAIN(TestFormPicture)
#include "test_formpicture.moc"
