// The main window's side of scenes: the last state at start and exit, Ctrl+S, and the scene
// recall that polling uses, driven on the real window with the bus on a pseudo-terminal.

#include "scenewindows.h"

#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tessara;
using namespace tessara::test;
using namespace std::chrono_literals;
using gui::MessageBox;
using gui::TFormMain;

namespace {

// The session's live state in the same 3616-byte form as a store slot, so it can be compared with
// one directly. Each call reads the session again, so keep the result to compare across a change.
QByteArray liveBytes(const TFormMain& window)
{
    return bytesOf(window.session().live());
}

// Takes counts that start at 1, while the boxes are indexed from 0: a 3 x 4 wall selects entries 2
// and 3. The button is clicked only once both boxes hold their new values.
void setWallSize(const TFormMain& window, int rows, int columns)
{
    control<QComboBox>(window, "cboxMatrixRow")->setCurrentIndex(rows - 1);
    control<QComboBox>(window, "cboxMatrixCol")->setCurrentIndex(columns - 1);
    control<QPushButton>(window, "btnMatrixSet")->click();
}

// A store as the Windows version left it: scene 5 is a 2 x 3 lobby, scene 4 damaged.
void copyWindowsStore(const TempDataDir& dir)
{
    // QFile::copy does not overwrite, so the directory must not have a store yet.
    QVERIFY(
        QFile::copy(kFixtures + QStringLiteral("/scenes-rows-200.senses"), dir.file(QStringLiteral("tessara.senses"))));
    // The copy takes over the fixture's permissions. A read-only source tree would otherwise leave
    // a store that the program cannot write.
    QVERIFY(QFile::setPermissions(dir.file(QStringLiteral("tessara.senses")), QFile::ReadOwner | QFile::WriteOwner));
}

} // namespace

// Each test builds its own data directory and window. What they share is the static state of
// MessageBox, which init() and cleanup() set around every test.
class TestScenesWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Nobody is there to close a message box, so the answers are automatic while a test runs.
    void init() { MessageBox::setAutoAnswer(true); }
    void cleanup() { MessageBox::setAutoAnswer(false); }
    void aFirstStartShowsTwoByTwoAndSendsNothing();
    void aNormalExitComesBackAtTheNextStart();
    void ctrlSSavesTheCurrentScene();
    void ctrlSStopsOnAnAddressThatIsNotANumber();
    void recallingAnEmptyScene();
    void aRecallWithoutAStoreStillTellsTheBoxes();
};

void TestScenesWindow::aFirstStartShowsTwoByTwoAndSendsNothing()
{
    // Declared before the window and so destroyed after it: the terminal outlives the program that
    // has it open.
    PtyPair bus;
    const TempDataDir dir(busSettings(bus));
    {
        // The inner block is the program's run. Its closing brace destroys the window, and the
        // checks below it read what that exit wrote.
        tessara::test::MainWindow mainWindow(dir.path());
        tessara::gui::TFormMain& window = mainWindow.window;
        QCOMPARE(window.wallScene().rows, 2);
        QCOMPARE(window.wallScene().columns, 2);
        QCOMPARE(control<gui::WallGridView>(window, "DrawGrid")->rowCount(), 2);
        QCOMPARE(window.session().currentScene(), 1); // the preset window took "SceneID", absent: 1
        QVERIFY(bus.readAll(300ms).isEmpty());
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("tessara.senses"))));
    }
    // The exit made the store, with the start-up wall as the last state.
    QCOMPARE(dir.read(QStringLiteral("tessara.senses")).size(), 61488);
    // Slot 17 is the last one: it starts at 16 + 16 * 3616 = 57872 and ends at 61488, the file
    // size. Only the first 3600 bytes are compared; the delay byte is among the 16 left out.
    QCOMPARE(storedSlot(dir, 17).first(3600), bytesOf(scenes::defaultLiveState()).first(3600));
    QCOMPARE(storedText(dir, files::Setting::SceneId), QStringLiteral("17"));
}

void TestScenesWindow::aNormalExitComesBackAtTheNextStart()
{
    PtyPair bus;
    const TempDataDir dir(busSettings(bus, "Matrix_delay_time=0\r\n"));
    QByteArray before;
    {
        tessara::test::MainWindow mainWindow(dir.path());
        tessara::gui::TFormMain& window = mainWindow.window;
        setWallSize(window, 3, 4);
        // Zero-based and inclusive: rows 1 to 2 and columns 1 to 3, six cells ending in the wall's
        // last corner. That corner, cell (2, 3), is looked at again after the restart.
        control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 1, .left = 1, .bottom = 2, .right = 3});
        control<QComboBox>(window, "RadioGroupMergeSource")->setCurrentIndex(1);
        control<QToolButton>(window, "ToolButtonMerge")->click();
        QCOMPARE(bus.read(16, 2s).size(), 16); // the merge frame
        // Must come before the clicks, since the text given here is what the renaming gets as its
        // answer.
        MessageBox::setAutoAnswer(true, true, QStringLiteral("Evening"));
        control<QPushButton>(window, "ModeSet")->click();
        control<QPushButton>(window, "btnMdfModeName")->click();
        // Taken while the first window still exists, because the session is reached through it.
        before = liveBytes(window);
    }
    QCOMPARE(storedSlot(dir, 17).first(3600), before.first(3600));
    QCOMPARE(storedText(dir, files::Setting::SceneId), QStringLiteral("17"));

    // A second start on the same directory, so all it knows of the wall comes from the files the
    // first one left.
    tessara::test::MainWindow mainWindow(dir.path());

    tessara::gui::TFormMain& window = mainWindow.window;
    QCOMPARE(liveBytes(window).first(3600), before.first(3600));
    QCOMPARE(files::sceneName(window.wallScene()), QStringLiteral("Evening"));
    QCOMPARE(window.wallScene().cell(2, 3).sourceCode, 9); // "DVI"
    auto* grid = control<gui::WallGridView>(window, "DrawGrid");
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->columnCount(), 4);
    QCOMPARE(control<QComboBox>(window, "cboxMatrixRow")->currentIndex(), 2);
    // The merge frame was already read above, so silence here means that bringing the wall back
    // sends nothing.
    QVERIFY(bus.readAll(300ms).isEmpty());
    QCOMPARE(window.session().currentScene(), 16); // "SceneID" 17 makes 16 the current scene
    // The last state is none of the sixteen: the scene box opens on the first, not on 16.
    QCOMPARE(control<QComboBox>(window, "cboxMode")->currentIndex(), 0);
}

void TestScenesWindow::ctrlSSavesTheCurrentScene()
{
    PtyPair bus;
    const TempDataDir dir(busSettings(bus, "SceneID=4\r\nAV_MATRIX_ID=300\r\nMatrix_delay_time=6\r\n"));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    // Taking the list also empties it, so the check at the end sees only boxes shown from here on.
    MessageBox::takeShown(); // the logo the data directory does not have
    QCOMPARE(window.session().currentScene(), 4);
    setWallSize(window, 1, 3);
    control<QCheckBox>(window, "CheckBox_MulMatrix")->click();
    window.show();
    window.activateWindow();
    // A key shortcut reaches its action only in an active window, so the key press has to wait for
    // this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);

    const QByteArray store = dir.read(QStringLiteral("tessara.senses"));
    QCOMPARE(store.size(), 61488);
    // The whole slot is compared here, link bytes included, not just the first 3600.
    QCOMPARE(slotOfStore(store, 4), liveBytes(window));
    QCOMPARE(window.session().live().link.mixedOn, 1);
    // One byte holds the address: 300 - 256 = 44. The settings file keeps the full 300, as checked
    // below.
    QCOMPARE(window.session().live().link.ids[scenes::AvMatrix], 44); // 300, low byte
    QCOMPARE(window.session().live().link.delayIndex, 0);             // Ctrl+S leaves the delay byte alone
    // Slot 17 is among the untouched ones because the window is still open; the last state is
    // written at exit.
    for (const int other : {1, 3, 5, 17})
        QCOMPARE(slotOfStore(store, other), QByteArray(3616, '\0'));
    QCOMPARE(storedText(dir, files::Setting::SceneId), QStringLiteral("4"));
    QCOMPARE(storedText(dir, files::Setting::AvMatrixId), QStringLiteral("300"));
    QCOMPARE(storedText(dir, files::Setting::MixedMatrixEnabled), QStringLiteral("1"));
    QVERIFY(bus.readAll(300ms).isEmpty());
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestScenesWindow::ctrlSStopsOnAnAddressThatIsNotANumber()
{
    const TempDataDir dir("[Normal]\r\nSceneID=2\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    MessageBox::takeShown();
    control<QLineEdit>(window, "DVI_Matrix_ID")->setText(QStringLiteral("0x10"));
    // Taken after the start, so that only what the save itself does to the settings can make a
    // difference.
    const QByteArray settingsBefore = dir.settingsText();
    control<QAction>(window, "ItemSenseSave")->trigger();
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("'0x10' is not a valid integer value")});
    // The bad address stops the save before either file is touched, not halfway through.
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("tessara.senses"))));
    QCOMPARE(dir.settingsText(), settingsBefore);
}

void TestScenesWindow::recallingAnEmptyScene()
{
    PtyPair bus;
    // The values differ from what an empty scene brings, so each reset below is visible: address 9
    // becomes 2, for example.
    const TempDataDir dir(busSettings(bus,
        "MATRIX_ENABLED=1\r\nMUX_MATRIX_ENABLED=1\r\nMATRIX_INPUT_NO=7\r\n"
        "AV_MATRIX_ID=9\r\nVGA_MATRIX_TYPE_NO=4\r\nMatrix_delay_time=4\r\n"));
    copyWindowsStore(dir);
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    setWallSize(window, 3, 3);
    // Row 2 exists in the 3 x 3 wall but not in the 2 x 2 one that the recall brings, which forces
    // the selection to be cut.
    control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 1, .left = 0, .bottom = 2, .right = 1});
    QVERIFY(bus.readAll(100ms).isEmpty());

    // Started before the call so that the arrival time of the frame can be set against calledAt.
    // The bus was found empty just above, so the 16 bytes belong to the recall.
    BusReader reader(bus, 16, 3s);
    const auto calledAt = std::chrono::steady_clock::now();
    // The argument counts from 0, currentScene() from 1: 8 here gives scene 9 and entry 8 of the
    // scene box.
    window.SpeedButtonSense(8); // scene 9: never written
    QCOMPARE(window.wallScene().rows, 2);
    QCOMPARE(window.wallScene().columns, 2);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column)
            QCOMPARE(window.wallScene().cell(row, column).sourceCode, 6);
    }
    QCOMPARE(window.wallScene().cell(0, 2).sourceCode, 0); // the rest of the live state is cleared
    QVERIFY(!window.matrixLinkageOn());
    QVERIFY(!control<QCheckBox>(window, "CheckBox_MulMatrix")->isChecked());
    QCOMPARE(control<QComboBox>(window, "ComboBoxMuxChannelNum")->currentIndex(), 0);
    for (const char* type : {"ComboBox_AV_MATRIX_TYEP", "ComboBox_VGA_MATRIX_TYPE", "ComboBox3_DVI_MATRIX_TYPE"})
        QCOMPARE(control<QComboBox>(window, type)->currentIndex(), 0);
    for (const char* id : {"AV_Matrix_ID", "VGA_Matrix_ID", "DVI_Matrix_ID"})
        QCOMPARE(control<QLineEdit>(window, id)->text(), QStringLiteral("2"));
    QCOMPARE(control<QComboBox>(window, "comb_matrix_daly")->currentIndex(), 4); // a recall keeps the delay
    QCOMPARE(control<gui::WallGridView>(window, "DrawGrid")->rowCount(), 2);
    QCOMPARE(window.session().currentScene(), 9);
    QCOMPARE(control<QComboBox>(window, "cboxMode")->currentIndex(), 8);

    const std::vector<PtyPair::Chunk>& chunks = reader.join();
    // The selection's bottom goes from 2 to 1, its left and right stay 0 and 1: hence 0, 1, 1,
    // followed by the 2 x 2 size.
    QCOMPARE(received(chunks), sceneFrame(0x1C, 8, 0, 1, 1, 2, 2)); // the selection kept inside 2 x 2
    QVERIFY(chunks.front().at - calledAt >= 95ms);                  // 100 ms before the command
}

// With no store there is nothing to load, so the wall must stay byte for byte the same while the
// command still goes out and the current scene moves to 16.
void TestScenesWindow::aRecallWithoutAStoreStillTellsTheBoxes()
{
    PtyPair bus;
    const TempDataDir dir(busSettings(bus));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    setWallSize(window, 4, 5);
    control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 0, .left = 2, .bottom = 3, .right = 4});
    const QByteArray before = liveBytes(window);
    window.SpeedButtonSense(15);
    // The selection fits the 4 x 5 wall and goes out uncut: 2, 3, 4 are its left, bottom and
    // right. The 15 is scene 16 counted from 0.
    QCOMPARE(bus.read(16, 2s), sceneFrame(0x1C, 15, 2, 3, 4, 4, 5));
    QCOMPARE(liveBytes(window), before);
    QCOMPARE(window.session().currentScene(), 16);
}

// Real widgets need the QApplication that this macro creates; the guiless variant would not do.
QTEST_MAIN(TestScenesWindow)
#include "test_scenes_window.moc"
