// The scene preset window as the operator meets it: its settings, load, save and rename,
// scene roll polling on the main window's timer, and closing. Real windows, driven by
// control names, with the bus on a pseudo-terminal.

#include "scenewindows.h"

#include "gui/app/unitmain.h"
#include "gui/scenes/modepreset.h"
#include "gui/scenes/presettexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/leavetimes.h"
#include "support/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>

using namespace tessara;
using namespace tessara::test;
using namespace std::chrono_literals;
using gui::MessageBox;
using gui::TFormMain;
using gui::TModePreset;

namespace {

// Finds the window by its object name among the main window's children. It must exist from the
// start, even while hidden, since the result is dereferenced unchecked.
TModePreset& preset(const TFormMain& window)
{
    return *control<TModePreset>(window, "ModePreset");
}

// The preset window's own control: names such as "Button1" exist in the main window too.
template <typename T> T* inPreset(const TFormMain& window, const char* name)
{
    return control<T>(preset(window), name);
}

// Entries count from 0 and scenes from 1: entry 4 is scene 5.
QListWidget& pollList(const TFormMain& window)
{
    return *inPreset<QListWidget>(window, "CheckListBox_Sence");
}

// The timer is looked up in the main window, and it runs on while the preset window is hidden. It
// is returned non-const because the polling tests shorten its interval.
QTimer& sceneTimer(const TFormMain& window)
{
    return *control<QTimer>(window, "TimerSense");
}

// The seven controls that polling locks.
const std::array<const char*, 7> kLockedWhilePolling = {"CheckListBox_Sence", "Sence_Rolling_Internal",
    "Sence_Rolling_Matrix_Selected", "cboxMode", "btnMdfModeName", "btnLoadMode", "btnSaveMode"};

// True only if all seven controls are in the state asked for. Asking with false therefore means
// that every one is locked, which is more than the negation of asking with true.
bool lockedControlsEnabled(const TFormMain& window, bool enabled)
{
    return std::all_of(kLockedWhilePolling.begin(), kLockedWhilePolling.end(),
        [&](const char* name) { return inPreset<QWidget>(window, name)->isEnabled() == enabled; });
}

void tick(const TFormMain& window, int entry)
{
    pollList(window).item(entry)->setCheckState(Qt::Checked);
}

// Sets the state without a click, so the program has to react to the change of the box itself.
// Setting the state it already has triggers nothing.
void switchPolling(const TFormMain& window, bool on)
{
    inPreset<QCheckBox>(window, "CheckBox_Sence_Rolling")->setChecked(on);
}

// What the window manager sends for its close button.
bool closeFromTheTitleBar(QWidget& window)
{
    QCloseEvent event;
    // Marks the event as coming from the window system. QWidget::close() and closeAllWindows()
    // send one without this mark, and the preset window answers the two differently while polling
    // runs.
    QSpontaneKeyEvent::setSpontaneous(&event);
    // Delivered through notify() because sendEvent() would clear the spontaneous mark again.
    QApplication::instance()->notify(&window, &event);
    // A close event starts out accepted, and a window refuses by ignoring it. This helper only
    // reports the answer; it does not hide the window itself.
    return event.isAccepted();
}

void copyWindowsStore(const TempDataDir& dir)
{
    // The tests call this before they build the main window, so the store is there at start-up. A
    // QVERIFY that fails here leaves only this helper: the failure is recorded, but the calling
    // test runs on.
    QVERIFY(
        QFile::copy(kFixtures + QStringLiteral("/scenes-rows-200.senses"), dir.file(QStringLiteral("tessara.senses"))));
    // QFile::copy() carries the permissions over, and a read-only fixture would otherwise give the
    // program a store it cannot write.
    QVERIFY(QFile::setPermissions(dir.file(QStringLiteral("tessara.senses")), QFile::ReadOwner | QFile::WriteOwner));
}

} // namespace

class TestModePreset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test, so a test that answers with Cancel or with a name does not pass that
    // answer on to the next one.
    void init() { MessageBox::setAutoAnswer(true); }
    void cleanup() { MessageBox::setAutoAnswer(false); }
    void createdFromTheSettings();
    void shownOnTopCentredInTheLanguage();
    void aStoreFromTheWindowsVersionLoadsAndRecalls();
    void loadingAnEmptySceneResetsTheDelay();
    void loadingANeverSavedSceneAsksFirst();
    void aLongNameKeepsTheWindowsSize();
    void aSavedSceneLoadsByteForByteInAFreshStart();
    void saveStopsOnAnAddressThatIsNotANumber();
    void renameCutsTheLiveNameAtElevenBytes_data();
    void renameCutsTheLiveNameAtElevenBytes();
    void savingThePollingSettings();
    void pollingNeedsATickedScene();
    void pollingRecallsTheTickedScenesInTurn();
    void theTickWaitsForItsRecall();
    void closingIsRefusedWhilePolling();
    void theStatusBarShowsPollingAndStopsIt();
    void theProgramEndsAlsoWhilePolling();
};

void TestModePreset::createdFromTheSettings()
{
    // SceneID=17 lies outside the box's 16 scenes. SenceList is a bit mask with bit 0 for scene 1:
    // 5 = 1 + 4 ticks scenes 1 and 3. The name of scene 3 is stored as GBK bytes, and the interval
    // is deliberately no number.
    const TempDataDir dir("[Normal]\r\nSceneID=17\r\nscene3=\xb4\xf3\xcc\xfc\r\n[SenceRoll]\r\nSenceList=5\r\n"
                          "SenceRollInternal=abc\r\nSenceRollMatrixEnabled=1\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    auto* scenes = inPreset<QComboBox>(window, "cboxMode");
    QCOMPARE(scenes->count(), 16);
    QCOMPARE(scenes->currentIndex(), 0); // the last state of the exit is no scene of the box
    QCOMPARE(scenes->itemText(0), QStringLiteral("1 · Sence1"));
    QCOMPARE(scenes->itemText(2), QStringLiteral("3 · 大厅"));
    // Every scene without a stored name shows the same placeholder; only the number in front tells
    // them apart.
    QCOMPARE(scenes->itemText(15), QStringLiteral("16 · Sence1"));
    QListWidget& list = pollList(window);
    QCOMPARE(list.count(), 16);
    QCOMPARE(list.item(1)->text(), QStringLiteral("2 · Sence1"));
    QCOMPARE(list.item(2)->text(), QStringLiteral("3 · 大厅"));
    for (int entry = 0; entry < 16; ++entry)
        QCOMPARE(list.item(entry)->checkState(), entry == 0 || entry == 2 ? Qt::Checked : Qt::Unchecked);
    // The stored text is shown as it is, even when it is no number; it is replaced only when the
    // settings are saved.
    QCOMPARE(inPreset<QLineEdit>(window, "Sence_Rolling_Internal")->text(), QStringLiteral("abc"));
    auto* useMatrix = inPreset<QCheckBox>(window, "Sence_Rolling_Matrix_Selected");
    QVERIFY(useMatrix->isChecked());
    QVERIFY(!useMatrix->isEnabled()); // until polling has been switched off once
    QVERIFY(!sceneTimer(window).isActive());
    // The interval before polling is first switched on; switching it on sets one made from the
    // operator's text.
    QCOMPARE(sceneTimer(window).interval(), 10000);
    QVERIFY(preset(window).isHidden());
    window.session().setLanguage(gui::Chinese); // the stored names stay, the placeholder follows
    preset(window).show();
    QCOMPARE(list.item(1)->text(), QStringLiteral("2 · 模式1"));
    QCOMPARE(scenes->itemText(2), QStringLiteral("3 · 大厅"));
}

void TestModePreset::shownOnTopCentredInTheLanguage()
{
    TempDataDir dir;
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    TModePreset& shown = preset(window);
    // Puts Chinese texts into the window while the session's language is English. The English
    // title checked below shows that the texts have been set again by the time the window is open.
    QCOMPARE(gui::applyTexts(&shown, gui::presettexts::kControls, gui::Chinese), QStringList());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    control<QPushButton>(window, "ModeSet")->click();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QVERIFY(shown.isVisible());
    QVERIFY(!shown.isModal());
    QVERIFY(shown.isWindow());
    QVERIFY(shown.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // A small tolerance, as halving odd widths and heights can move either centre by a pixel.
    QVERIFY((shown.frameGeometry().center() - window.frameGeometry().center()).manhattanLength() <= 2);
    QCOMPARE(shown.windowTitle(), QStringLiteral("Scene Preset"));
    QCOMPARE(inPreset<QPushButton>(window, "btnLoadMode")->text(), QStringLiteral("Load Scene"));
    QCOMPARE(inPreset<QGroupBox>(window, "GroupBox_SencePreset")->title(), QStringLiteral("Scene Select"));
    QCOMPARE(inPreset<QLabel>(window, "Label3")->text(), QStringLiteral("Interval(>5s)"));
    // Four columns of four, filled top to bottom.
    QListWidget& list = pollList(window);
    QCOMPARE(list.visualItemRect(list.item(3)).left(), list.visualItemRect(list.item(0)).left());
    QVERIFY(list.visualItemRect(list.item(4)).left() > list.visualItemRect(list.item(3)).left());
    QCOMPARE(list.visualItemRect(list.item(4)).top(), list.visualItemRect(list.item(0)).top());
    // The last entry ends inside the viewport, so all four columns can be seen without scrolling
    // sideways.
    QVERIFY(list.visualItemRect(list.item(15)).right() <= list.viewport()->width());

    inPreset<QPushButton>(window, "Button1")->click();
    QVERIFY(shown.isHidden());
    // The language changes while the preset window is hidden; its texts have to be right at the
    // next opening.
    control<QToolButton>(window, "ToolButton5")->click(); // Chinese
    control<QPushButton>(window, "ModeSet")->click();
    QCOMPARE(shown.windowTitle(), QStringLiteral("场景预设"));
    QCOMPARE(inPreset<QPushButton>(window, "btnLoadMode")->text(), QStringLiteral("场景调入"));
    QCOMPARE(inPreset<QCheckBox>(window, "CheckBox_Sence_Rolling")->text(), QStringLiteral("启用场景轮询"));
}

void TestModePreset::aStoreFromTheWindowsVersionLoadsAndRecalls()
{
    PtyPair bus;
    // The delay index 1 here differs from the 4 in the stored scene, so the checks at the end can
    // tell which of the two won.
    const TempDataDir dir(busSettings(bus, "Product_Type=0\r\nMatrix_delay_time=1\r\n"));
    copyWindowsStore(dir);
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    inPreset<QComboBox>(window, "cboxMode")->setCurrentIndex(4);

    // The lobby: linkage on, CREATOR_VGA and XY_HDMI, delay index 4. Re-switched row by row,
    // every panel on output 1; the DP and AUTO panels have no switcher on product type 0.
    const QByteArray recall = sceneFrame(0x1C, 4, 0, 0, 0, 2, 3);
    // Four switcher commands of 4 bytes each and the recall frame of 16 make 32 bytes. That is
    // five commands on the bus with four gaps between them, which is what the timing checks below
    // count on.
    const QByteArray expected = QByteArray("1B1.2B1.3*1&0B1.") + recall; // one command each
    // Created before the click, so that the first command is recorded too.
    test::LeaveTimes left(mainWindow.session.runner());
    BusReader reader(bus, int(expected.size()), 4s);
    inPreset<QPushButton>(window, "btnLoadMode")->click();
    QCOMPARE(received(reader.join()), expected);
    QVERIFY(left.waitFor(5));
    for (std::size_t i = 0; i < 3; ++i) // the matrix pause of delay index 4
        QVERIFY2(left.gapMs(i) >= 90 && left.gapMs(i) < 160, qPrintable(QString::number(left.gapMs(i))));
    // and 100 ms more before the recall
    QVERIFY2(left.gapMs(3) >= 190 && left.gapMs(3) < 270, qPrintable(QString::number(left.gapMs(3))));

    // The box index 4 is slot 5 in the store, where slots count from 1: it starts at byte 16 + 4 *
    // 3616 = 14480. The live state must equal it byte for byte.
    QCOMPARE(bytesOf(window.session().live()), storedSlot(dir, 5));
    QCOMPARE(files::sceneName(window.wallScene()), QStringLiteral("大厅"));
    QCOMPARE(control<gui::WallGridView>(window, "DrawGrid")->columnCount(), 3);
    QVERIFY(window.matrixLinkageOn());
    // From here on the main window's controls are checked: a load brings the scene's switcher
    // set-up with it, not just the picture on the wall.
    QCOMPARE(control<QComboBox>(window, "ComboBoxMuxChannelNum")->currentIndex(), 2);
    QCOMPARE(control<QComboBox>(window, "ComboBox_AV_MATRIX_TYEP")->currentIndex(), 2);
    QCOMPARE(control<QComboBox>(window, "ComboBox_VGA_MATRIX_TYPE")->currentIndex(), 4);
    QCOMPARE(control<QComboBox>(window, "ComboBox3_DVI_MATRIX_TYPE")->currentIndex(), 6);
    QCOMPARE(control<QLineEdit>(window, "AV_Matrix_ID")->text(), QStringLiteral("44"));
    QCOMPARE(control<QComboBox>(window, "comb_matrix_daly")->currentIndex(), 4);
    // The scene's delay also replaces the 1 in the settings file, so it is still in force after a
    // restart.
    QCOMPARE(storedText(dir, files::Setting::MatrixDelayTime), QStringLiteral("4"));
    QCOMPARE(window.session().currentScene(), 5);
}

void TestModePreset::loadingAnEmptySceneResetsTheDelay()
{
    PtyPair bus;
    const TempDataDir dir(busSettings(bus, "Matrix_delay_time=5\r\n"));
    copyWindowsStore(dir);
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    inPreset<QComboBox>(window, "cboxMode")->setCurrentIndex(3); // scene 4: 200 rows, damaged
    // Empties the list of messages, so that the count after the click holds nothing from start-up.
    MessageBox::takeShown();
    inPreset<QPushButton>(window, "btnLoadMode")->click();
    QCOMPARE(MessageBox::takeShown().size(), 1); // asked first, answered "OK"
    // The recall goes out even for an empty scene, here with a wall of 2 by 2. Scene 4 travels as
    // 3, since the frame counts scenes from 0.
    QCOMPARE(bus.read(16, 2s), sceneFrame(0x1C, 3, 0, 0, 0, 2, 2));
    // The index 5 from the settings is not kept: an empty scene sets the delay back to 0, in the
    // box and in the file.
    QCOMPARE(control<QComboBox>(window, "comb_matrix_daly")->currentIndex(), 0);
    QCOMPARE(storedText(dir, files::Setting::MatrixDelayTime), QStringLiteral("0"));
    QCOMPARE(window.wallScene().cell(0, 0).sourceCode, 6);
    QCOMPARE(window.wallScene().cell(0, 0).matrixInput, 0); // not the damaged slot's 1
}

// Cancelled, the load leaves the wall and the switcher set-up as they were and sends nothing;
// a scene that was saved loads without a question.
void TestModePreset::loadingANeverSavedSceneAsksFirst()
{
    const TempDataDir dir("[Normal]\r\nMATRIX_ENABLED=1\r\nAV_MATRIX_ID=7\r\n");
    copyWindowsStore(dir);
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    // Counts what is handed over for sending, so the test needs no open bus to see that nothing
    // was sent.
    QSignalSpy submitted(&window.session(), &session::Session::submitted);
    const QByteArray wall = bytesOf(window.session().live());
    MessageBox::takeShown();
    // The second argument makes the automatic answer Cancel instead of OK.
    MessageBox::setAutoAnswer(true, false);
    inPreset<QComboBox>(window, "cboxMode")->setCurrentIndex(9); // scene 10: never saved
    inPreset<QPushButton>(window, "btnLoadMode")->click();
    const QStringList asked = MessageBox::takeShown();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(
        asked.first().startsWith(QStringLiteral("Scene 10 is empty: it was never saved.")), qPrintable(asked.first()));
    QCOMPARE(submitted.count(), 0);
    QCOMPARE(bytesOf(window.session().live()), wall);
    // Linkage and address still hold the values of the settings file, so the load was stopped
    // before it touched the switcher set-up.
    QVERIFY(window.matrixLinkageOn());
    QCOMPARE(control<QLineEdit>(window, "AV_Matrix_ID")->text(), QStringLiteral("7"));

    // The automatic answer is still Cancel: if this load asked, it would be stopped, and the count
    // of submissions would stay at 0.
    inPreset<QComboBox>(window, "cboxMode")->setCurrentIndex(4); // scene 5: the lobby
    inPreset<QPushButton>(window, "btnLoadMode")->click();
    QCOMPARE(MessageBox::takeShown(), QStringList());
    QCOMPARE(submitted.count(), 1);
}

// A rename changes no size: the buttons stay under the mouse. The whole name is in the tooltips.
void TestModePreset::aLongNameKeepsTheWindowsSize()
{
    TempDataDir dir;
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    TModePreset& shown = preset(window);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    const QSize before = shown.size();
    const QString name = QStringLiteral("A very long name for the evening programme");
    // The third argument is the text entered when the program asks for a name.
    MessageBox::setAutoAnswer(true, true, name);
    inPreset<QPushButton>(window, "btnMdfModeName")->click();
    // Changed texts only post a request for a new layout. It has to be handled before the size is
    // measured, or the comparison would pass too early.
    QCoreApplication::processEvents();
    QCOMPARE(shown.size(), before);
    // The size hint must stay the same as well; otherwise the next layout could still make the
    // window grow.
    QCOMPARE(shown.sizeHint(), before);
    const QString whole = QStringLiteral("1 · ") + name;
    QListWidgetItem* entry = pollList(window).item(0);
    // The list cuts the name with an ellipsis to keep its columns, so the full name can be checked
    // only in the tooltip.
    QVERIFY(entry->text().endsWith(QChar(0x2026)));
    QCOMPARE(entry->toolTip(), whole);
    QCOMPARE(inPreset<QComboBox>(window, "cboxMode")->toolTip(), whole);
    QCOMPARE(inPreset<QComboBox>(window, "cboxMode")->itemText(0), whole); // the list shows it whole
}

void TestModePreset::aSavedSceneLoadsByteForByteInAFreshStart()
{
    PtyPair bus;
    // Each value is picked to be recognised after the reload: 300 does not fit into a byte and
    // comes back as 300 - 256 = 44, and type number 9 appears as box index 8.
    const TempDataDir dir(busSettings(bus, "Matrix_delay_time=2\r\nAV_MATRIX_ID=300\r\nVGA_MATRIX_TYPE_NO=9\r\n"));
    QByteArray saved;
    {
        // The inner block destroys the first program before the second one starts, so the second
        // knows only what was written to the files.
        tessara::test::MainWindow mainWindow(dir.path());
        tessara::gui::TFormMain& window = mainWindow.window;
        control<QComboBox>(window, "cboxMatrixRow")->setCurrentIndex(2);
        control<QPushButton>(window, "btnMatrixSet")->click();
        // Rows 1 and 2 and columns 0 and 1, counted from 0: the lower two rows of a wall with 3
        // rows and 2 columns.
        control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 1, .left = 0, .bottom = 2, .right = 1});
        control<QToolButton>(window, "ToolButtonMerge")->click();
        // Takes the merge frame off the bus, so that the reader started below sees nothing but the
        // save.
        QCOMPARE(bus.read(16, 2s).size(), 16);
        control<QCheckBox>(window, "CheckBox_MulMatrix")->click();
        inPreset<QComboBox>(window, "cboxMode")->setCurrentIndex(5);
        MessageBox::setAutoAnswer(true, true, QStringLiteral("Night"));
        inPreset<QPushButton>(window, "btnMdfModeName")->click();

        BusReader reader(bus, 16, 2s);
        inPreset<QPushButton>(window, "btnSaveMode")->click();
        // Code 0x1D saves and 0x1C recalls; 5 stands for scene 6. The 0, 2 and 1 match the left,
        // bottom and right of the block selected above, while the recall after the fresh start
        // carries zeros there.
        QCOMPARE(received(reader.join()), sceneFrame(0x1D, 5, 0, 2, 1, 3, 2)); // the boxes store first
        // Taken after the save, because the save itself puts the delay index into the live state.
        saved = bytesOf(window.session().live());
        QCOMPARE(storedSlot(dir, 6), saved);
        QCOMPARE(window.session().live().link.delayIndex, 2); // the preset's save carries the delay
        QCOMPARE(storedText(dir, files::Setting::SceneId), QStringLiteral("6"));
        QCOMPARE(storedText(dir, {files::Setting::SceneName, 6}), QStringLiteral("Night"));
    }

    tessara::test::MainWindow mainWindow(dir.path());

    tessara::gui::TFormMain& window = mainWindow.window;
    // Index 7 differs from the saved 2, so the 2 found after the load can only come from the
    // stored scene.
    control<QComboBox>(window, "comb_matrix_daly")->setCurrentIndex(7);
    inPreset<QComboBox>(window, "cboxMode")->setCurrentIndex(5);
    QCOMPARE(inPreset<QComboBox>(window, "cboxMode")->currentText(), QStringLiteral("6 · Night"));
    inPreset<QPushButton>(window, "btnLoadMode")->click();
    QCOMPARE(bus.read(16, 2s), sceneFrame(0x1C, 5, 0, 0, 0, 3, 2));
    QCOMPARE(bytesOf(window.session().live()), saved);
    QCOMPARE(control<QComboBox>(window, "comb_matrix_daly")->currentIndex(), 2);
    QVERIFY(control<QCheckBox>(window, "CheckBox_MulMatrix")->isChecked());
    QCOMPARE(control<QComboBox>(window, "ComboBox_VGA_MATRIX_TYPE")->currentIndex(), 8);
    QCOMPARE(control<QLineEdit>(window, "AV_Matrix_ID")->text(), QStringLiteral("44")); // the slot keeps a byte
}

void TestModePreset::saveStopsOnAnAddressThatIsNotANumber()
{
    PtyPair bus;
    const TempDataDir dir(busSettings(bus, "SceneID=3\r\n"));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    MessageBox::takeShown();
    // The bad text sits in an address field of the main window; the preset window's save reads it
    // from there.
    control<QLineEdit>(window, "VGA_Matrix_ID")->setText(QStringLiteral("two"));
    inPreset<QComboBox>(window, "cboxMode")->setCurrentIndex(7);
    inPreset<QPushButton>(window, "btnSaveMode")->click();
    QCOMPARE(bus.read(16, 2s), sceneFrame(0x1D, 7, 0, 0, 0, 2, 2)); // sent before the address is read
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("'two' is not a valid integer value")});
    // The save breaks off between the frame and the program's own storing: no store file is
    // created, and the current scene stays 3 in memory and in the settings.
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("tessara.senses"))));
    QCOMPARE(window.session().currentScene(), 3);
    QCOMPARE(storedText(dir, files::Setting::SceneId), QStringLiteral("3"));
}

void TestModePreset::renameCutsTheLiveNameAtElevenBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("liveName"); // bytes 0 ... 10
    QTest::addColumn<QByteArray>("storedName");
    // Cut after 11 bytes the name ends with the space, and no terminating zero follows: a reader
    // of the live state must not rely on one. The settings keep the whole name.
    QTest::newRow("15 characters: 11 in the live state, no zero among them")
        << QStringLiteral("Conference Room") << QByteArray("Conference ") << QByteArray("Conference Room");
    // The length is given explicitly, since a QByteArray made from a plain C string would end at
    // the first zero.
    QTest::newRow("5 characters, zeros after them")
        << QStringLiteral("Lobby") << QByteArray("Lobby\0\0\0\0\0\0", 11) << QByteArray("Lobby");
    // Seven characters of two bytes are 14 bytes. Byte 11 would be the first half of the sixth
    // character, so five characters (10 bytes) are kept and a zero fills the last place.
    QTest::newRow("Chinese: not cut inside a character")
        << QStringLiteral("大厅夜间模式一") << QByteArray("\xb4\xf3\xcc\xfc\xd2\xb9\xbc\xe4\xc4\xa3\0", 11)
        << QByteArray("\xb4\xf3\xcc\xfc\xd2\xb9\xbc\xe4\xc4\xa3\xca\xbd\xd2\xbb");
}

void TestModePreset::renameCutsTheLiveNameAtElevenBytes()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, liveName);
    QFETCH(QByteArray, storedName);
    // SenceList=4 is bit 2, so scene 3 starts out ticked; only then does the check for the
    // unticked entry prove anything.
    const TempDataDir dir("[Normal]\r\nSceneID=3\r\nscene3=Old name here\r\n[SenceRoll]\r\nSenceList=4\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    const QByteArray before = bytesOf(window.session().live());
    MessageBox::setAutoAnswer(true, true, name);
    inPreset<QPushButton>(window, "btnMdfModeName")->click();
    QCOMPARE(MessageBox::takeShown().last(), QStringLiteral("New name  "));

    const QByteArray live = bytesOf(window.session().live());
    QCOMPARE(live.first(11), liveName);
    // The name takes up just the first 11 bytes of the state; a rename must leave all the bytes
    // after them as they were.
    QCOMPARE(live.sliced(11), before.sliced(11));
    QVERIFY(dir.settingsText().contains("scene3=" + storedName + "\r\n"));
    QCOMPARE(inPreset<QComboBox>(window, "cboxMode")->itemText(2), QStringLiteral("3 · ") + name);
    QCOMPARE(inPreset<QComboBox>(window, "cboxMode")->currentIndex(), 2);
    QCOMPARE(pollList(window).item(2)->toolTip(), QStringLiteral("3 · ") + name); // the text may be elided
    QCOMPARE(pollList(window).item(2)->checkState(), Qt::Unchecked);              // the renamed entry is unticked
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("tessara.senses"))));

    MessageBox::setAutoAnswer(true, true, QString()); // cancelled: nothing changes
    // The whole settings file is compared, so a cancelled rename may not write any other key
    // either.
    const QByteArray settings = dir.settingsText();
    inPreset<QPushButton>(window, "btnMdfModeName")->click();
    QCOMPARE(bytesOf(window.session().live()), live);
    QCOMPARE(dir.settingsText(), settings);
}

void TestModePreset::savingThePollingSettings()
{
    const TempDataDir dir("[SenceRoll]\r\nSenceList=1\r\nSenceRollMatrixEnabled=1\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    // Removes the tick that SenceList=1 set at start-up, so bit 0 must be missing from the saved
    // mask.
    pollList(window).item(0)->setCheckState(Qt::Unchecked);
    for (const int entry : {1, 4, 8})
        tick(window, entry);
    inPreset<QLineEdit>(window, "Sence_Rolling_Internal")->setText(QStringLiteral("abc"));
    inPreset<QPushButton>(window, "Button_Save")->click();
    // Entries 1, 4 and 8 give 2 + 16 + 256 = 274.
    QCOMPARE(storedText(dir, files::Setting::SceneRollList), QStringLiteral("274"));
    // "abc" is not a number, so 5 is stored in its place.
    QCOMPARE(storedText(dir, files::Setting::SceneRollInterval), QStringLiteral("5"));
    QCOMPARE(storedText(dir, files::Setting::SceneRollMatrixEnabled), QStringLiteral("1"));
    QVERIFY(MessageBox::takeShown().filter(QStringLiteral("scene")).isEmpty());
}

void TestModePreset::pollingNeedsATickedScene()
{
    TempDataDir dir;
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    MessageBox::takeShown();
    // The program takes the tick back by itself: it shows one message, clears the box and leaves
    // the timer off.
    switchPolling(window, true);
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("Please check whether scene is selected!")});
    QVERIFY(!inPreset<QCheckBox>(window, "CheckBox_Sence_Rolling")->isChecked());
    QVERIFY(!sceneTimer(window).isActive());
    QVERIFY(lockedControlsEnabled(window, true)); // "Use Matrix" too: polling was switched off
}

void TestModePreset::pollingRecallsTheTickedScenesInTurn()
{
    PtyPair bus;
    // 274 = 2 + 16 + 256 are bits 1, 4 and 8; the frames carry the same numbers, since they count
    // scenes from 0.
    const TempDataDir dir(busSettings(bus, {}, "[SenceRoll]\r\nSenceList=274\r\n")); // scenes 2, 5 and 9
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    test::LeaveTimes left(mainWindow.session.runner());
    switchPolling(window, true);
    QVERIFY(sceneTimer(window).isActive());
    QCOMPARE(sceneTimer(window).interval(), 7000); // "5" and 2 seconds
    QVERIFY(lockedControlsEnabled(window, false));

    // Has to come after switching on, which sets the interval to 7000 itself.
    sceneTimer(window).setInterval(300); // the same rule, without waiting seven seconds a turn
    // Four frames for three scenes: the fourth shows that the turn starts again with scene 2 after
    // scene 9.
    BusReader reader(bus, 4 * 16, 6s);
    // The wait keeps the event loop running, which the timer needs. Calling join() right away
    // would block this thread, and no further tick would come.
    QTRY_VERIFY_WITH_TIMEOUT(reader.done(), 7000);
    QCOMPARE(received(reader.join()),
        sceneFrame(0x1C, 1, 0, 0, 0, 2, 2) + sceneFrame(0x1C, 4, 0, 0, 0, 2, 2) + sceneFrame(0x1C, 8, 0, 0, 0, 2, 2)
            + sceneFrame(0x1C, 1, 0, 0, 0, 2, 2));
    QVERIFY(left.waitFor(4));
    // An interval counted from the start of a recall would put the commands about 300 ms apart,
    // below the lower bound; the time above 300 is the recall's own.
    for (std::size_t i = 0; i < 3; ++i) // the interval, counted from the end of the recall before
        QVERIFY2(left.gapMs(i) > 460 && left.gapMs(i) < 800, qPrintable(QString::number(left.gapMs(i))));
    // The interval is changed for the length of a recall, so this waits until the last one has
    // ended and the value is back.
    QTRY_COMPARE(sceneTimer(window).interval(), 300);

    switchPolling(window, false);
    QVERIFY(!sceneTimer(window).isActive());
    QVERIFY(lockedControlsEnabled(window, true));
    // Listens for longer than the interval of 300 ms, so one more tick would have been noticed.
    QVERIFY(bus.readAll(500ms).isEmpty());
}

void TestModePreset::theTickWaitsForItsRecall()
{
    // Delay index 22 makes a single recall last much longer than the interval set below. The 9
    // seconds become 11000 ms, as 2 seconds are added.
    const TempDataDir dir("[Normal]\r\nMatrix_delay_time=22\r\n[SenceRoll]\r\nSenceList=2\r\nSenceRollInternal=9\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    switchPolling(window, true);
    QCOMPARE(sceneTimer(window).interval(), 11000);
    // The first tick comes after 400 ms. The interval then jumps to 100000, which keeps the timer
    // from firing again while its recall is under way.
    sceneTimer(window).setInterval(400);
    // A recall at delay index 22 takes 100 + 1200 ms, closed bus or not.
    QTRY_COMPARE_WITH_TIMEOUT(sceneTimer(window).interval(), 100000, 1500);
    QCOMPARE(window.session().currentScene(), 2);
    // Longer than the interval of 400 ms but shorter than the recall: a timer that did not wait
    // would have ticked again by now.
    QTest::qWait(600);
    QCOMPARE(sceneTimer(window).interval(), 100000);
    // The value that returns is the 400 set above, not the 11000 worked out from the settings: the
    // interval in force before the recall is the one put back.
    QTRY_COMPARE_WITH_TIMEOUT(sceneTimer(window).interval(), 400, 2500);
    QVERIFY(sceneTimer(window).isActive());
}

void TestModePreset::closingIsRefusedWhilePolling()
{
    const TempDataDir dir("[SenceRoll]\r\nSenceList=1\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    TModePreset& shown = preset(window);
    control<QPushButton>(window, "ModeSet")->click();
    switchPolling(window, true);
    MessageBox::takeShown();

    const QString refusal = QStringLiteral("Scene Roll Polling is running,Please close it!");
    // Three ways to close are tried in turn: the button, Escape and the title bar. takeShown()
    // also empties the list, so each of them must give exactly one refusal of its own.
    inPreset<QPushButton>(window, "Button1")->click();
    QCOMPARE(MessageBox::takeShown(), QStringList{refusal});
    QTest::keyClick(&shown, Qt::Key_Escape);
    QCOMPARE(MessageBox::takeShown(), QStringList{refusal});
    QVERIFY(!closeFromTheTitleBar(shown));
    QCOMPARE(MessageBox::takeShown(), QStringList{refusal});
    QVERIFY(shown.isVisible());

    // hide() sends no close event, so it gets past the refusal, and the timer must not depend on
    // the window being visible.
    shown.hide(); // polling goes on while the window is hidden
    QVERIFY(sceneTimer(window).isActive());
    control<QPushButton>(window, "ModeSet")->click();
    // Polling ends before the next attempt; the same close event is then accepted without a
    // message.
    switchPolling(window, false);
    QVERIFY(closeFromTheTitleBar(shown));
    QVERIFY(MessageBox::takeShown().isEmpty());
    control<QPushButton>(window, "ModeSet")->click();
    inPreset<QPushButton>(window, "Button1")->click();
    QVERIFY(shown.isHidden());
}

// SIGTERM closes every window as QApplication::closeAllWindows() does, in no fixed order; a
// preset window that refused would keep the program running and its last state unsaved.
void TestModePreset::theProgramEndsAlsoWhilePolling()
{
    // Several rounds, because one alone could happen to close the windows in the order that works.
    for (int round = 0; round < 6; ++round) {
        const TempDataDir dir("[SenceRoll]\r\nSenceList=1\r\n");
        {
            // The inner block destroys the program before the settings file is read, so whatever
            // it writes at the end is included.
            tessara::test::MainWindow mainWindow(dir.path());
            tessara::gui::TFormMain& window = mainWindow.window;
            window.show();
            control<QPushButton>(window, "ModeSet")->click();
            switchPolling(window, true);
            MessageBox::takeShown();
            QApplication::closeAllWindows();
            QVERIFY(!window.isVisible());
            QVERIFY(!preset(window).isVisible());
            QVERIFY(!sceneTimer(window).isActive());
            // No refusal may appear: these close events are not spontaneous, so the preset window
            // gives way although polling was running.
            QVERIFY(MessageBox::takeShown().isEmpty());
        }
        // 17 is the number of the last state kept at exit, one past the 16 scenes the operator can
        // choose.
        QCOMPARE(storedText(dir, files::Setting::SceneId), QStringLiteral("17"));
    }
}

void TestModePreset::theStatusBarShowsPollingAndStopsIt()
{
    const TempDataDir dir("[SenceRoll]\r\nSenceList=2\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    TFormMain& window = mainWindow.window;
    auto* status = control<QPushButton>(window, "pollingStatus");
    // The main window is never shown here, so isVisible() would be false in any case.
    // isVisibleTo() tells whether the button would appear if the window were shown.
    QVERIFY(!status->isVisibleTo(&window));
    switchPolling(window, true);
    QVERIFY(mainWindow.session.scenePollingRunning());
    QVERIFY(status->isVisibleTo(&window));
    QCOMPARE(status->text(), QStringLiteral("Scene roll polling running (click to stop)"));
    QCOMPARE(status->accessibleName(), status->text());

    // Stops polling from the main window, without going through the box of the preset window,
    // which has to be brought into line afterwards.
    status->click();
    QVERIFY(!mainWindow.session.scenePollingRunning());
    QVERIFY(!sceneTimer(window).isActive());
    QVERIFY(!status->isVisibleTo(&window));
    // The window follows: its box unticked, its controls free again.
    QVERIFY(!inPreset<QCheckBox>(window, "CheckBox_Sence_Rolling")->isChecked());
    // All seven are free, including the matrix box, which is locked at start-up until polling has
    // been switched off once.
    QVERIFY(lockedControlsEnabled(window, true));
}

QTEST_MAIN(TestModePreset)
#include "test_modepreset.moc"
