// The colour correction, irregular merge and screen address windows as the operator meets
// them: opened from the main window, their own selection or the main grid's, their refusals,
// their texts and accessible names, and what they send, on a pseudo-terminal bus.

#include "displaywindows.h"

#include "gui/display/coloradjusttexts.h"
#include "gui/display/freemergetexts.h"
#include "gui/display/screenaddrtexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/hexbytes.h"
#include "support/leavetimes.h"
#include "support/mainwindow.h"
#include "support/ptypair.h"
#include "support/storedsettings.h"
#include "support/tempdatadir.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <thread>

using namespace tessara;
using namespace tessara::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using gui::MessageBox;
using gui::TFormMain;
using gui::WallGridView;

// Lets a span of control texts be a column of a QTest table: texts_data() puts the spans in and
// texts() fetches them. A span only points at its rows, so the tables behind it must outlive the
// test run of that row.
Q_DECLARE_METATYPE(std::span<const tessara::gui::ControlText>)

namespace {

// The bus on COM3, opened at start-up, delay index 0.
QByteArray busSettings(const PtyPair& bus, const QByteArray& extra = {})
{
    // The extra lines land between the [Normal] keys and [Ports], so they count as [Normal]
    // settings. Each must bring its own line end, or it would run into the [Ports] header.
    return "[Normal]\r\nSSCOM=1\r\nMatrix_delay_time=0\r\n" + extra
        + "[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n";
}

// Goes through editWall() like any other edit of the live scene. The sizes are narrowed to one
// byte, so a count above 255 would wrap.
void setWall(session::Session& session, int rows, int columns)
{
    session.editWall([&](files::SceneSlot& live) {
        live.scene.rows = std::uint8_t(rows);
        live.scene.columns = std::uint8_t(columns);
    });
}

// Opens the colour window by its control if it has not been built yet, so a test may call this
// before or after opening the window itself.
WallGridView& mirrorGrid(TFormMain& main)
{
    return *control<WallGridView>(displayWindow(main, "ColorAdjustForm"), "DrawGrid_Color_Adjust");
}

// Replaces the whole text in one step. QLineEdit::setText() does not hold the text back for a
// validator as typing would, so wrong input such as "abc" gets into the box and the window's own
// checks have to refuse it.
void typeInto(const QWidget& window, const char* box, const QString& text)
{
    control<QLineEdit>(window, box)->setText(text);
}

// The boxes of the irregular merge window: length, height, H and V start and size.
void fillFreeMerge(const QWidget& window, const QStringList& six)
{
    // This order is the order of the six texts: length, height, H start, H size, V start, V size.
    // A row with start and size swapped would still compile and run.
    const char* boxes[]
        = {"screen_lenth", "screen_height", "unit_h_positon", "unit_h_size", "unit_v_positon", "unit_v_size"};
    // QStringList::value() gives an empty string past the end, so a list of no texts clears all
    // six boxes.
    for (int i = 0; i < 6; ++i)
        typeInto(window, boxes[i], six.value(i));
}

} // namespace

// Each test builds its own data directory and main window, so settings and selections do not leak
// from one to the next. The record of shown messages is static and does outlive a test, which is
// why init() and cleanup() look after it.
class TestDisplayWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row. The tests click a button and read the message on
    // the next line of the same thread, so no message box may wait there for an answer.
    void init() { MessageBox::setAutoAnswer(true); }
    void cleanup()
    {
        // Empties the record, so a message left by one row is not counted against the next, which
        // compares the whole list.
        MessageBox::takeShown();
        MessageBox::setAutoAnswer(false);
    }
    void swatchAndIrregularMergeArriveByteExact();
    void whiteBalanceGoesToTheMirrorSelection_data();
    void whiteBalanceGoesToTheMirrorSelection();
    void mirrorGridFollowsTheWallAndKeepsItsSelection();
    void texts_data();
    void texts();
    void controlsHaveNamesOfTheirOwn();
    void arrowKeysMoveAcrossThePalette();
    void irregularMergeRefusesAndSendsNothing_data();
    void irregularMergeRefusesAndSendsNothing();
    void irregularMergeEntryOnlyInIrregularMode();
    void screenAddressSendsTheTypedAddressAndCode();
    void screenAddressRefusals_data();
    void screenAddressRefusals();
};

// Through the real windows: a swatch goes to the mirror grid's block, then Apply of the
// irregular merge goes to the main grid's block, after the swatch's region pause.
void TestDisplayWindows::swatchAndIrregularMergeArriveByteExact()
{
    // The pseudo-terminal comes first because the settings name its device path and the main
    // window opens the port as it starts. Destruction runs the other way: window, directory, bus.
    PtyPair bus;
    const TempDataDir dir(busSettings(bus, "Merge_Mode_Select=1\r\n"));
    MainWindow main(dir.path());
    MessageBox::takeShown(); // what start-up had to say about the logo
    setWall(main.session, 3, 4);
    control<WallGridView>(main.window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});

    // Triggers the operator's own action, so the checks below are about what that opened;
    // displayWindow() then merely finds the window. The call returns with the modal window still
    // on screen, so opening it must not block.
    control<QAction>(main.window, "Color_Adjust")->trigger();
    QDialog& colour = displayWindow(main.window, "ColorAdjustForm");
    QVERIFY(colour.isVisible());
    QVERIFY(colour.isModal());
    // Row 1, column 1 to row 2, column 2, by keyboard alone.
    WallGridView& mirror = mirrorGrid(main.window);
    // A fresh mirror grid starts at (0, 0): Down and Right move the single cell to (1, 1), then
    // the two keys with Shift stretch the block to (2, 2) while its first corner stays.
    mirror.setFocus();
    QTest::keyClick(&mirror, Qt::Key_Down);
    QTest::keyClick(&mirror, Qt::Key_Right);
    QTest::keyClick(&mirror, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&mirror, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(mirror.selection(), (link::CellBlock{.top = 1, .left = 1, .bottom = 2, .right = 2}));
    QCOMPARE(main.session.selection(),
        (link::CellBlock{.top = 0, .left = 0, .bottom = 1, .right = 1})); // the main grid's is its own

    // The second byte, 10, is the frame's length of 16 bytes. 01 01 02 02 is the mirror block as
    // top, left, bottom, right, and 03 04 the wall's rows and columns.
    const QByteArray swatchFrame = test::hexArray("E0100702620101020203048181 7F0000");
    // 1B is the length, 27 bytes. 00 00 01 01 is the main grid's block, not the mirror's, and 03
    // 04 the wall. Then come the boxes, two bytes each with the high byte first: 03C0 twice is
    // 960, 0000 the V start, 0438 is 1080, 0780 the length 1920, and 0438 is 1080 again.
    const QByteArray mergeFrame = test::hexArray("E01B07026000000101030403C003C0000004380780043800000000");
    // Has to be in place before the first click, or the swatch's leaving would be missed and
    // gapMs(0), the time between the first two, would have nothing to measure.
    test::LeaveTimes left(main.session.runner());
    control<QToolButton>(colour, "SpeedButton34")->click();
    colour.close();
    control<QAction>(main.window, "PItemFreeMerge")->trigger();
    QDialog& merge = displayWindow(main.window, "Form_Free_Merge");
    QVERIFY(merge.isVisible());
    fillFreeMerge(merge, {u"1920"_s, u"1080"_s, u"960"_s, u"960"_s, u"0"_s, u"1080"_s});
    control<QPushButton>(merge, "Button1")->click();
    // Reads 16 + 27 = 43 bytes in one go, so this also proves the order: the swatch first, the
    // merge after it.
    QCOMPARE(
        bus.read(int(swatchFrame.size() + mergeFrame.size()), 5s).toHex(' '), (swatchFrame + mergeFrame).toHex(' '));
    QCOMPARE(MessageBox::takeShown(), QStringList{});
    // The region pause after the swatch; room above for a loaded machine.
    QVERIFY(left.waitFor(2));
    QVERIFY2(left.gapMs(0) >= 100 && left.gapMs(0) < 400, qPrintable(QString::number(left.gapMs(0))));
}

// The rows differ in the fifth and twelfth bytes, which follow the button. The bytes 02 01 02 02
// and 03 03 stay the same, as block and wall do.
void TestDisplayWindows::whiteBalanceGoesToTheMirrorSelection_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("R-GAIN +") << u"ButtonGainRP1"_s << test::hexArray("E01007022C0201020203030700000000");
    QTest::newRow("B-OFFSET -") << u"ButtonOffsetBM1"_s << test::hexArray("E0100702310201020203030800000000");
    QTest::newRow("Color Reset") << u"Button1"_s << test::hexArray("E0100702630201020203030000000000");
}

// Columns 1 and 2 of row 2 of a 3 x 3 wall in the mirror grid; the main grid keeps (0, 0).
void TestDisplayWindows::whiteBalanceGoesToTheMirrorSelection()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, frame);
    PtyPair bus;
    const TempDataDir dir(busSettings(bus));
    MainWindow main(dir.path());
    setWall(main.session, 3, 3);
    QDialog& colour = displayWindow(main.window, "ColorAdjustForm");
    colour.show();
    mirrorGrid(main.window).setSelection({.top = 2, .left = 1, .bottom = 2, .right = 2});
    // The reader starts before the click. A failing QCOMPARE returns from the lambda alone, so
    // join() is still reached. Put no check that can return between here and join(): destroying a
    // thread that has not been joined ends the program.
    std::thread reader([&] { QCOMPARE(bus.read(int(frame.size()), 5s).toHex(' '), frame.toHex(' ')); });
    colour.findChild<QAbstractButton*>(button)->click();
    reader.join();
}

void TestDisplayWindows::mirrorGridFollowsTheWallAndKeepsItsSelection()
{
    const TempDataDir dir;
    MainWindow main(dir.path());
    setWall(main.session, 3, 4);
    QDialog& colour = displayWindow(main.window, "ColorAdjustForm");
    colour.show();
    WallGridView& mirror = mirrorGrid(main.window);
    QCOMPARE(mirror.rowCount(), 3);
    QCOMPARE(mirror.columnCount(), 4);
    // Panels are numbered along the rows from 1: row * 4 + column + 1, so (2, 3) is 2 * 4 + 3 + 1
    // = 12.
    QStringList numbers;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            numbers << mirror.cellPainter()->lines(row, column);
    }
    QCOMPARE(numbers.join(u' '), u"1 2 3 4 5 6 7 8 9 10 11 12"_s);
    QCOMPARE(mirror.cellPainter()->describe(2, 3), u"Panel 12"_s);

    mirror.setSelection({.top = 1, .left = 1, .bottom = 2, .right = 3});
    colour.close();
    colour.show();
    QCOMPARE(mirror.selection(), (link::CellBlock{.top = 1, .left = 1, .bottom = 2, .right = 3}));
    colour.close();
    setWall(main.session, 2, 2); // a smaller wall keeps what of the selection still fits
    colour.show();
    // On a 2 x 2 wall the last row and column are 1, so bottom goes from 2 to 1 and right from 3
    // to 1, while the top left corner (1, 1) still fits. The wall shrank while the window was
    // hidden, so showing it must bring the grid up to date.
    QCOMPARE(mirror.selection(), (link::CellBlock{.top = 1, .left = 1, .bottom = 1, .right = 1}));
}

// Three windows in two languages make six rows. Each carries its window's table and the caption
// already in that language, so texts() needs no branch per window.
void TestDisplayWindows::texts_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<std::span<const gui::ControlText>>("table");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("caption");
    for (const int language : {session::English, session::Chinese}) {
        const char* tag = language == session::English ? "English" : "Chinese";
        QTest::addRow("colour correction, %s", tag)
            << u"ColorAdjustForm"_s << std::span<const gui::ControlText>(gui::coloradjusttexts::kControls) << language
            << gui::coloradjusttexts::kCaption.text(language);
        QTest::addRow("irregular merge, %s", tag)
            << u"Form_Free_Merge"_s << std::span<const gui::ControlText>(gui::freemergetexts::kControls) << language
            << gui::freemergetexts::kCaption.text(language);
        QTest::addRow("screen address, %s", tag)
            << u"FormScreenAddr"_s << std::span<const gui::ControlText>(gui::screenaddrtexts::kControls) << language
            << gui::screenaddrtexts::kCaption.text(language);
    }
}

// Every row of a window's table names one of its controls, and the window shows the texts of
// the language in force when it opens.
void TestDisplayWindows::texts()
{
    QFETCH(QString, window);
    QFETCH(std::span<const gui::ControlText>, table);
    QFETCH(int, language);
    QFETCH(QString, caption);
    const TempDataDir dir;
    MainWindow main(dir.path());
    // Set before displayWindow() builds the window, so the language is in force when it first
    // opens.
    main.session.setLanguage(language);
    QDialog& shown = displayWindow(main.window, window.toLatin1().constData());
    // The empty list stands for a table whose every row found its control.
    QCOMPARE(gui::applyTexts(&shown, table, language), QStringList{});
    shown.show();
    QCOMPARE(shown.windowTitle(), caption);
    for (const gui::ControlText& row : table) {
        // Rows for other kinds of control give null here and are passed over; only labels have
        // their text compared.
        auto* label = shown.findChild<QLabel*>(QString::fromLatin1(row.control));
        if (label)
            QCOMPARE(label->text(), row.text.text(language));
    }
}

void TestDisplayWindows::controlsHaveNamesOfTheirOwn()
{
    const TempDataDir dir;
    MainWindow main(dir.path());
    for (const char* name : {"ColorAdjustForm", "Form_Free_Merge", "FormScreenAddr"}) {
        QDialog& window = displayWindow(main.window, name);
        window.show();
        const QStringList names = accessibleNames(window);
        // accessibleNames() adds an empty string for a control without a name or without an
        // accessible interface, so this one check catches both.
        QVERIFY2(!names.contains(QString()), name);
        // A set drops repeats, so equal sizes mean that no two controls of the window share a
        // name.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        window.close();
    }
    QDialog& colour = displayWindow(main.window, "ColorAdjustForm");
    QCOMPARE(control<QToolButton>(colour, "SpeedButton97")->accessibleName(), u"(C1,FF,FF), Cyan 31"_s);
    QCOMPARE(control<QToolButton>(colour, "SpeedButton193")->accessibleName(), u"(FF,FF,FF), Grey 0"_s);
    // The tool tip ends with the colour value; the colour's name in words is in the accessible
    // name alone.
    QCOMPARE(control<QToolButton>(colour, "SpeedButton97")->toolTip(), u"(C1,FF,FF)"_s);
    QCOMPARE(control<QToolButton>(colour, "ButtonGainRP1")->accessibleName(), u"R-GAIN +"_s);
    QCOMPARE(control<QToolButton>(colour, "ButtonOffsetBM1")->accessibleName(), u"B-OFFSET -"_s);
    QDialog& merge = displayWindow(main.window, "Form_Free_Merge");
    QCOMPARE(control<QToolButton>(merge, "Free_VSizePlus")->accessibleName(), u"V Size +"_s);
    QCOMPARE(control<QLineEdit>(merge, "unit_h_size")->accessibleName(), u"Cell H Size"_s);
}

void TestDisplayWindows::arrowKeysMoveAcrossThePalette()
{
    const TempDataDir dir;
    MainWindow main(dir.path());
    QDialog& colour = displayWindow(main.window, "ColorAdjustForm");
    colour.show();
    // Focus belongs to the active window. Without this QApplication::focusWidget() could be null,
    // and the lambda below dereferences it.
    QApplication::setActiveWindow(&colour);
    // The numbers in the names do not follow the layout: 36 and 34 start row 0, 2 and 71 start row
    // 1. The test therefore spells out each expected name.
    auto* first = control<QToolButton>(colour, "SpeedButton36"); // row 0, column 0
    first->setFocus();
    const auto focused = [&] { return QApplication::focusWidget()->objectName(); };
    QTest::keyClick(first, Qt::Key_Right);
    QCOMPARE(focused(), u"SpeedButton34"_s); // row 0, column 1
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(focused(), u"SpeedButton71"_s); // row 1, column 1
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    // The first Left goes from column 1 to column 0; the second has nowhere to go and must not
    // wrap to another row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left); // stays at the edge
    QCOMPARE(focused(), u"SpeedButton2"_s);
}

void TestDisplayWindows::irregularMergeRefusesAndSendsNothing_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("language");
    // With every box empty several checks could fail; the one for the length is the one reported.
    QTest::newRow("all empty") << QStringList{} << u"幕墙总长度不能为零！"_s << int(session::Chinese);
    // One past the limit: 961 + 960 = 1921 is more than 1920, while 960 + 960 = 1920 is accepted
    // in the byte-exact test.
    QTest::newRow("H start 961") << QStringList{u"1920"_s, u"1080"_s, u"961"_s, u"960"_s, u"0"_s, u"1080"_s}
                                 << u"幕墙总长度不能小于单元水平大小！"_s << int(session::Chinese);
    // Text that is no number is refused with the message for zero.
    QTest::newRow("V size abc") << QStringList{u"1920"_s, u"1080"_s, u"960"_s, u"960"_s, u"0"_s, u"abc"_s}
                                << u"单元垂直大小不能为零！"_s << int(session::Chinese);
    // The frame has two bytes for each value, and 70000 does not fit in them.
    QTest::newRow("length 70000") << QStringList{u"70000"_s, u"1080"_s, u"960"_s, u"960"_s, u"0"_s, u"1080"_s}
                                  << u"幕墙总长度超出范围（-32768至32767）！"_s << int(session::Chinese);
    // The start plus the size, -40000 + 1080, is below the height, so a check of the sum alone
    // would let this through. The range check has to catch it.
    QTest::newRow("V start beyond") << QStringList{u"1920"_s, u"1080"_s, u"0"_s, u"960"_s, u"-40000"_s, u"1080"_s}
                                    << u"单元垂直起始位置超出范围（-32768至32767）！"_s << int(session::Chinese);
    QTest::newRow("V start beyond, English")
        << QStringList{u"1920"_s, u"1080"_s, u"0"_s, u"960"_s, u"-40000"_s, u"1080"_s}
        << u"Cell V Position is out of range (-32768 to 32767)!"_s << int(session::English);
    QTest::newRow("H start 961, English")
        << QStringList{u"1920"_s, u"1080"_s, u"961"_s, u"960"_s, u"0"_s, u"1080"_s}
        << u"The screen length must not be less than the cell H size!"_s << int(session::English);
}

void TestDisplayWindows::irregularMergeRefusesAndSendsNothing()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    QFETCH(int, language);
    const TempDataDir dir;
    MainWindow main(dir.path());
    main.session.setLanguage(language);
    // Counts what the session is asked to send, so a refusal can be proved without a bus.
    QSignalSpy submitted(&main.session, &session::Session::submitted);
    QDialog& merge = displayWindow(main.window, "Form_Free_Merge");
    merge.show();
    fillFreeMerge(merge, boxes);
    control<QPushButton>(merge, "Button1")->click();
    QCOMPARE(MessageBox::takeShown(), QStringList{message});
    QCOMPARE(submitted.count(), 0);
    merge.close();
    merge.show();
    // Every row checks the last box, so "abc" must come back just as it was typed, and an empty
    // box stays empty.
    QCOMPARE(control<QLineEdit>(merge, "unit_v_size")->text(), boxes.value(5)); // kept while hidden
}

void TestDisplayWindows::irregularMergeEntryOnlyInIrregularMode()
{
    for (const bool irregular : {false, true}) {
        // The mode is in the settings before the main window starts, hence a new directory and
        // window for each mode. Without the key the mode is the regular one.
        const TempDataDir dir(irregular ? "[Normal]\r\nMerge_Mode_Select=1\r\n" : "");
        MainWindow main(dir.path());
        auto* grid = control<WallGridView>(main.window, "DrawGrid");
        // Stands in for a right click on the grid. The entry's visibility is read only after the
        // menu has been asked for.
        Q_EMIT grid->customContextMenuRequested(QPoint(10, 10));
        auto* entry = control<QAction>(main.window, "PItemFreeMerge");
        QCOMPARE(entry->isVisible(), irregular);
        // The menu is still open at this point; it is hidden so that it does not stay up into the
        // next round.
        for (QWidget* popup : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMenu*>(popup))
                popup->hide();
        }
    }
}

void TestDisplayWindows::screenAddressSendsTheTypedAddressAndCode()
{
    PtyPair bus;
    const TempDataDir dir(busSettings(bus));
    {
        // The inner scope ends this main window before another one starts on the same directory
        // and bus.
        MainWindow main(dir.path());
        MessageBox::takeShown(); // what start-up had to say about the logo
        setWall(main.session, 4, 4);
        control<WallGridView>(main.window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});
        control<QToolButton>(main.window, "ToolButton10")->click();
        QDialog& address = displayWindow(main.window, "FormScreenAddr");
        QVERIFY(address.isVisible());
        QVERIFY(!address.isModal());
        auto* code = control<QSpinBox>(address, "addressCode");
        QCOMPARE(code->value(), 0);
        code->setValue(0x1234);
        // The code is stored as soon as the box changes, before anything is sent.
        QCOMPARE(storedInteger(dir, files::Setting::ScreenAddrCode), 0x1234);
        typeInto(address, "EditNo", u"12"_s);

        // ButtonNo sends the first frame, 9 bytes, with the address 12 as 0C and the code as 12
        // 34. Button5 sends the second, 16 bytes, with the main grid's block 00 00 01 01 and the 4
        // x 4 wall.
        const QByteArray expected = test::hexArray("E0090683010C12343A"
                                                   "E010070282000001010404 0000000000");
        std::thread reader([&] { QCOMPARE(bus.read(int(expected.size()), 5s).toHex(' '), expected.toHex(' ')); });
        control<QPushButton>(address, "ButtonNo")->click();
        control<QPushButton>(address, "Button5")->click();
        reader.join();
        QCOMPARE(MessageBox::takeShown(), QStringList{});
    }
    MainWindow again(dir.path()); // the code is there at the next start
    QCOMPARE(control<QSpinBox>(displayWindow(again.window, "FormScreenAddr"), "addressCode")->value(), 0x1234);
}

void TestDisplayWindows::screenAddressRefusals_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The test leaves the language alone, so the messages are expected in English, the language of
    // a fresh data directory.
    const QString range = gui::screenaddrtexts::kAddressRange.text(session::English);
    // The address has one byte in the frame: 256 is 0x100, whose low byte is 0, and 257 would come
    // out as 1, an address in range. The typed number has to be checked before it is narrowed.
    QTest::newRow("256 would arrive as 0") << u"256"_s << 7 << range;
    QTest::newRow("257") << u"257"_s << 7 << range;
    QTest::newRow("0") << u"0"_s << 7 << range;
    QTest::newRow("empty") << QString() << 7 << range;
    // The address 12 is in range, so the refusal can only be about the code, where 0, the box's
    // first value, counts as not set.
    QTest::newRow("no code yet") << u"12"_s << 0 << gui::screenaddrtexts::kNoCode.text(session::English);
}

void TestDisplayWindows::screenAddressRefusals()
{
    QFETCH(QString, address);
    QFETCH(int, code);
    QFETCH(QString, message);
    const TempDataDir dir;
    MainWindow main(dir.path());
    QSignalSpy submitted(&main.session, &session::Session::submitted);
    QDialog& window = displayWindow(main.window, "FormScreenAddr");
    window.show();
    control<QSpinBox>(window, "addressCode")->setValue(code);
    typeInto(window, "EditNo", address);
    control<QPushButton>(window, "ButtonNo")->click();
    QCOMPARE(MessageBox::takeShown(), QStringList{message});
    // The message alone would not prove a refusal; nothing may have been submitted either.
    QCOMPARE(submitted.count(), 0);
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file, so its moc output has to be included below for the slots to be found.
QTEST_MAIN(TestDisplayWindows)
#include "test_display_windows.moc"
