// The wall commands from the main window, end to end on pseudo-terminals: what reaches the
// bus and the switcher ports, in which order and with which gaps, and the window staying
// usable while it is sent.

#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/hexbytes.h"
#include "support/leavetimes.h"
#include "support/mainwindow.h"
#include "support/ptypair.h"
#include "support/storedsettings.h"
#include "support/tempdatadir.h"

#include "core/files/settings.h"
#include "core/files/wallscene.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <thread>

using namespace tessara;
using namespace std::chrono_literals;
using gui::MessageBox;
using gui::TFormMain;
using test::control;
using test::PtyDrain;
using test::PtyPair;
using test::storedInteger;
using test::TempDataDir;

namespace {

QByteArray device(const PtyPair& pty)
{
    // The terminal's path in the form the settings text needs, to stand behind "COM3=" or "COM4=".
    return QByteArray::fromStdString(pty.devicePath());
}

// A 2 x 2 wall on product type 1, source entry "VGA", the SAMPLEX_VGA switcher (address 3,
// input 3) with panel n on output n, the bus on COM3 opened at start-up, delay index 3.
QByteArray wallSettings(const PtyPair& bus, const QByteArray& extra = {})
{
    // The order of the sections matters to callers. What they pass as extra lands in [Normal],
    // ahead of [Matrix out], and the text ends inside [Ports], so a further port line can simply
    // be appended.
    return "[Normal]\r\nSSCOM=1\r\nProduct_Type=1\r\nSource_Select=2\r\nVGA_MATRIX_TYPE_NO=1\r\nMatrix_delay_time=3\r\n"
           "MATRIX_ENABLED=1\r\nInputID=0\r\n"
        + extra
        + "[Matrix out]\r\nMatrix_VGA_Output1=1\r\nMatrix_VGA_Output2=2\r\nMatrix_VGA_Output3=3\r\n"
          "Matrix_VGA_Output4=4\r\n[Ports]\r\nCOM3="
        + device(bus) + "\r\n";
}

QByteArray switchTo(int output)
{
    // The zero before the output is part of the fixed text, so this holds for outputs of one
    // digit: switchTo(2) gives PV03SW0302NT, 12 bytes.
    return "PV03SW030" + QByteArray::number(output) + "NT";
}

// The VGA switcher on a port of its own (COM4), linkage off.
QByteArray vgaOwnPortSettings(const PtyPair& bus, const PtyPair& vga)
{
    // Linkage is switched off by replacing the line that wallSettings() wrote. The match is
    // case-sensitive, so VGA_Matrix_Only_Enabled keeps its 1. The COM4 line goes last because
    // [Ports] is the section still open there.
    return wallSettings(bus, "VGA_Matrix_Only_Enabled=1\r\nVgaMatrix_Port=4\r\nBaudRate=9600\r\n")
               .replace("MATRIX_ENABLED=1", "MATRIX_ENABLED=0")
        + "COM4=" + device(vga) + "\r\n";
}

} // namespace

// Each test creates its terminals first, then the data directory, then the window. Locals are
// destroyed in reverse, so the window is gone before the directory and the terminals it works on.
// The window is not shown in these tests; controls are clicked directly.
class TestWallCommandsWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { MessageBox::setAutoAnswer(true); }
    // Two tests change the automatic answer on their way, and this puts the static switch back for
    // whatever runs next.
    void cleanup() { MessageBox::setAutoAnswer(false); }
    void linkedMergeSwitchesThenLaysOut();
    void ownPortCarriesItsFamilysCommands();
    void aSceneLoadMovesTheOwnPortsOnlyWhenLinkageChanges();
    void cellsNotSentAreMarkedUntilACommandCoversThem();
    void longWorkShowsProgressAndStops();
    void closingTheBusDropsWhatIsQueued();
    void choicesAreRemembered();
    void userResetAsksFirst();
    void bezelBoxClearsAndSendsZero();
};

// One merge over the whole wall gives five commands: four switches and the layout frame. The test
// checks their bytes and order, the gaps between them, and then what the window itself holds about
// the cells.
void TestWallCommandsWindow::linkedMergeSwitchesThenLaysOut()
{
    PtyPair bus;
    const TempDataDir dir(wallSettings(bus));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});

    const QByteArray frame = test::hexArray("E0100702110000010102020602000000");
    // The switches go column by column while panels are numbered row by row: 1 and 3 are the left
    // column, 2 and 4 the right. The bytes come to 4 × 12 + 16 = 64.
    const QByteArray expected = switchTo(1) + switchTo(3) + switchTo(2) + switchTo(4) + frame;
    // Must exist before the click, or the first commands could leave unrecorded.
    test::LeaveTimes left(mainWindow.session.runner());
    control<QPushButton>(window, "Button1")->click();
    QCOMPARE(bus.read(int(expected.size()), 5s), expected);
    // Five departures make four gaps, numbered 0 to 3.
    QVERIFY(left.waitFor(5));
    // Never shorter than configured; the upper bound leaves room for a loaded machine, the
    // pacing benchmark measures the accuracy.
    for (std::size_t i = 0; i < 3; ++i)
        QVERIFY2(left.gapMs(i) >= 50 && left.gapMs(i) < 110, qPrintable(QString::number(left.gapMs(i))));
    // Gap 3 lies between the fourth switch and the layout frame, and the frame waits longer than a
    // switch does: 100 ms instead of 50.
    QVERIFY2(left.gapMs(3) >= 100 && left.gapMs(3) < 160, qPrintable(QString::number(left.gapMs(3)))); // + 50 ms
    // Rows and columns count from 0, so cell (1, 1) is panel 4, the last one switched.
    QCOMPARE(window.wallScene().cell(1, 1).matrixInput, 3);
    QCOMPARE(window.wallScene().cell(1, 1).sourceCode, 6);
    // The tooltip and the screen reader name the block the layout frame merged the panel into.
    const auto* cells = control<gui::WallGridView>(window, "DrawGrid")->cellPainter();
    // Polled, since the description may follow the departure of the frame with a delay.
    QTRY_COMPARE(cells->describe(1, 1), QStringLiteral("Panel 4, VGA, Matrix In: 3, Merged block: panels 1–4 (2 × 2)"));
}

// With a port of its own, the VGA switcher gets its commands there and the bus carries the layout
// frame alone. Linkage opens and closes that port along with itself; the connect button does so by
// hand.
void TestWallCommandsWindow::ownPortCarriesItsFamilysCommands()
{
    PtyPair bus;
    PtyPair vga;
    const TempDataDir dir(vgaOwnPortSettings(bus, vga));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    auto* connect = control<QPushButton>(window, "BT_VGA_Only_Com_Connect");
    QCOMPARE(connect->text(), QStringLiteral("Open"));
    // The accessible name gives the state first and then what a click does, while the caption
    // gives the action alone.
    QCOMPARE(connect->accessibleName(), QStringLiteral("VGA matrix port: closed, open"));
    control<QCheckBox>(window, "Matrix_Enabled")->click(); // opens the VGA port
    // The button is read after the wait, because the click need not have finished opening the port
    // when it returns.
    QVERIFY(mainWindow.waitForPorts());
    QCOMPARE(connect->text(), QStringLiteral("Close"));
    QCOMPARE(connect->accessibleName(), QStringLiteral("VGA matrix port: open, close"));
    QCOMPARE(storedInteger(dir, files::Setting::VgaMatrixPort), 4);
    QCOMPARE(storedInteger(dir, files::Setting::MatrixEnabled), 1);

    control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 0, .right = 1});
    QByteArray onBus;
    QByteArray onVga;
    // Each terminal has its own reader, so neither line waits for the other to be read. The
    // threads write to separate arrays, and these are compared after both joins. While join()
    // blocks, this thread's event loop stands still, so the sending cannot count on it.
    std::thread busReader([&] { onBus = bus.read(16, 5s); });
    std::thread vgaReader([&] { onVga = vga.read(2 * int(switchTo(1).size()), 5s); });
    control<QPushButton>(window, "Button1")->click();
    busReader.join();
    vgaReader.join();
    // The selection is the top row, panels 1 and 2, hence two switches of 12 bytes.
    QCOMPARE(onVga, switchTo(1) + switchTo(2));
    // The 16 bytes read from the bus are the frame from its first byte on, so no switch command
    // came before it there.
    QCOMPARE(onBus, test::hexArray("E0100702110000000102020602000000"));

    control<QCheckBox>(window, "Matrix_Enabled")->click(); // and closes it again
    // Checked without a wait, unlike the opening: the click itself has to bring the caption back.
    QCOMPARE(connect->text(), QStringLiteral("Open"));

    // Clearing the own-port box closes the port at once and takes its controls away.
    window.session().setAdministrator(true);
    // Linkage is off at this point, so the port is opened by hand.
    connect->click();
    QVERIFY(mainWindow.waitForPorts());
    QCOMPARE(connect->text(), QStringLiteral("Close"));
    auto* own = control<QCheckBox>(window, "VGA_Matrix_Only_Com_Check");
    own->click();
    QCOMPARE(connect->text(), QStringLiteral("Open"));
    QVERIFY(!connect->isEnabled());
    QVERIFY(!control<QComboBox>(window, "ComboCom_matrix_VGA")->isEnabled());
    QCOMPARE(storedInteger(dir, files::Setting::VgaMatrixOwnPort), 0);
}

// Scene 3 is saved with linkage on and scene 4 with it off. Loading 3, 4 and 3 again then gives
// one load that changes nothing, one that closes the port and one that reopens it.
void TestWallCommandsWindow::aSceneLoadMovesTheOwnPortsOnlyWhenLinkageChanges()
{
    PtyPair bus;
    PtyPair vga;
    const TempDataDir dir(vgaOwnPortSettings(bus, vga));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    auto* linkage = control<QCheckBox>(window, "Matrix_Enabled");
    auto* scene = control<QComboBox>(window, "cboxMode");
    // The index counts from 0, so saveAs(2) writes scene 3.
    const auto saveAs = [&](int v) {
        scene->setCurrentIndex(v);
        control<QPushButton>(window, "btnSaveMode")->click();
    };
    const auto load = [&](int v) {
        scene->setCurrentIndex(v);
        control<QPushButton>(window, "btnLoadMode")->click();
        // A failed QVERIFY leaves just this lambda: the failure is recorded, but the test goes on
        // after the call.
        QVERIFY(mainWindow.waitForPorts());
    };
    // Asks the port itself, not the caption of its button.
    const auto vgaOpen = [&] { return mainWindow.session.port(link::PortRole::VgaMatrix).IsOpened(); };

    linkage->click();
    QVERIFY(mainWindow.waitForPorts());
    QVERIFY(vgaOpen());
    saveAs(2); // scene 3: linkage on
    linkage->click();
    QVERIFY(mainWindow.waitForPorts());
    QVERIFY(!vgaOpen());
    saveAs(3); // scene 4: linkage off
    // Linkage goes back on so that the first load below meets the state its scene was saved with.
    linkage->click();
    QVERIFY(mainWindow.waitForPorts());
    QVERIFY(vgaOpen());

    load(2); // the same linkage: the port stays as it is
    QVERIFY(vgaOpen());
    QVERIFY(linkage->isChecked());
    load(3); // linkage off: the own port closes with it, and the box is written
    QVERIFY(!vgaOpen());
    QVERIFY(!linkage->isChecked());
    // A load changes the stored setting too, just as a click on the box would.
    QCOMPARE(storedInteger(dir, files::Setting::MatrixEnabled), 0);
    load(2);
    QVERIFY(vgaOpen());
    QCOMPARE(control<QPushButton>(window, "BT_VGA_Only_Com_Connect")->text(), QStringLiteral("Close"));
}

// Stops a long batch halfway. The wall grows to 16 × 16 so that sending takes long enough to look
// at its progress, use the window meanwhile and then press stop.
void TestWallCommandsWindow::longWorkShowsProgressAndStops()
{
    PtyPair bus;
    const TempDataDir dir(wallSettings(bus));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    // Index 15 stands for 16 rows, as the list starts at 1.
    control<QComboBox>(window, "cboxMatrixRow")->setCurrentIndex(15);
    control<QComboBox>(window, "cboxMatrixCol")->setCurrentIndex(15);
    control<QPushButton>(window, "btnMatrixSet")->click();
    control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 15, .right = 15});
    // Keeps the bus read while the batch runs, as nothing else in this test does. Declared after
    // the window, it is destroyed before it.
    PtyDrain drain(bus);

    control<QPushButton>(window, "Button1")->click(); // 100 switches, 50 ms apart, and the layout
    QTRY_VERIFY(window.sendingText().startsWith(QStringLiteral("Sending commands: ")));
    QVERIFY(window.sendingText().endsWith(QStringLiteral(" of 101"))); // panels above 100 have no output
    auto* stop = control<QPushButton>(window, "ButtonStopSending");
    // isHidden() tells whether the button itself was hidden. isVisible() would be false in any
    // case, because the window is not shown.
    QVERIFY(!stop->isHidden());
    control<QToolButton>(window, "ToolButton5")->click(); // the window works meanwhile
    // The second click brings the first language back, so the English texts below still match.
    control<QToolButton>(window, "ToolButton5")->click();
    // The whole batch takes about 100 × 50 ms = 5 s. After 300 ms some six commands are out, which
    // leaves the check below a wide margin on both sides.
    QTest::qWait(300);
    // Counted in commands from the first to the last: some are out, most are not.
    const QString midway = window.sendingText();
    // Split at the spaces, "Sending commands: 7 of 101" has the 7 as field 2, counted from 0.
    // toInt() gives 0 for text that is no number, and the next check rejects that.
    const int sent = midway.section(QLatin1Char(' '), 2, 2).toInt();
    QVERIFY2(sent > 0 && sent < 101 && midway.endsWith(QStringLiteral(" of 101")), qPrintable(midway));
    stop->click();
    QTRY_VERIFY(window.sendingText().contains(QStringLiteral("commands not sent")));
    QVERIFY(stop->isHidden());
    // The layout frame never went out: every cell of the block shows that it was not sent.
    const auto* cells = control<gui::WallGridView>(window, "DrawGrid")->cellPainter();
    // Cell (15, 15) is panel 256, for which no switch was planned, so its mark comes from the
    // layout frame that covers it.
    QTRY_VERIFY(cells->describe(15, 15).endsWith(QStringLiteral("Not sent: stopped")));
    QVERIFY(cells->describe(0, 0).endsWith(QStringLiteral("Not sent: stopped")));
}

void TestWallCommandsWindow::cellsNotSentAreMarkedUntilACommandCoversThem()
{
    PtyPair bus;
    const TempDataDir dir(wallSettings(bus));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    auto* grid = control<gui::WallGridView>(window, "DrawGrid");
    const auto* cells = grid->cellPainter();
    grid->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 0}); // the left column of the 2 x 2 wall
    // Button10 closes the bus and Button8, further down, opens it again.
    control<QPushButton>(window, "Button10")->click();                  // the bus closed before the merge
    control<QPushButton>(window, "Button1")->click();
    // The cell takes the new source and input although nothing was sent. The mark is what tells
    // the user that the wall does not show them yet.
    QCOMPARE(cells->describe(0, 0), QStringLiteral("Panel 1, VGA, Matrix In: 3, Not sent: port closed"));
    QVERIFY(cells->describe(1, 0).endsWith(QStringLiteral("Not sent: port closed")));
    QCOMPARE(cells->describe(0, 1), QStringLiteral("Panel 2, HDMI, Matrix In: 0")); // not in the block

    // A later command for one of them goes out: that cell is shown as sent again.
    control<QPushButton>(window, "Button8")->click();
    QVERIFY(mainWindow.waitForPorts());
    // One cell of the two, so the mark must go from panel 1 and stay on panel 3.
    grid->setSelection({.top = 0, .left = 0, .bottom = 0, .right = 0});
    control<QAction>(window, "input_hdmi")->trigger(); // a source for the selection
    QCOMPARE(bus.read(16, 2s).size(), 16);
    // Reading the frame proves that it left; the window may learn of it a little later.
    QTRY_VERIFY(!cells->describe(0, 0).contains(QStringLiteral("Not sent")));
    QVERIFY(cells->describe(1, 0).endsWith(QStringLiteral("Not sent: port closed")));
}

void TestWallCommandsWindow::closingTheBusDropsWhatIsQueued()
{
    PtyPair bus;
    const TempDataDir dir(wallSettings(bus));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});
    control<QPushButton>(window, "Button1")->click();
    // Reading exactly the first switch puts the close into the 50 ms before the second. Of the
    // five commands, three switches and the frame are then left, which makes the 4 reported.
    QCOMPARE(bus.read(int(switchTo(1).size()), 2s), switchTo(1));
    control<QPushButton>(window, "Button10")->click();
    QTRY_COMPARE(window.sendingText(), QStringLiteral("Port closed: 4 commands not sent"));
}

// Each choice is looked up in the settings file straight after it was made, without closing the
// window. Every new index differs from the one wallSettings() gave (2 to 4, 0 to 9, 3 to 1),
// because a combo box reports a change only when its index really changes.
void TestWallCommandsWindow::choicesAreRemembered()
{
    PtyPair bus;
    const TempDataDir dir(wallSettings(bus));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    control<QComboBox>(window, "RadioGroupMergeSource")->setCurrentIndex(4);
    QCOMPARE(storedInteger(dir, files::Setting::SourceSelect), 4);
    control<QComboBox>(window, "ComboBox_INPUT_ID")->setCurrentIndex(9);
    QCOMPARE(storedInteger(dir, files::Setting::InputId), 9);
    control<QComboBox>(window, "comb_matrix_daly")->setCurrentIndex(1);
    QCOMPARE(storedInteger(dir, files::Setting::MatrixDelayTime), 1);
    control<QCheckBox>(window, "CheckBox_MulMatrix")->click();
    QCOMPARE(storedInteger(dir, files::Setting::MixedMatrixEnabled), 1);

    auto* inputs = control<QComboBox>(window, "ComboBoxMuxChannelNum");
    inputs->setCurrentIndex(4);
    // The third argument is the text the prompt gets as its answer.
    MessageBox::setAutoAnswer(true, true, QStringLiteral("Camera 5"));
    control<QPushButton>(window, "Button11")->click();
    QCOMPARE(inputs->itemText(4), QStringLiteral("Camera 5"));
    // A second Settings object reads the file afresh, so the name must have reached the disk.
    // Index 4 is the fifth input, as in the list.
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    settings.load();
    QCOMPARE(settings.text({files::Setting::MatrixInputName, 4}), QStringLiteral("Camera 5"));
    MessageBox::setAutoAnswer(true, true, QString()); // cancelled: the text stays, and is written
    control<QPushButton>(window, "Button11")->click();
    QCOMPARE(inputs->itemText(4), QStringLiteral("Camera 5"));
}

void TestWallCommandsWindow::userResetAsksFirst()
{
    PtyPair bus;
    const TempDataDir dir(wallSettings(bus));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    window.session().setAdministrator(true);
    // The second argument answers the question with no. This half runs first, so that the frame
    // read at the end can come from the confirmed click alone.
    MessageBox::setAutoAnswer(true, false);
    control<QPushButton>(window, "ButtonSysReset")->click();
    // Taking the list shows that exactly one question was asked.
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("User Reset?")});
    // Silence takes time to prove: the bus is watched for 300 ms.
    QVERIFY(bus.readAll(300ms).isEmpty());
    MessageBox::setAutoAnswer(true, true);
    control<QPushButton>(window, "ButtonSysReset")->click();
    QCOMPARE(bus.read(16, 2s), test::hexArray("E01007023D0000000002020000000000"));
}

void TestWallCommandsWindow::bezelBoxClearsAndSendsZero()
{
    PtyPair bus;
    const TempDataDir dir(wallSettings(bus));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    auto* box = control<QCheckBox>(window, "CheckBoxBorder");
    auto* apply = control<QPushButton>(window, "ButtonBorderApply");
    box->click();
    QVERIFY(apply->isEnabled());
    control<QLineEdit>(window, "EditBorderV")->setText(QStringLiteral("12"));
    // Not a number on purpose. It counts as 0: the frame below differs from the all-zero one at
    // the end in a single byte, 0C, which is the 12 from the other field.
    control<QLineEdit>(window, "EditBorderH")->setText(QStringLiteral("x"));
    apply->click();
    QCOMPARE(bus.read(16, 2s), test::hexArray("E0100702140000000002020C00000000"));
    // Clearing the box sends by itself, without the apply button, which is disabled by the same
    // click.
    box->click();
    QVERIFY(!apply->isEnabled());
    QCOMPARE(control<QLineEdit>(window, "EditBorderV")->text(), QStringLiteral("0"));
    QCOMPARE(bus.read(16, 2s), test::hexArray("E0100702140000000002020000000000"));
}

QTEST_MAIN(TestWallCommandsWindow)
#include "test_wallcommands_window.moc"
