// The matrix output mapping window as the operator meets it: the wall of the working copy,
// One to One, the output selection dialog, Save and Exit, the refusals, and the next linked
// merge using what was saved. Real windows, driven by control names.

#include "matrixwindows.h"

#include "gui/matrix/outputmapping.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/mainwindow.h"
#include "support/storedsettings.h"
#include "support/tempdatadir.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <set>
#include <thread>

using namespace tessara;
using namespace tessara::test;
using namespace std::chrono_literals;
using gui::MessageBox;
using gui::TFormMain;
using gui::TFormMatrixSet;
using matrix::Family;

namespace {

// Tests the window that assigns a matrix output to each panel, for the families AV, VGA and DVI.
// The window edits a working copy: One to One and the selection dialog change that copy, Save puts
// it into effect and into the settings file, and Exit drops it. The tests therefore compare the
// cells on show, the copy, the session's table and the stored values. The wall size is set before
// the window opens, and a dialog's answer is queued before the action that opens it.
constexpr char kMapping[] = "FormMatrixSet";

TFormMatrixSet& mapping(const TFormMain& window)
{
    return *control<TFormMatrixSet>(window, kMapping);
}

gui::WallGridView& mappingGrid(const TFormMain& window)
{
    return *in<gui::WallGridView>(window, kMapping, "DrawGrid_Matrix_Out");
}

QDialog& selectDialog(const TFormMain& window)
{
    return *control<QDialog>(mapping(window), "FormMatrixOutSelct");
}

void setWall(tessara::test::MainWindow& main, int rows, int columns)
{
    // The live scene is changed directly, without the wall size controls; rows and columns are
    // stored in eight bits.
    main.session.editWall([&](files::SceneSlot& live) {
        live.scene.rows = static_cast<std::uint8_t>(rows);
        live.scene.columns = static_cast<std::uint8_t>(columns);
    });
}

// Opens the window from the matrix tab, as an administrator.
void openMapping(TFormMain& window)
{
    // Has to come first: the button is enabled for administrators only, and click() does nothing
    // on a disabled button.
    window.session().setAdministrator(true);
    control<QPushButton>(window, "Button_Matrix_Out")->click();
    QVERIFY(mapping(window).isVisible());
}

QString shown(const TFormMain& window, int row, int column)
{
    return mappingGrid(window).cellPainter()->lines(row, column).join(QLatin1Char(' '));
}

// The bus on COM3 and a VGA linkage (SAMPLEX_VGA at address 3) on product type 1.
QByteArray linkedSettings(const PtyPair& bus)
{
    // COM3 is mapped to the test's terminal, so what the program sends on the bus can be read at
    // the other end.
    return "[Normal]\r\nSSCOM=1\r\nProduct_Type=1\r\nSource_Select=2\r\nVGA_MATRIX_TYPE_NO=1\r\n"
           "MATRIX_ENABLED=1\r\nInputID=0\r\n[Ports]\r\nCOM3="
        + device(bus) + "\r\n";
}

} // namespace

// A function ending in _data fills the table for the test of the same name, which then runs once
// per row, with init() and cleanup() around each.
class TestOutputMapping : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { MessageBox::setAutoAnswer(true); }
    void cleanup() { MessageBox::setAutoAnswer(false); }
    void shownInTheLanguageWithTheStoredTable();
    void oneToOneChangesTheChosenFamilyOfTheCopy();
    void theSelectedCellIsReadableWhenInactive_data();
    void theSelectedCellIsReadableWhenInactive();
    void theSelectionDialogSetsTheCell_data();
    void theSelectionDialogSetsTheCell();
    void theKeyboardEditsTheFocusedCell();
    void exitDropsTheEdits();
    void saveThenALinkedMergeUsesTheNewOutput();
    void editsAreRefused_data();
    void editsAreRefused();
};

void TestOutputMapping::shownInTheLanguageWithTheStoredTable()
{
    const TempDataDir dir("[Matrix out]\r\nMatrix_AV_Output10=33\r\n");
    tessara::test::MainWindow main(dir.path());
    TFormMain& window = main.window;
    // Checked before openMapping(), which makes the session an administrator's.
    QVERIFY(!control<QPushButton>(window, "Button_Matrix_Out")->isEnabled()); // administrators only
    window.session().setLanguage(gui::English);
    setWall(main, 3, 4);
    openMapping(window);
    QCOMPARE(mapping(window).windowTitle(), QStringLiteral("MatrixOuput"));
    QCOMPARE(in<QGroupBox>(window, kMapping, "GroupBox1")->title(), QStringLiteral("Matrix Output Connection Diagram"));
    QCOMPARE(in<QPushButton>(window, kMapping, "Button1")->text(), QStringLiteral("One to One"));
    QCOMPARE(in<QComboBox>(window, kMapping, "ComboBox_Input")->currentText(), QStringLiteral("AV"));
    QVERIFY(mapping(window).windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(mappingGrid(window).rowCount(), 3);
    QCOMPARE(mappingGrid(window).columnCount(), 4);
    // Row 2, column 1 of a 3 x 4 wall is panel 10.
    QCOMPARE(shown(window, 2, 1), QStringLiteral("33"));
    QCOMPARE(mappingGrid(window).cellPainter()->describe(2, 1), QStringLiteral("Panel 10, matrix output 33"));
    // Panel 1 has no stored output and shows the default, which is 1 for every panel and not the
    // panel's own number.
    QCOMPARE(shown(window, 0, 0), QStringLiteral("1"));
    QVERIFY(!in<QComboBox>(window, kMapping, "ComboBox_Input")->accessibleName().isEmpty());
}

void TestOutputMapping::theSelectedCellIsReadableWhenInactive_data()
{
    QTest::addColumn<QString>("style"); // set once the window is open; none: the one it opened with
    QTest::newRow("the style it opened with") << QString();
    QTest::newRow("Fusion") << QStringLiteral("Fusion");
    QTest::newRow("Windows") << QStringLiteral("Windows");
}

// Yellow on blue also while the window is not the active one (as here, where nothing is
// activated), whatever the style, also one chosen while it is open: the text of a selected
// cell never takes the colour of its ground.
void TestOutputMapping::theSelectedCellIsReadableWhenInactive()
{
    QFETCH(QString, style);
    const TempDataDir dir;
    tessara::test::MainWindow main(dir.path());
    openMapping(main.window);
    // Only the name is kept: QApplication owns its style and deletes the old one when another is
    // set, so a pointer would dangle.
    const QString before = QApplication::style()->name();
    if (!style.isEmpty())
        QApplication::setStyle(QStyleFactory::create(style));
    // Runs on every way out, also when a check fails, so the next row does not start in the wrong
    // style.
    const auto restore = qScopeGuard([&] { QApplication::setStyle(QStyleFactory::create(before)); });
    gui::WallGridView& grid = mappingGrid(main.window);
    // The premise of the test: in an active window the colours of an inactive selection would
    // never come into play.
    QVERIFY(!grid.isActiveWindow());
    grid.setSelection({0, 0, 0, 0});
    const QImage image = grid.grab().toImage();
    const QRect cell = grid.cellRect(0, 0);
    std::set<QRgb> colours;
    // QRect's bottom() and right() are the last row and column inside the cell, hence <= in both
    // loops.
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x)
            colours.insert(image.pixel(x, y));
    }
    QVERIFY(colours.contains(QColor(Qt::blue).rgb()));
    // Smoothed edges mix the yellow (255, 255, 0) with the blue (0, 0, 255), so no exact colour is
    // asked for. Three parts yellow to one part blue gives red 191 and blue 64 and passes; white
    // text fails, with its blue of 255.
    QVERIFY2(std::any_of(colours.begin(), colours.end(), [](QRgb c) { return qRed(c) > 160 && qBlue(c) < 96; }),
        "the cell's number shows in yellow");
}

void TestOutputMapping::oneToOneChangesTheChosenFamilyOfTheCopy()
{
    const TempDataDir dir;
    tessara::test::MainWindow main(dir.path());
    TFormMain& window = main.window;
    setWall(main, 2, 3);
    openMapping(window);
    in<QComboBox>(window, kMapping, "ComboBox_Input")->setCurrentIndex(1); // VGA
    in<QPushButton>(window, kMapping, "Button1")->click();
    const matrix::MatrixOutputTable& copy = mapping(window).workingCopy();
    // One to One fills all 100 entries of the family, not just the six panels on this wall, and
    // leaves AV and DVI at their default of 1.
    for (int panel = 1; panel <= 100; ++panel) {
        QCOMPARE(copy.output(Family::Vga, panel), std::optional<int>(panel));
        QCOMPARE(copy.output(Family::Av, panel), std::optional<int>(1));
        QCOMPARE(copy.output(Family::Dvi, panel), std::optional<int>(1));
    }
    // Cell (1, 2) of the 2 x 3 wall is panel 1 * 3 + 2 + 1 = 6.
    QCOMPARE(shown(window, 1, 2), QStringLiteral("6"));
    QCOMPARE(main.session.outputs(), matrix::MatrixOutputTable()); // in effect only after Save
}

void TestOutputMapping::theSelectionDialogSetsTheCell_data()
{
    QTest::addColumn<int>("position"); // -1: "Exit"
    QTest::addColumn<int>("expected");
    // The list starts at output 1, so a position stands for the output one higher: 11 gives 12,
    // and the last of the 501 items, 500, gives 501.
    QTest::newRow("Output 12") << 11 << 12;
    // Leaving by "Exit" is no cancel here: it sets the cell to its panel's number, 7, in place of
    // the default 1.
    QTest::newRow("Exit: the panel's own number") << -1 << 7;
    QTest::newRow("the empty item") << 500 << 501;
}

void TestOutputMapping::theSelectionDialogSetsTheCell()
{
    QFETCH(int, position);
    QFETCH(int, expected);
    const TempDataDir dir;
    tessara::test::MainWindow main(dir.path());
    TFormMain& window = main.window;
    setWall(main, 3, 4);
    openMapping(window);
    in<QComboBox>(window, kMapping, "ComboBox_Input")->setCurrentIndex(2); // DVI
    QCOMPARE(control<QComboBox>(selectDialog(window), "ComboBox1")->count(), 501);
    answerNextDialog(selectDialog(window), position);
    doubleClickCell(mappingGrid(window), 1, 2); // panel 7
    QTRY_VERIFY(!selectDialog(window).isVisible());
    QCOMPARE(shown(window, 1, 2), QString::number(expected));
    QCOMPARE(mapping(window).workingCopy().output(Family::Dvi, 7), std::optional<int>(expected));
    // The edit must touch only the family chosen in the box, so AV still has the default.
    QCOMPARE(mapping(window).workingCopy().output(Family::Av, 7), std::optional<int>(1));
}

void TestOutputMapping::theKeyboardEditsTheFocusedCell()
{
    const TempDataDir dir;
    tessara::test::MainWindow main(dir.path());
    TFormMain& window = main.window;
    setWall(main, 2, 3);
    openMapping(window);
    gui::WallGridView& grid = mappingGrid(window);
    grid.setFocus();
    // From cell (0, 0), down and right lead to (1, 1), which is panel 1 * 3 + 1 + 1 = 5; item 20
    // is output 21.
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Right);
    answerNextDialog(selectDialog(window), 20);
    QTest::keyClick(&grid, Qt::Key_Return);
    QTRY_VERIFY(!selectDialog(window).isVisible());
    QCOMPARE(mapping(window).workingCopy().output(Family::Av, 5), std::optional<int>(21));
    QVERIFY(mapping(window).isVisible()); // Return edits the cell, it presses no button
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    // cellAt() takes the row first, while focusCell() is a point with the column in x and the row
    // in y. Without a table interface the result is null, and the check below fails before
    // anything is read through it.
    QAccessibleInterface* focused = table && table->tableInterface()
        ? table->tableInterface()->cellAt(grid.focusCell().y(), grid.focusCell().x())
        : nullptr;
    QVERIFY(focused);
    QCOMPARE(focused->text(QAccessible::Name), QStringLiteral("Panel 5, matrix output 21"));
}

void TestOutputMapping::exitDropsTheEdits()
{
    const TempDataDir dir;
    tessara::test::MainWindow main(dir.path());
    TFormMain& window = main.window;
    setWall(main, 3, 4);
    openMapping(window);
    answerNextDialog(selectDialog(window), 11);
    doubleClickCell(mappingGrid(window), 1, 2);
    QTRY_COMPARE(shown(window, 1, 2), QStringLiteral("12"));
    // Again, and leaving by "Exit": the panel's own number.
    answerNextDialog(selectDialog(window), -1);
    doubleClickCell(mappingGrid(window), 1, 2);
    QTRY_COMPARE(shown(window, 1, 2), QStringLiteral("7"));
    in<QPushButton>(window, kMapping, "Button3")->click();
    QVERIFY(!mapping(window).isVisible());
    // Opening again starts from a new copy of the table in effect, so the cell is back at the
    // default 1 after the edits to 12 and 7.
    openMapping(window);
    QCOMPARE(shown(window, 1, 2), QStringLiteral("1"));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestOutputMapping::saveThenALinkedMergeUsesTheNewOutput()
{
    PtyPair bus;
    const TempDataDir dir(linkedSettings(bus));
    tessara::test::MainWindow main(dir.path());
    TFormMain& window = main.window;
    openMapping(window);
    in<QComboBox>(window, kMapping, "ComboBox_Input")->setCurrentIndex(1); // VGA
    answerNextDialog(selectDialog(window), 11);
    doubleClickCell(mappingGrid(window), 0, 0);
    QTRY_COMPARE(shown(window, 0, 0), QStringLiteral("12"));
    MessageBox::takeShown();
    in<QPushButton>(window, kMapping, "Button2")->click();
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("Save Ok!")});
    // This index counts from 1, like the panel itself. Only the VGA entry took the 12; the AV
    // entry keeps its 1.
    QCOMPARE(storedInteger(dir, {files::Setting::MatrixVgaOutput, 1}), 12);
    QCOMPARE(storedInteger(dir, {files::Setting::MatrixAvOutput, 1}), 1);
    in<QPushButton>(window, kMapping, "Button3")->click();

    control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 0, .right = 0});
    std::vector<PtyPair::Chunk> chunks;
    // Started before the click, so that the read is already waiting. join() then blocks the GUI
    // thread, so the command has to go out without help from its event loop.
    std::thread reader([&] { chunks = bus.readTimed(12, 3s); });
    control<QPushButton>(window, "Button1")->click(); // "Execute"
    reader.join();
    // VGA switcher at address 03, input 03 to output 12: the output saved above, where the old
    // table would have given 01. Bytes that arrive behind the command are cut off.
    QCOMPARE(received(chunks).left(12), QByteArray("PV03SW0312NT"));
}

void TestOutputMapping::editsAreRefused_data()
{
    QTest::addColumn<bool>("rollPolling");
    QTest::addColumn<int>("row"); // on a 11 x 10 wall
    QTest::addColumn<QString>("message");
    QTest::newRow("while matrix roll polling runs") << true << 0 << QStringLiteral("Please stop matrix roll polling!");
    // Row 10, column 0 of the 11 x 10 wall is panel 10 * 10 + 0 + 1 = 101.
    QTest::newRow("panel 101 has no entry")
        << false << 10 << QStringLiteral("Panel 101 has no matrix output: only panels 1 to 100 have one");
}

void TestOutputMapping::editsAreRefused()
{
    QFETCH(bool, rollPolling);
    QFETCH(int, row);
    QFETCH(QString, message);
    const TempDataDir dir;
    tessara::test::MainWindow main(dir.path());
    TFormMain& window = main.window;
    setWall(main, 11, 10);
    openMapping(window);
    // Sets only the session's flag, which is enough for the refusal; no timer runs and nothing is
    // sent.
    main.session.setRollPollingRunning(rollPolling);
    MessageBox::takeShown();
    doubleClickCell(mappingGrid(window), row, 0);
    QCOMPARE(MessageBox::takeShown(), QStringList{message});
    QVERIFY(!selectDialog(window).isVisible());
    // One to One is tried only while polling blocks it. In the other row it would succeed, fill
    // the copy and break the comparison below.
    if (rollPolling) {
        in<QPushButton>(window, kMapping, "Button1")->click(); // One to One
        QCOMPARE(MessageBox::takeShown(), QStringList{message});
    }
    // Equal to a newly made table: neither refusal left a half-made edit behind.
    QCOMPARE(mapping(window).workingCopy(), matrix::MatrixOutputTable());
    QCOMPARE(shown(window, 10, 0), QStringLiteral("-"));
    QCOMPARE(mappingGrid(window).cellPainter()->describe(10, 0), QStringLiteral("Panel 101, no matrix output"));
}

// Makes a main() with a QApplication and runs the slots in the order declared. The .moc include
// below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestOutputMapping)
#include "test_outputmapping.moc"
