// The matrix roll polling window as the operator meets it: the groups, the input dialog,
// Clear All and Save, polling on the main window's timer through the AV switcher's own port
// (end to end on pseudo-terminals, the window answering during each tick), stopping at once,
// scene roll polling and matrix roll polling excluding each other, and both windows following
// polling switched by a request.

#include "matrixwindows.h"

#include "gui/matrix/matrixrolling.h"
#include "gui/widgets/messagebox.h"
#include "support/leavetimes.h"
#include "support/mainwindow.h"
#include "support/storedsettings.h"
#include "support/tempdatadir.h"

#include "core/app/polling.h"
#include "core/matrix/rollgroups.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

#include <mutex>
#include <thread>

using namespace tessara;
using namespace tessara::test;
using namespace std::chrono_literals;
using gui::MessageBox;
using gui::TForm_Matrix_Rolling;
using gui::TFormMain;
using Clock = std::chrono::steady_clock;

namespace {

// Exercises matrix roll polling through the main window's real controls, found by object name.
// RollWall supplies the settings, two pseudo-terminals and the program; ticking the polling box
// starts the timer, each tick sends the commands of one ticked group, and the far end of the AV
// terminal hands back the bytes with their times. Tests that send nothing to a switcher mostly
// start from a plain data directory. Reading a terminal blocks, so while polling has to go on the
// read runs in a second thread and the GUI thread keeps its event loop turning.
constexpr char kRolling[] = "Form_Matrix_Rolling";

TForm_Matrix_Rolling& rolling(const TFormMain& window)
{
    return *control<TForm_Matrix_Rolling>(window, kRolling);
}

gui::WallGridView& rollGrid(const TFormMain& window)
{
    return *in<gui::WallGridView>(window, kRolling, "DrawGrid_Matrix_Rolling");
}

QListWidget& groupList(const TFormMain& window)
{
    return *in<QListWidget>(window, kRolling, "CheckListBox_Roll_Group");
}

QCheckBox& pollingBox(const TFormMain& window)
{
    return *in<QCheckBox>(window, kRolling, "CheckBox_Rolling");
}

QTimer& rollTimer(const TFormMain& window)
{
    return *control<QTimer>(window, "TimerMatrixRoll");
}

QDialog& inputDialog(const TFormMain& window)
{
    return *control<QDialog>(rolling(window), "Form_Matrix_Roll_Input_Set");
}

// The linkage box opens the ticked own ports.
void openAvPort(TFormMain& window)
{
    // A click toggles the box, so the program must have started with linkage off; RollWall stores
    // MATRIX_ENABLED=0 for this.
    control<QCheckBox>(window, "Matrix_Enabled")->click();
    QVERIFY(window.session().port(link::PortRole::AvMatrix).IsOpened());
}

void openRolling(TFormMain& window)
{
    control<QAction>(window, "ItemMatrixRolling")->trigger();
    // A failed QVERIFY returns from this helper only: the calling test is marked as failed but
    // runs on.
    QVERIFY(rolling(window).isVisible());
}

QString shown(const TFormMain& window, int row, int column)
{
    // The painter gives a cell as separate lines; joined with a blank, input 6 on output 2 reads
    // "I : 6 O: 2".
    return rollGrid(window).cellPainter()->lines(row, column).join(QLatin1Char(' '));
}

void setWall(tessara::test::MainWindow& main, int rows, int columns)
{
    // Rows and columns are stored in eight bits, so a value above 255 would wrap. The tests here
    // set the size before they open the window.
    main.session.editWall([&](files::SceneSlot& live) {
        live.scene.rows = static_cast<std::uint8_t>(rows);
        live.scene.columns = static_cast<std::uint8_t>(columns);
    });
}

// The five controls that polling locks.
bool lockedControlsEnabled(const TFormMain& window, bool enabled)
{
    const std::array<const char*, 5> names = {"CheckListBox_Roll_Group", "Button4", "Button2", "internal", "Button1"};
    // All five must be in the state asked for: with some locked and some free, the answer is false
    // for either value of `enabled`.
    return std::all_of(names.begin(), names.end(),
        [&](const char* name) { return in<QWidget>(window, kRolling, name)->isEnabled() == enabled; });
}

// Group 2 ("2" in the list): panels 1 and 2; group 5 ("5"): panels 1 and 4.
const QByteArray kTwoGroups = "[MatrixRoll1]\r\nEnable=1\r\nSubRoll_In0=5\r\nSubRoll_In1=6\r\n"
                              "[MatrixRoll4]\r\nEnable=1\r\nSubRoll_In0=7\r\nSubRoll_In3=8\r\n";

// The program on a 2 x 2 wall: the AV switcher (model 0 at address 3) on its own port COM4
// (opened by the linkage box), the bus on COM3, panel n on AV output n. Delay index 6 is
// 200 ms after each switcher command.
struct RollWall {
    // The groups are spliced in between two sections, so the text passed must begin with its own
    // section header and end with a line break. Panel 1 gets no output line, because an output
    // that is not stored counts as 1.
    explicit RollWall(const QByteArray& groups = kTwoGroups, int delayIndex = 6)
        : dir("[Normal]\r\nSSCOM=1\r\nAV_MATRIX_TYPE_NO=1\r\nAV_MATRIX_ID=3\r\nAV_Matrix_Only_Enabled=1\r\n"
              "AvMatrix_Port=4\r\nBaudRate=9600\r\nMATRIX_ENABLED=0\r\nMatrix_delay_time="
            + QByteArray::number(delayIndex)
            + "\r\n[Matrix out]\r\nMatrix_AV_Output2=2\r\nMatrix_AV_Output3=3\r\nMatrix_AV_Output4=4\r\n" + groups
            + "[Ports]\r\nCOM3=" + device(bus) + "\r\nCOM4=" + device(av) + "\r\n")
        , main(dir.path())
    {
    }
    // The order of the members is the order of construction: the settings text needs the device
    // paths of both terminals, and the program needs the directory with that text. Destruction
    // runs the other way, so the program is gone before its terminals and files.
    PtyPair bus;
    PtyPair av;
    const TempDataDir dir;
    tessara::test::MainWindow main;
    TFormMain& window = main.window;
};

// Builds the command for address 3, the AV_MATRIX_ID in RollWall's settings: input 5 to output 1
// gives "PA03SW0501NT". Numbers are padded to two digits, so a command is 12 bytes long while both
// stay below 100; the reads below count on that.
QByteArray avSwitch(int input, int output)
{
    return QStringLiteral("PA03SW%1%2NT")
        .arg(input, 2, 10, QLatin1Char('0'))
        .arg(output, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// Records when a widget was painted.
class PaintTimes : public QObject {
public:
    // The filter only sees events of the widget it is installed on, and Qt drops it when this
    // object is destroyed.
    explicit PaintTimes(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            times.push_back(Clock::now());
        // False passes the event on; true would swallow it and the widget would no longer paint.
        return false;
    }
    // Both ends are excluded, and with no paints recorded the answer is false.
    [[nodiscard]] bool anyBetween(Clock::time_point from, Clock::time_point to) const
    {
        return std::any_of(times.begin(), times.end(), [&](Clock::time_point t) { return t > from && t < to; });
    }
    std::vector<Clock::time_point> times;
};

} // namespace

// Each test builds its own program and settings, so the tests do not depend on the order they run
// in.
class TestMatrixRolling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. With automatic answers a message box cannot hold up
    // the run, and its text is kept for takeShown().
    void init() { MessageBox::setAutoAnswer(true); }
    void cleanup() { MessageBox::setAutoAnswer(false); }
    void shownWithTheGroupsReadAtStartUp();
    void pollingSwitchesTheTickedGroupsInTurnOnTheAvPort();
    void uncheckingStopsAtOnceAndDropsTheRestOfTheTick();
    void pollingNeedsATickedGroup();
    void theInputDialogSetsTheCell_data();
    void theInputDialogSetsTheCell();
    void clearAllClearsTheGroupShownOnly();
    void saveWritesTheWallsPanels();
    void panelsAbove100AreRefused();
    void sceneAndMatrixRollPollingExcludeEachOther();
    void requestsSwitchPollingAndTheWindowsFollow();
};

void TestMatrixRolling::shownWithTheGroupsReadAtStartUp()
{
    RollWall wall;
    TFormMain& window = wall.window;
    QVERIFY(control<QAction>(window, "ItemMatrixRolling")->isEnabled());
    // The timer exists from the start but must stay idle until polling is switched on.
    QVERIFY(!rollTimer(window).isActive());
    openRolling(window);
    QCOMPARE(rolling(window).windowTitle(), QStringLiteral("Roll Polling"));
    QCOMPARE(pollingBox(window).text(), QStringLiteral("Roll Polling Enabled"));
    QCOMPARE(in<QPushButton>(window, kRolling, "Button4")->text(), QStringLiteral("Clear All"));
    QVERIFY(rolling(window).windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(groupList(window).count(), 25);
    QCOMPARE(groupList(window).currentRow(), 0);
    for (int g = 0; g < 25; ++g) {
        QCOMPARE(groupList(window).item(g)->text(), QString::number(g + 1));
        // Sections and list rows count from 0 and the labels from 1: MatrixRoll1 and MatrixRoll4
        // are rows 1 and 4, labelled "2" and "5".
        QCOMPARE(groupList(window).item(g)->checkState() == Qt::Checked, g == 1 || g == 4);
    }
    QCOMPARE(groupList(window).item(3)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Roll group 4"));
    // Interval 0, never stored: polling starts with the default of five seconds.
    QCOMPARE(in<QLineEdit>(window, kRolling, "internal")->text(), QStringLiteral("5"));
    QCOMPARE(in<QLineEdit>(window, kRolling, "Edit_Counter")->text(), QStringLiteral("25"));

    groupList(window).setCurrentRow(1);
    QCOMPARE(rolling(window).currentGroup(), 1);
    QCOMPARE(shown(window, 0, 1), QStringLiteral("I : 6 O: 2"));
    QCOMPARE(rollGrid(window).cellPainter()->describe(0, 1), QStringLiteral("Panel 2, input 6, output 2"));
    // Cell (1, 1) is panel 4 of the 2 x 2 wall. Group 2 stores no SubRoll_In3, and an input that
    // is not stored reads as 0.
    QCOMPARE(shown(window, 1, 1), QStringLiteral("I : 0 O: 4"));
}

void TestMatrixRolling::pollingSwitchesTheTickedGroupsInTurnOnTheAvPort()
{
    RollWall wall;
    TFormMain& window = wall.window;
    openAvPort(window);
    openRolling(window);
    // Has to listen before polling starts, or the first command would be missing and all the gaps
    // below would shift by one.
    test::LeaveTimes left(wall.main.session.runner());
    pollingBox(window).setChecked(true);
    QVERIFY(wall.main.session.rollPollingRunning());
    QVERIFY(rollTimer(window).isActive());
    QCOMPARE(rollTimer(window).interval(), 5000);
    QVERIFY(lockedControlsEnabled(window, false));

    // Repainted all along: the window answers while the ticks go out.
    PaintTimes paints(rollGrid(window));
    QTimer repaint;
    // Bound to the grid as receiver; qOverload picks the update() without arguments. These updates
    // make a paint due every 20 ms or so, whether or not polling changes anything on the screen.
    QObject::connect(&repaint, &QTimer::timeout, &rollGrid(window), qOverload<>(&QWidget::update));
    repaint.start(20);

    // A new interval restarts a running timer, so the 300 ms count from here and the five seconds
    // already begun are dropped.
    rollTimer(window).setInterval(300); // the same rule, without waiting five seconds a turn
    // Three ticks of two commands: group 2 (5 to 1, 6 to 2), group 5 (7 to 1, 8 to 4), then group
    // 2 again, since the turn wraps round and skips the unticked groups. That makes 6 x 12 = 72
    // bytes.
    const QByteArray expected
        = avSwitch(5, 1) + avSwitch(6, 2) + avSwitch(7, 1) + avSwitch(8, 4) + avSwitch(5, 1) + avSwitch(6, 2);
    std::vector<PtyPair::Chunk> chunks;
    std::atomic<bool> done = false;
    // The read blocks, while the roll timer needs the GUI thread's event loop. The 6 s limit lies
    // below the 7 s waited for `done`, so a read that comes up short still ends in time to be
    // joined; destroying an unjoined thread would end the whole program.
    std::thread reader([&] {
        chunks = wall.av.readTimed(int(expected.size()), 6s);
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 7000);
    reader.join();
    repaint.stop();

    QCOMPARE(received(chunks), expected);
    // The pauses keep the commands apart, so each arrives as a chunk of its own; the index
    // arithmetic below relies on it.
    QCOMPARE(chunks.size(), std::size_t(6));
    QVERIFY(left.waitFor(6));
    // Six commands have five gaps. Gaps 0, 2 and 4 lie inside a tick, 1 and 3 between two ticks:
    // there 200 ms pause + 300 ms interval = 500 ms, or 485 ms with a timer 5 % early, just above
    // the limit of 480.
    for (std::size_t i = 0; i < 5; ++i) {
        if (i % 2 == 0) // inside a tick the 200 ms matrix pause (150 ms would be the next lower delay index)
            QVERIFY2(left.gapMs(i) >= 200 && left.gapMs(i) < 400, qPrintable(QString::number(left.gapMs(i))));
        else // the pause, then the interval counted from the end of the tick's plan (a coarse
             // timer may fire up to 5 % early)
            QVERIFY2(left.gapMs(i) > 480 && left.gapMs(i) < 900, qPrintable(QString::number(left.gapMs(i))));
    }
    // Chunks i and i + 1 are the two commands of one tick. A paint between them shows that the GUI
    // thread did not sit out the 200 ms pause; with one due every 20 ms there are about ten
    // chances. A failure prints the number of the tick, from 0.
    for (std::size_t i = 0; i < 6; i += 2)
        QVERIFY2(paints.anyBetween(chunks[i].at, chunks[i + 1].at), qPrintable(QString::number(i / 2)));
    QVERIFY(wall.bus.readAll(50ms).isEmpty()); // the AV switcher has its own port

    pollingBox(window).setChecked(false);
    QVERIFY(!wall.main.session.rollPollingRunning());
    QVERIFY(!rollTimer(window).isActive());
    QVERIFY(lockedControlsEnabled(window, true));
}

void TestMatrixRolling::uncheckingStopsAtOnceAndDropsTheRestOfTheTick()
{
    // Four inputs in one group make a tick of four commands, a second apart, which leaves ample
    // time to stop it after the first.
    RollWall wall("[MatrixRoll0]\r\nEnable=1\r\nSubRoll_In0=1\r\nSubRoll_In1=2\r\nSubRoll_In2=3\r\nSubRoll_In3=4\r\n",
        22); // 1000 ms pauses
    TFormMain& window = wall.window;
    openAvPort(window);
    openRolling(window);
    // Set before polling starts, because polling locks this field; the 1 is in seconds and becomes
    // 1000 ms on the timer.
    in<QLineEdit>(window, kRolling, "internal")->setText(QStringLiteral("1"));
    pollingBox(window).setChecked(true);
    QCOMPARE(rollTimer(window).interval(), 1000);
    std::vector<PtyPair::Chunk> first;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        // Twelve bytes are exactly one command, so the reader returns while the other three are
        // still to come.
        first = wall.av.readTimed(12, 3s);
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 4000); // the first command of the tick, its pause running
    reader.join();
    QCOMPARE(received(first), avSwitch(1, 1));
    pollingBox(window).setChecked(false);
    QVERIFY(!wall.main.session.rollPollingRunning());
    QVERIFY(!rollTimer(window).isActive());
    // 1500 ms outlasts both the 1000 ms pause and the 1000 ms interval, so a leftover command or a
    // further tick would show up here.
    QVERIFY(wall.av.readAll(1500ms).isEmpty());
}

void TestMatrixRolling::pollingNeedsATickedGroup()
{
    const TempDataDir dir;
    tessara::test::MainWindow main(dir.path());
    TFormMain& window = main.window;
    openRolling(window);
    // Empties the list of messages, so that the comparison below sees only what ticking the box
    // brings up.
    MessageBox::takeShown();
    pollingBox(window).setChecked(true);
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("Please select matrix list!")});
    // A refused start has to take back the tick itself and leave no trace: no timer, no running
    // state, no locked controls.
    QVERIFY(!pollingBox(window).isChecked());
    QVERIFY(!rollTimer(window).isActive());
    QVERIFY(!main.session.rollPollingRunning());
    QVERIFY(lockedControlsEnabled(window, true));

    groupList(window).item(3)->setCheckState(Qt::Checked); // shows the group it ticks
    QCOMPARE(rolling(window).currentGroup(), 3);
    pollingBox(window).setChecked(true);
    QVERIFY(MessageBox::takeShown().isEmpty());
    QVERIFY(rollTimer(window).isActive());
    pollingBox(window).setChecked(false);
}

void TestMatrixRolling::theInputDialogSetsTheCell_data()
{
    QTest::addColumn<int>("position"); // -1: "Exit"
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("expected");
    // The list starts at "Input 0", so a position equals its input number; the 501 items are
    // inputs 0 to 500.
    QTest::newRow("Input 12") << 12 << QStringLiteral("Input 12") << 12;
    QTest::newRow("from 400 on, two blanks") << 400 << QStringLiteral("Input  400") << 400;
    QTest::newRow("Input 0 leaves the panel alone") << 0 << QStringLiteral("Input 0") << 0;
    // The 6 is what group 2 stores for panel 2, so leaving by "Exit" must show it unchanged.
    QTest::newRow("Exit keeps the input") << -1 << QString() << 6;
}

void TestMatrixRolling::theInputDialogSetsTheCell()
{
    QFETCH(int, position);
    QFETCH(QString, item);
    QFETCH(int, expected);
    RollWall wall;
    TFormMain& window = wall.window;
    openRolling(window);
    // The edit goes to the group on show, so group 2 is chosen before the cell is clicked.
    groupList(window).setCurrentRow(1);
    auto* inputs = control<QComboBox>(inputDialog(window), "ComboBox1");
    QCOMPARE(inputs->count(), 501);
    if (position >= 0)
        QCOMPARE(inputs->itemText(position), item);
    // The answer is queued before the double click, because a modal dialog can hold up the call
    // that opens it until it is closed.
    answerNextDialog(inputDialog(window), position);
    doubleClickCell(rollGrid(window), 0, 1); // panel 2
    QTRY_VERIFY(!inputDialog(window).isVisible());
    QCOMPARE(shown(window, 0, 1), QStringLiteral("I : %1 O: 2").arg(expected));
    QCOMPARE(window.findChild<gui::TForm_Matrix_Rolling*>()->currentGroup(), 1);
}

void TestMatrixRolling::clearAllClearsTheGroupShownOnly()
{
    RollWall wall;
    TFormMain& window = wall.window;
    openRolling(window);
    // Row 4 is group 5, which stores input 7 for panel 1 and 8 for panel 4. Both must drop to 0,
    // while the outputs 1 and 4 stay, as they belong to the output table and not to the group.
    groupList(window).setCurrentRow(4);
    in<QPushButton>(window, kRolling, "Button4")->click();
    QCOMPARE(shown(window, 0, 0), QStringLiteral("I : 0 O: 1"));
    QCOMPARE(shown(window, 1, 1), QStringLiteral("I : 0 O: 4"));
    groupList(window).setCurrentRow(1);
    QCOMPARE(shown(window, 0, 0), QStringLiteral("I : 5 O: 1"));
    QCOMPARE(shown(window, 0, 1), QStringLiteral("I : 6 O: 2"));
}

void TestMatrixRolling::saveWritesTheWallsPanels()
{
    RollWall wall;
    TFormMain& window = wall.window;
    setWall(wall.main, 2, 3);
    openRolling(window);
    groupList(window).item(1)->setCheckState(Qt::Unchecked);
    // Ticking a row also makes it the current one, so the double click below edits group 8.
    groupList(window).item(7)->setCheckState(Qt::Checked);
    answerNextDialog(inputDialog(window), 9);
    doubleClickCell(rollGrid(window), 1, 2); // panel 6 of group 8
    QTRY_VERIFY(!inputDialog(window).isVisible());
    // Text that is no number must not stop the saving: the field falls back to 5, and 5 is stored.
    in<QLineEdit>(window, kRolling, "internal")->setText(QStringLiteral("abc"));
    MessageBox::takeShown();
    in<QPushButton>(window, kRolling, "Button2")->click();
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("Save Ok!")});
    QCOMPARE(in<QLineEdit>(window, kRolling, "internal")->text(), QStringLiteral("5"));

    QCOMPARE(storedInteger(wall.dir, files::Setting::RollTimeInterval), 5);
    QCOMPARE(storedInteger(wall.dir, {files::Setting::RollEnable, 1}), 0);
    QCOMPARE(storedInteger(wall.dir, {files::Setting::RollEnable, 7}), 1);
    // These indices count from 0: group 8 is 7 and panel 6 is 5. Panel 6 is cell (1, 2) of the 2 x
    // 3 wall: 1 * 3 + 2 + 1.
    QCOMPARE(storedInteger(wall.dir, {files::Setting::RollInput, 7, 5}), 9);
    // Unticking group 2 only clears its Enable entry; its inputs are kept.
    QCOMPARE(storedInteger(wall.dir, {files::Setting::RollInput, 1, 1}), 6);
    const QByteArray text = wall.dir.settingsText();
    // Each of the 25 groups writes the six panels of the wall, In0 to In5, ticked or not. The "="
    // in the search text keeps In5 from matching In50 and the like.
    QCOMPARE(text.count("SubRoll_In5="), 25);
    QCOMPARE(text.count("SubRoll_In6="), 0);
    QCOMPARE(text.count("SubRoll_In3="), 25); // group 5's panel 4, read at start-up, written again
}

void TestMatrixRolling::panelsAbove100AreRefused()
{
    const TempDataDir dir;
    tessara::test::MainWindow main(dir.path());
    TFormMain& window = main.window;
    // 11 x 10 gives 110 panels, more than the 100 of a group; cell (10, 0) is panel 10 * 10 + 0 +
    // 1 = 101, the first one outside.
    setWall(main, 11, 10);
    openRolling(window);
    QCOMPARE(shown(window, 10, 0), QStringLiteral("I : - O: -"));
    QCOMPARE(rollGrid(window).cellPainter()->describe(10, 0), QStringLiteral("Panel 101, not in the roll groups"));
    MessageBox::takeShown();
    doubleClickCell(rollGrid(window), 10, 0);
    QCOMPARE(MessageBox::takeShown(),
        QStringList{QStringLiteral("Panel 101 is not in the roll groups: a group holds panels 1 to 100")});
    QVERIFY(!inputDialog(window).isVisible());
}

void TestMatrixRolling::sceneAndMatrixRollPollingExcludeEachOther()
{
    // Both kinds of polling need something to roll, or they would be refused for an empty list and
    // not because of each other.
    const TempDataDir dir("[MatrixRoll0]\r\nEnable=1\r\n[SenceRoll]\r\nSenceList=1\r\n");
    tessara::test::MainWindow main(dir.path());
    TFormMain& window = main.window;
    auto& sceneBox = *in<QCheckBox>(window, "ModePreset", "CheckBox_Sence_Rolling");
    openRolling(window);
    MessageBox::takeShown();

    pollingBox(window).setChecked(true);
    QVERIFY(main.session.rollPollingRunning());
    sceneBox.setChecked(true);
    QCOMPARE(MessageBox::takeShown(),
        QStringList{QStringLiteral("Scene roll polling was not switched on: matrix roll polling is running. Stop "
                                   "matrix roll polling first.")});
    QVERIFY(!sceneBox.isChecked());
    QVERIFY(!control<QTimer>(window, "TimerSense")->isActive());
    // The wall size is refused too.
    control<QPushButton>(window, "btnMatrixSet")->click();
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("Please stop matrix roll polling!")});
    // Matrix polling has to end here, so that the second half can try the exclusion the other way
    // round.
    pollingBox(window).setChecked(false);

    sceneBox.setChecked(true);
    QVERIFY(control<QTimer>(window, "TimerSense")->isActive());
    pollingBox(window).setChecked(true);
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("Scene Roll Polling is running,Please close it!")});
    QVERIFY(!pollingBox(window).isChecked());
    QVERIFY(!rollTimer(window).isActive());
    QVERIFY(!main.session.rollPollingRunning());
    QVERIFY(lockedControlsEnabled(window, true));
    sceneBox.setChecked(false);
}

// A request (or a schedule entry) switches polling with what is stored: the windows
// show it as if their own box had been ticked, a window built while it runs shows it too, and
// stopping makes them editable again. No message stands in the way of the request.
void TestMatrixRolling::requestsSwitchPollingAndTheWindowsFollow()
{
    // SenceList is a bit mask: 6 is binary 110, so entries 1 and 2 are ticked, counted from 0.
    const TempDataDir dir("[MatrixRoll0]\r\nEnable=1\r\n[MatrixRoll]\r\nRoll_Time_Interval=8\r\n"
                          "[SenceRoll]\r\nSenceList=6\r\nSenceRollInternal=3\r\n");
    tessara::test::MainWindow main(dir.path());
    TFormMain& window = main.window;
    auto* polling = window.findChild<app::Polling*>();
    QVERIFY(polling != nullptr);
    auto* status = control<QPushButton>(window, "pollingStatus");
    MessageBox::takeShown();
    openRolling(window); // an open window follows; the one built late below starts from the state

    // Takes group and interval from the settings and not from the window: the stored 8 becomes
    // 8000 ms.
    QCOMPARE(polling->startStoredRoll(), app::PollRefusal::None);
    QVERIFY(pollingBox(window).isChecked());
    QVERIFY(lockedControlsEnabled(window, false));
    QCOMPARE(in<QLineEdit>(window, kRolling, "internal")->text(), QStringLiteral("8"));
    QCOMPARE(rollTimer(window).interval(), 8000);
    QCOMPARE(status->text(), QStringLiteral("Matrix roll polling running (click to stop)"));
    {
        // Built while polling runs, it has missed the start and must take its state from the
        // session or the polling object. The block destroys it before polling stops.
        TForm_Matrix_Rolling late(main.session, *polling, nullptr);
        QVERIFY(control<QCheckBox>(late, "CheckBox_Rolling")->isChecked());
        QVERIFY(!control<QWidget>(late, "CheckListBox_Roll_Group")->isEnabled());
    }
    polling->stopRoll();
    QVERIFY(!pollingBox(window).isChecked());
    QVERIFY(lockedControlsEnabled(window, true));
    // Asked relative to the window, so the answer is about the button's own hiding and does not
    // depend on the window being on screen.
    QVERIFY(!status->isVisibleTo(&window));

    // The preset window's unsaved ticks give way to the stored list that polls.
    auto& list = *in<QListWidget>(window, "ModePreset", "CheckListBox_Sence");
    // Entry 0 is not in the stored list, so the loop below fails if this unsaved tick survives the
    // request.
    list.item(0)->setCheckState(Qt::Checked);
    QCOMPARE(polling->startStoredScenes(), app::PollRefusal::None);
    QVERIFY(in<QCheckBox>(window, "ModePreset", "CheckBox_Sence_Rolling")->isChecked());
    for (int entry = 0; entry < 16; ++entry)
        QCOMPARE(list.item(entry)->checkState() == Qt::Checked, entry == 1 || entry == 2);
    QVERIFY(!list.isEnabled());
    QCOMPARE(in<QLineEdit>(window, "ModePreset", "Sence_Rolling_Internal")->text(), QStringLiteral("3"));
    QCOMPARE(control<QTimer>(window, "TimerSense")->interval(), 5000);
    QCOMPARE(status->text(), QStringLiteral("Scene roll polling running (click to stop)"));
    // The status button stops whichever polling is running, and the preset window must follow as
    // it does for a request.
    status->click();
    QVERIFY(!in<QCheckBox>(window, "ModePreset", "CheckBox_Sence_Rolling")->isChecked());
    QVERIFY(list.isEnabled());
    QVERIFY(!main.session.scenePollingRunning());
    QVERIFY(MessageBox::takeShown().isEmpty());
}

QTEST_MAIN(TestMatrixRolling)
#include "test_matrixrolling.moc"
