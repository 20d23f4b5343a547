// The function settings window, the virtual remote, the product selection and the about box
// as the operator meets them: opened from the main window, driven by control names, with the
// bus on a pseudo-terminal so that what they send is read back byte for byte.

#include "gui/app/unitmain.h"
#include "gui/system/aboutbox.h"
#include "gui/system/abouttexts.h"
#include "gui/system/productselect.h"
#include "gui/system/producttexts.h"
#include "gui/system/remotecontrol.h"
#include "gui/system/remotetexts.h"
#include "gui/system/softconfig.h"
#include "gui/system/softconfigtexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/hexbytes.h"
#include "support/leavetimes.h"
#include "support/mainwindow.h"
#include "support/ptypair.h"
#include "support/storedsettings.h"
#include "support/tempdatadir.h"

#include "core/system/remotekeys.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <set>
#include <type_traits>

using namespace tessara;
using namespace std::chrono_literals;
using files::Setting;
using gui::MessageBox;
using test::control;
using test::PtyPair;
using test::storedInteger;
using test::TempDataDir;

namespace {

// The bus on COM3, opened at start-up, delay index 0 (region pause 100 ms), product type 0.
QByteArray busSettings(const PtyPair& bus)
{
    // The session reads this text from the test's data directory. The pseudo-terminal's device
    // path is the value of COM3, which is how frames come back to the test. The power-on time 7:30
    // is what pcTimerSwitchesTheMainWindowsTimer expects in the boxes. No BaudRate key may be
    // added here, because matrixRateTakesOnlyListedRates checks that none is there after a refused
    // rate.
    return "[Normal]\r\nSSCOM=1\r\nMatrix_delay_time=0\r\nTimer_PowerOn_H=7\r\nTimer_PowerOn_M=30\r\n[Ports]\r\nCOM3="
        + QByteArray::fromStdString(bus.devicePath()) + "\r\n";
}

// A main window on a 2 x 3 wall with the bus on a pseudo-terminal.
struct Wall {
    // Members are initialised in the order they are declared at the end of the struct: dir needs
    // the device path of bus, and main needs the path of dir.
    Wall()
        : dir(busSettings(bus))
        , main(std::make_unique<test::MainWindow>(dir.path()))
    {
        main->session.editWall([&](files::SceneSlot& live) {
            live.scene.rows = 2;
            live.scene.columns = 3;
        });
        // Bounds count from 0 and include both ends, so rows 0 to 1 and columns 0 to 2 are all six
        // panels. The wall gets its size first so that this block fits it. A test that selects
        // nothing else works on this block.
        select({.top = 0, .left = 0, .bottom = 1, .right = 2});
        MessageBox::takeShown(); // what start-up says (the logo) is not these windows' business
    }
    void select(const link::CellBlock& block)
    {
        control<gui::WallGridView>(main->window, "DrawGrid")->setSelection(block);
    }
    // The window, opened by its control of the main window the first time it is asked for.
    template <typename T> T& window()
    {
        // A window that has been built stays a child of the main window, hidden or not, so later
        // calls return the same object and a test can hide and reopen it without losing its
        // reference.
        if (auto* built = main->window.findChild<T*>())
            return *built;
        // A type without a branch below is opened through About, so a further kind of window needs
        // a branch of its own here.
        const char* opener = "About";
        if constexpr (std::is_same_v<T, gui::TSoft_Configre>)
            opener = "ToolButton2";
        else if constexpr (std::is_same_v<T, gui::TFormIR>)
            opener = "btnIR1";
        else if constexpr (std::is_same_v<T, gui::TForm_Product_Select>)
            opener = "N2";
        return *test::openWindow<T>(main->window, opener);
    }
    // What reaches the bus within the time.
    QByteArray sent(int count) { return bus.read(count, 2s); }

    // Destruction runs in reverse: the main window goes first, while its data directory and the
    // bus it writes to still exist. Changing this order would also break the constructor, where
    // each initialiser uses the member before it.
    PtyPair bus;
    TempDataDir dir;
    std::unique_ptr<test::MainWindow> main;
};

// Picks by index, not by text. In the hour and minute boxes index and value are the same: index 22
// of offHourBox goes out as 16 hex, which is 22.
void chooseBox(QWidget& window, const char* name, int index)
{
    control<QComboBox>(window, name)->setCurrentIndex(index);
}

// Every button and box of the window has a name of its own.
QStringList unnamedOrTwice(const QWidget& window)
{
    QStringList problems;
    // Buttons and boxes share one set, so a button and a box with the same name clash as well. For
    // a name already present insert().second is false: the first holder passes and the later ones
    // are reported as objectName=accessibleName.
    std::set<QString> names;
    QList<QWidget*> controls;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        controls << button;
    for (QComboBox* box : window.findChildren<QComboBox*>())
        controls << box;
    for (QWidget* each : controls) {
        if (each->accessibleName().isEmpty() || !names.insert(each->accessibleName()).second)
            problems << each->objectName() + QLatin1Char('=') + each->accessibleName();
    }
    return problems;
}

} // namespace

// Each test builds its own Wall, so settings, bus and windows start afresh. What the tests do
// share is the static state of MessageBox, which initTestCase and init take care of. The settings
// text stores no language, and the captions expected without a setLanguage call are the English
// ones.
class TestSystemWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void windowsOpenFromTheMainWindow();
    void everyControlIsNamedInBothLanguages();
    void functionControlsSend_data();
    void functionControlsSend();
    void radioGroupsShowWhatThisRunLastSent();
    void timersAndLayoutAreCaptionedApart();
    void irregularMergeIsKeptAndOffered();
    void clockTimerRefusesAConflict();
    void updateTimeSetsTheWholeWallsClock();
    void matrixRateTakesOnlyListedRates();
    void pcTimerSwitchesTheMainWindowsTimer();
    void remoteKeysQueueWithTheRegionPause();
    void remoteWorksFromTheKeyboard();
    void productChoiceSwitchesSourcesAtOnce();
    void aboutBoxShowsTheBuildsVersion();
};

// Runs once, before the first test. The setting is static, so it holds for the whole run, in which
// no operator is there to answer a box.
void TestSystemWindows::initTestCase()
{
    MessageBox::setAutoAnswer(true);
}

// Taking the shown messages also empties the list, so a test that compares it does not see what an
// earlier test left behind.
void TestSystemWindows::init()
{
    MessageBox::takeShown();
}

void TestSystemWindows::windowsOpenFromTheMainWindow()
{
    Wall wall;
    gui::TFormMain& main = wall.main->window;
    // The window is hidden first, so that being visible afterwards is the work of this opener and
    // not of an earlier one. A failed check returns from the lambda only: the failure is recorded
    // and the test goes on with the next opener.
    const auto opens = [&](QObject* control, QWidget& window) {
        window.hide();
        // Menu items are QAction and tool buttons are QAbstractButton, which have no common way to
        // be set off, so the cast decides between trigger() and click().
        if (auto* action = qobject_cast<QAction*>(control)) {
            QVERIFY(action->isEnabled());
            action->trigger();
        } else {
            auto* button = qobject_cast<QAbstractButton*>(control);
            QVERIFY(button->isEnabled());
            button->click();
        }
        QVERIFY2(window.isVisible(), qPrintable(control->objectName()));
    };
    // This call already opens the window once through ToolButton2. The lambda then hides it and
    // tries the three ways in, one after the other, on the same object.
    auto& settings = wall.window<gui::TSoft_Configre>();
    opens(control<QToolButton>(main, "ToolButton2"), settings);
    opens(control<QAction>(main, "SoftConfig"), settings);
    opens(control<QAction>(main, "ItemSetPicture"), settings);
    QVERIFY(settings.isModal());
    settings.hide();
    opens(control<QToolButton>(main, "btnIR1"), wall.window<gui::TFormIR>());
    // Unlike the settings window, the remote must leave the main window usable, so that the
    // operator can select other panels while it is open.
    QVERIFY(!wall.window<gui::TFormIR>().isModal());
    opens(control<QAction>(main, "N2"), wall.window<gui::TForm_Product_Select>());
    wall.window<gui::TForm_Product_Select>().hide();
    opens(control<QAction>(main, "About"), wall.window<gui::TFormAbout>());
}

void TestSystemWindows::everyControlIsNamedInBothLanguages()
{
    Wall wall;
    // English comes first and Chinese last, and the checks after the loop rely on that order. The
    // first pass builds the windows in English; the second finds the same objects, so it covers
    // changing the language of windows that already exist.
    for (const int language : {session::English, session::Chinese}) {
        wall.main->session.setLanguage(language);
        QWidget* windows[] = {&wall.window<gui::TSoft_Configre>(), &wall.window<gui::TFormIR>(),
            &wall.window<gui::TForm_Product_Select>(), &wall.window<gui::TFormAbout>()};
        // The returned list is empty when each name is present and used once; otherwise its
        // entries become the failure message.
        for (QWidget* window : windows) {
            window->show();
            QVERIFY2(unnamedOrTwice(*window).isEmpty(), qPrintable(unnamedOrTwice(*window).join(QLatin1Char(' '))));
            window->hide();
        }
        // Every row of the text tables names a control.
        QCOMPARE(gui::applyTexts(windows[0], gui::softconfigtexts::kControls, language), QStringList());
        QCOMPARE(gui::applyTexts(windows[1], gui::remotetexts::controls(), language), QStringList());
        QCOMPARE(gui::applyTexts(windows[2], gui::producttexts::kControls, language), QStringList());
        QCOMPARE(gui::applyTexts(windows[3], gui::abouttexts::kControls, language), QStringList());
    }
    auto& settings = wall.window<gui::TSoft_Configre>();
    settings.show();
    QCOMPARE(settings.windowTitle(), QStringLiteral("功能设置"));
    // An item's accessible name is its group's caption, a space and its own text. The caption
    // keeps items with the same text, such as "on" in two groups, from sharing a name.
    QCOMPARE(control<QRadioButton>(settings, "RadioGroup1_1")->accessibleName(), QStringLiteral("屏保开关 开"));
    QCOMPARE(control<QAbstractButton>(wall.window<gui::TFormIR>(), "Button5")->text(), QStringLiteral("确定"));
}

// Each row gives a control and the 16 bytes its click must put on the bus. The second byte, 10
// hex, equals the frame's length; the 19-byte clock frames further down carry 13 hex there.
void TestSystemWindows::functionControlsSend_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("frame");
    // The whole 2 x 3 wall is selected.
    const auto row = [](const char* control, const char* codeAndValue) {
        // The first byte of codeAndValue goes before the block and the wall size, the rest after
        // them. "48 01" becomes E0 10 07 02 48, then 00 00 01 02 for top, left, bottom and right,
        // 02 03 for rows and columns, then 01 and four zeros. The + binds tighter than <<, so the
        // pieces reach the column as one array.
        QTest::newRow(control) << QString::fromLatin1(control)
                               << test::hexArray("E0 10 07 02") + test::hexArray(codeAndValue).left(1)
                + test::hexArray("00 00 01 02 02 03") + test::hexArray(codeAndValue).mid(1)
                + test::hexArray("00 00 00 00");
    };
    // For the radio groups the number at the end of the control name is also the value sent: item
    // 3 of a group sends 03.
    row("RadioGroup1_0", "48 00");
    row("RadioGroup1_1", "48 01");
    row("RadioGroup_Logo_Open_1", "58 01");
    row("RadioGroup_Pictrue_Rotate_3", "59 03");
    row("RadioGroup_Pictrue_Rotate_4", "59 04");
    row("RadioGroup_Time_Display_1", "5A 01");
    row("RadioGroup_Picture_0", "5B 00");
    // Button names do not give the value, so these pairs have to be kept by hand. Button11 to
    // Button15 share code 6A with values 00 to 04, and 00 is the one captioned "Layout off".
    row("Button6", "51 00");
    row("Button7", "51 01");
    row("Button8", "50 00");
    row("Button9", "50 01");
    row("Button11", "6A 00");
    row("Button12", "6A 01");
    row("Button13", "6A 02");
    row("Button14", "6A 03");
    row("Button15", "6A 04");
    row("Button2", "49 00");
}

void TestSystemWindows::functionControlsSend()
{
    // This local variable hides the control() helper, which is why the click below names it in
    // full as test::control.
    QFETCH(QString, control);
    QFETCH(QByteArray, frame);
    Wall wall;
    auto& window = wall.window<gui::TSoft_Configre>();
    window.show();
    test::control<QAbstractButton>(window, control.toLatin1().constData())->click();
    QCOMPARE(wall.sent(int(frame.size())), frame);
}

// Nothing is read back from the boxes: a group shows the item this run last sent, marked in
// its caption, and opening the window sends nothing. An item clicked while the port is closed
// went nowhere and is not shown as sent.
void TestSystemWindows::radioGroupsShowWhatThisRunLastSent()
{
    // The test goes through three states: nothing sent yet, one item sent, and an item clicked
    // while the bus is closed. The window is hidden and shown between them, because a click checks
    // a radio button by itself and only reopening shows what was kept.
    Wall wall;
    auto& window = wall.window<gui::TSoft_Configre>();
    window.show();
    for (QRadioButton* item : window.findChildren<QRadioButton*>())
        QVERIFY2(!item->isChecked(), qPrintable(item->objectName()));
    QCOMPARE(control<QGroupBox>(window, "RadioGroup_Picture")->title(), QStringLiteral("Pictrue Effect"));

    control<QRadioButton>(window, "RadioGroup_Picture_1")->click();
    // Waiting for the whole frame makes sure that the item has really been sent before the window
    // is closed and opened again.
    QCOMPARE(wall.sent(16).size(), 16);
    // The choice is made but its button is not pressed, so it was never sent; after reopening, the
    // box has to be back at index 0.
    control<QComboBox>(window, "onModeBox")->setCurrentIndex(3);
    window.hide();
    // The spy is created after the click above, so its count covers the reopening alone.
    QSignalSpy submitted(&wall.main->session, &session::Session::submitted);
    window.show();
    QCOMPARE(submitted.count(), 0);
    // The comparison runs over the items of all groups, so it proves both that the sent item is
    // checked and that no other one is.
    for (QRadioButton* item : window.findChildren<QRadioButton*>())
        QVERIFY2(item->isChecked() == (item->objectName() == QLatin1String("RadioGroup_Picture_1")),
            qPrintable(item->objectName()));
    QCOMPARE(control<QGroupBox>(window, "RadioGroup_Picture")->title(), QStringLiteral("Pictrue Effect (last sent)"));
    QCOMPARE(control<QGroupBox>(window, "RadioGroup1")->title(), QStringLiteral("Screen Saver"));
    QCOMPARE(
        control<QRadioButton>(window, "RadioGroup_Picture_1")->accessibleName(), QStringLiteral("Pictrue Effect Mod2"));
    QCOMPARE(control<QComboBox>(window, "onModeBox")->currentIndex(), 0);
    QCOMPARE(control<QComboBox>(window, "onModeBox")->count(), 7);
    // The language changes while the window is open: the caption must be translated and still keep
    // its mark. The rest of the test stays in Chinese, hence the Chinese caption at the end.
    wall.main->session.setLanguage(gui::Chinese);
    QCOMPARE(control<QGroupBox>(window, "RadioGroup_Picture")->title(), QStringLiteral("图像清晰度（本次上次发送）"));

    wall.main->session.closePort(link::PortRole::Bus);
    control<QRadioButton>(window, "RadioGroup1_1")->click();
    window.hide();
    window.show();
    QVERIFY(!control<QRadioButton>(window, "RadioGroup1_1")->isChecked());
    QCOMPARE(control<QGroupBox>(window, "RadioGroup1")->title(), QStringLiteral("屏保开关"));
}

// The two timers are told apart by their captions; the layout row reads as one, and the
// window closes by its own button.
void TestSystemWindows::timersAndLayoutAreCaptionedApart()
{
    Wall wall;
    auto& window = wall.window<gui::TSoft_Configre>();
    window.show();
    QCOMPARE(control<QGroupBox>(window, "GroupBox_Clock_Timer")->title(), QStringLiteral("Box power clock"));
    QCOMPARE(control<QGroupBox>(window, "pcTimerGroup")->title(), QStringLiteral("PC power timer"));
    QCOMPARE(control<QGroupBox>(window, "layoutGroup")->title(), QStringLiteral("Tablet/phone layout"));
    QCOMPARE(control<QPushButton>(window, "Button11")->text(), QStringLiteral("Layout off"));
    // The button hides the window and does not destroy it, so the reference can still be asked
    // afterwards.
    control<QPushButton>(window, "ButtonClose")->click();
    QVERIFY(window.isHidden());
}

void TestSystemWindows::irregularMergeIsKeptAndOffered()
{
    Wall wall;
    auto* grid = control<gui::WallGridView>(wall.main->window, "DrawGrid");
    auto* menu = control<QMenu>(wall.main->window, "PopupMenu");
    auto* freeMerge = control<QAction>(wall.main->window, "PItemFreeMerge");
    // Emitting the signal stands for a right click on the grid. The menu's items are looked at
    // after the request, and this first one gives the state before irregular merge is switched on.
    // The menu is hidden again so that the second request opens it anew.
    Q_EMIT grid->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(!freeMerge->isVisible());
    menu->hide();
    auto& window = wall.window<gui::TSoft_Configre>();
    window.show();
    // One click must submit one job and no more. Argument 2 of the signal is the pause that
    // follows the job.
    QSignalSpy queued(&wall.main->session, &session::Session::submitted);
    control<QRadioButton>(window, "RadioGroup_Merge_Mode_1")->click();
    QCOMPARE(wall.sent(16), test::hexArray("E0 10 07 02 61 00 00 01 02 02 03 01 00 00 00 00"));
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued.at(0).at(2).toLongLong(), 0); // no pause after it
    QCOMPARE(storedInteger(wall.dir, Setting::MergeModeSelect), 1);
    // The grid's pop-up menu now offers irregular merge.
    Q_EMIT grid->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(freeMerge->isVisible());
    menu->hide();
}

void TestSystemWindows::clockTimerRefusesAConflict()
{
    Wall wall;
    auto& window = wall.window<gui::TSoft_Configre>();
    window.show();
    // Both times are fixed at 22:30, so the two calls differ in their modes alone.
    const auto setTimes = [&](int offMode, int onMode) {
        chooseBox(window, "offModeBox", offMode);
        chooseBox(window, "offHourBox", 22);
        chooseBox(window, "offMinuteBox", 30);
        chooseBox(window, "onModeBox", onMode);
        chooseBox(window, "onHourBox", 22);
        chooseBox(window, "onMinuteBox", 30);
        control<QPushButton>(window, "Button10")->click();
    };
    // Modes 2 and 1 at the same time contradict each other: one message, and 300 ms of silence on
    // the bus to show that nothing was sent. Taking the message also clears the list for the check
    // after the second call.
    setTimes(2, 1);
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("Time input error!")});
    QCOMPARE(wall.bus.readAll(300ms), QByteArray());

    wall.select({.top = 0, .left = 1, .bottom = 0, .right = 1});
    // With off mode 0 the same two times are accepted. After the block 00 01 00 01 and the wall
    // size 02 03 come the off part 00 16 1E and the on part 02 16 1E, each being mode, hour and
    // minute: 16 hex is 22 and 1E hex is 30.
    setTimes(0, 2);
    QCOMPARE(MessageBox::takeShown(), QStringList());
    QCOMPARE(wall.sent(19), test::hexArray("E0 13 07 02 53 00 01 00 01 02 03 00 16 1E 02 16 1E 00 00"));
}

void TestSystemWindows::updateTimeSetsTheWholeWallsClock()
{
    Wall wall;
    wall.select({.top = 1, .left = 1, .bottom = 1, .right = 1}); // one panel: the clock still goes to the whole wall
    auto& window = wall.window<gui::TSoft_Configre>();
    // A fixed clock makes the frame predictable. The date goes out as 14 1A 0C 13, that is 20, 26,
    // 12 and 19, and the time as 0D 05, that is 13:05. The 59 seconds are dropped and do not round
    // the minute up to 6.
    window.setClock([] { return QDateTime(QDate(2026, 12, 19), QTime(13, 5, 59)); });
    window.show();
    control<QPushButton>(window, "Button_Time_Update")->click();
    QCOMPARE(wall.sent(19), test::hexArray("E0 13 07 02 52 00 00 01 02 02 03 14 1A 0C 13 0D 05 00 00"));
}

void TestSystemWindows::matrixRateTakesOnlyListedRates()
{
    Wall wall;
    auto& window = wall.window<gui::TSoft_Configre>();
    window.show();
    auto* rate = control<QComboBox>(window, "ComboBox1");
    QCOMPARE(rate->currentText(), QStringLiteral("9600")); // the stored index, by default 3
    // The box can be typed into, so a text outside its list is possible. 9601 lies right beside a
    // listed rate, which shows that the text must match and is not taken to the nearest entry.
    rate->setEditText(QStringLiteral("9601"));
    control<QPushButton>(window, "Button3")->click();
    QCOMPARE(MessageBox::takeShown(),
        QStringList{QStringLiteral("'9601' is not one of the listed rates; nothing was stored")});
    QVERIFY(!wall.dir.settingsText().contains("BaudRate"));

    // Index 9 is 115200. The button stores the index and the rate as two settings, and the session
    // takes the new rate at once, without a restart.
    rate->setCurrentIndex(9);
    control<QPushButton>(window, "Button3")->click();
    QCOMPARE(storedInteger(wall.dir, Setting::BaudRateIndex), 9);
    QCOMPARE(storedInteger(wall.dir, Setting::BaudRate), 115200);
    QCOMPARE(wall.main->session.matrixRate(), 115200);
    // Reopening fills the box from the stored choice, so it must show the new rate and not the
    // default.
    window.hide();
    window.show();
    QCOMPARE(rate->currentText(), QStringLiteral("115200"));
}

void TestSystemWindows::pcTimerSwitchesTheMainWindowsTimer()
{
    Wall wall;
    auto& window = wall.window<gui::TSoft_Configre>();
    // The timer belongs to the main window, so it can go on running when the settings window is
    // closed. The settings window only starts and stops it.
    auto* timer = wall.main->window.findChild<QTimer*>(QStringLiteral("Timer_Power"));
    window.show();
    QCOMPARE(control<QComboBox>(window, "Combo_PowerOn_H")->currentIndex(), 7); // the stored times
    QCOMPARE(control<QComboBox>(window, "ComboBox_PowerOn_M")->currentIndex(), 30);
    QCOMPARE(control<QLabel>(window, "timer_text")->text(), QStringLiteral("Timer close"));
    // Only the power-off time is changed, to 23:05. One press of Button4 then has to do three
    // things: store the times, start the timer and store the switch as 1.
    chooseBox(window, "ComboBox_PowerOff_H", 23);
    chooseBox(window, "ComboBox_PowerOff_M", 5);
    control<QPushButton>(window, "Button4")->click();
    QVERIFY(timer->isActive());
    QCOMPARE(control<QLabel>(window, "timer_text")->text(), QStringLiteral("Timer open"));
    QCOMPARE(storedInteger(wall.dir, Setting::TimerPowerOffHour), 23);
    QCOMPARE(storedInteger(wall.dir, Setting::TimerPowerOffMinute), 5);
    QVERIFY(wall.dir.settingsText().contains("Timer_Enabled=1"));

    // Switching off stops the timer at once and is stored as well, so that the two do not
    // disagree.
    control<QPushButton>(window, "Button5")->click();
    QVERIFY(!timer->isActive());
    QCOMPARE(control<QLabel>(window, "timer_text")->text(), QStringLiteral("Timer close"));
    QVERIFY(wall.dir.settingsText().contains("Timer_Enabled=0"));
}

void TestSystemWindows::remoteKeysQueueWithTheRegionPause()
{
    Wall wall;
    // Only the columns change, which leaves 2 rows by 2 columns. The frames below therefore carry
    // 01 00 01 00 for the block and 02 02 for the wall; the key's own code follows, 62 or 16.
    wall.main->session.editWall([&](files::SceneSlot& live) { live.scene.columns = 2; });
    wall.select({.top = 1, .left = 0, .bottom = 1, .right = 0}); // panel (1, 0) of a 2 x 2 wall
    auto& remote = wall.window<gui::TFormIR>();
    remote.show();
    const QByteArray ok = test::hexArray("E0 10 07 02 21 01 00 01 00 02 02 62 00 00 00 00");
    const QByteArray up = test::hexArray("E0 10 07 02 21 01 00 01 00 02 02 16 00 00 00 00");
    // Has to exist before the first click, or the first departure would be missed and there would
    // be no gap to measure.
    test::LeaveTimes left(wall.main->session.runner());
    // The clicks follow each other without waiting, so the second key has to queue behind the
    // first. The read below then shows that both arrive whole and in the order they were pressed.
    control<QPushButton>(remote, "Button5")->click();
    control<QPushButton>(remote, "Button1")->click();
    QCOMPARE(wall.sent(int(ok.size() + up.size())), ok + up);
    QVERIFY(left.waitFor(2));
    // Never shorter than the region pause; room above for a loaded machine.
    QVERIFY2(left.gapMs(0) >= 100 && left.gapMs(0) < 180, qPrintable(QString::number(left.gapMs(0))));
}

void TestSystemWindows::remoteWorksFromTheKeyboard()
{
    Wall wall;
    auto& remote = wall.window<gui::TFormIR>();
    remote.show();
    // The table in core names each key's control and says whether it is enabled, and the window
    // must agree with it. The name is passed on through data() as a C string, so the table's names
    // have to end in a null character.
    for (const system::RemoteKey& key : system::remoteKeys()) {
        auto* button = control<QPushButton>(remote, key.control.data());
        QCOMPARE(button->isEnabled(), key.enabled);
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
    }
    auto* exit = control<QPushButton>(remote, "Button9");
    exit->setFocus();
    // Space presses a focused button, so the key goes out without a mouse. The block is the whole
    // wall, which is still selected from the set-up.
    QTest::keyClick(exit, Qt::Key_Space);
    QCOMPARE(wall.sent(16), test::hexArray("E0 10 07 02 21 00 00 01 02 02 03 D6 00 00 00 00"));
    QTest::keyClick(control<QPushButton>(remote, "btnClose"), Qt::Key_Space);
    QVERIFY(!remote.isVisible());
}

void TestSystemWindows::productChoiceSwitchesSourcesAtOnce()
{
    Wall wall;
    gui::TFormMain& main = wall.main->window;
    auto* sources = control<QComboBox>(main, "RadioGroupMergeSource");
    QVERIFY(sources);
    QStringList before;
    for (int i = 0; i < sources->count(); ++i)
        before << sources->itemText(i);
    auto& settings = wall.window<gui::TSoft_Configre>();
    settings.show();
    // Starts the PC timer, so that there is something for the change of product to stop. Without
    // it the last timer check would pass for nothing.
    control<QPushButton>(settings, "Button4")->click();
    settings.hide();
    auto* timer = main.findChild<QTimer*>(QStringLiteral("Timer_Power"));
    QVERIFY(timer->isActive());

    auto& product = wall.window<gui::TForm_Product_Select>();
    product.show();
    auto* type = control<QComboBox>(product, "Combo_Product_Type");
    QCOMPARE(type->currentIndex(), 0);
    QCOMPARE(type->itemText(2), QStringLiteral("RK300"));
    // Choosing a type does nothing yet; Button1 applies it. The window then closes, the main
    // window takes the type, and it is stored.
    type->setCurrentIndex(2);
    control<QPushButton>(product, "Button1")->click();

    QVERIFY(!product.isVisible());
    QCOMPARE(main.productType(), 2);
    QCOMPARE(storedInteger(wall.dir, Setting::ProductType), 2);
    // The texts are compared and not just their number, because two product types could offer
    // equally many sources.
    QStringList after;
    for (int i = 0; i < sources->count(); ++i)
        after << sources->itemText(i);
    QVERIFY2(after != before, qPrintable(after.join(QLatin1Char(','))));
    QVERIFY(!timer->isActive());
    QVERIFY(wall.dir.settingsText().contains("Timer_Enabled=1")); // the stored switch stays

    // Closing another way changes nothing.
    product.show();
    type->setCurrentIndex(0);
    product.reject();
    QCOMPARE(main.productType(), 2);
}

void TestSystemWindows::aboutBoxShowsTheBuildsVersion()
{
    Wall wall;
    auto& about = wall.window<gui::TFormAbout>();
    about.show();
    // The expected text is made from TESSARA_VERSION, so it follows the build and needs no editing
    // for a release. QStringLiteral needs that macro to be a string literal.
    QCOMPARE(control<QLabel>(about, "LabelVersion")->text(),
        QStringLiteral("Tessara Control System V") + QStringLiteral(TESSARA_VERSION));
    QVERIFY(!control<QLabel>(about, "Image1")->pixmap().isNull());
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    control<QPushButton>(about, "ButtonClose")->click();
    QVERIFY(!about.isVisible());
}

// The test class is defined in this source file and not in a header, so its moc output has to be
// included after it.
QTEST_MAIN(TestSystemWindows)
#include "test_system_windows.moc"
