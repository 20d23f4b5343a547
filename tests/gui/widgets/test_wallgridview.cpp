// The shared wall grid: cell geometry, rectangular selection by mouse and keyboard, the focus
// mark, and the table a screen reader walks.

#include "gui/widgets/wallgridview.h"

#include <QAccessible>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using tessara::gui::CellPainter;
using tessara::gui::WallGridView;
using tessara::link::CellBlock;

// Checks the wall grid from outside: the rectangles it lays out, the block selected after mouse
// and key events, the painted focus mark and the table it offers to accessibility. Each test
// function builds its own grid, and those that click or paint give it a size first, because the
// cell rectangles follow from it. Mouse positions are taken from cellRect, so the selection tests
// do not depend on pixel numbers. A selection is a CellBlock whose bottom and right cells belong
// to it.
class TestWallGridView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellsFillTheAreaWithFivePixelGaps_data();
    void cellsFillTheAreaWithFivePixelGaps();
    void mouseDragSelectsARectangle();
    void keyboardMovesAndShiftExtends();
    void shrinkingKeepsTheSelectionInside();
    void clicksSelect_data();
    void clicksSelect();
    void focusedCellIsMarked();
    void screenReaderWalksTheGridAsATable();
};

namespace {

// Names each cell by its place, so that the table's cells can be told apart.
class PlacePainter : public CellPainter {
public:
    // The line returned here is what the grid gives as the cell's accessible name, for example
    // r1c2 for row 1, column 2.
    [[nodiscard]] QStringList lines(int row, int column) const override
    {
        return {QStringLiteral("r%1c%2").arg(row).arg(column)};
    }
    // Draws nothing, as the test that uses this painter reads names and not pixels.
    void paintCell(QPainter&, const QRect&, int, int) const override { }
};

} // namespace

void TestWallGridView::cellsFillTheAreaWithFivePixelGaps_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("cell");
    // width = (area - 2 x 6) / columns - 5, integer division
    QTest::newRow("2x2 in 412x312") << QSize(412, 312) << 2 << 2 << QSize(195, 145);
    // The width is (700 - 12) / 4 - 5 = 167 with nothing left over; the height is (400 - 12) / 3 -
    // 5 = 124 with one pixel left over.
    QTest::newRow("3x4 in 700x400") << QSize(700, 400) << 3 << 4 << QSize(167, 124);
    // Here 760 / 16 gives 47 and leaves 8 pixels, so the cell is 47 - 5 = 42 wide; 440 / 16 gives
    // 27, so it is 22 high.
    QTest::newRow("16x16 in 772x452") << QSize(772, 452) << 16 << 16 << QSize(42, 22);
}

void TestWallGridView::cellsFillTheAreaWithFivePixelGaps()
{
    QFETCH(QSize, area);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QSize, cell);
    WallGridView grid;
    grid.resize(area);
    grid.setGridSize(rows, columns);
    QCOMPARE(grid.cellSize(), cell);
    QCOMPARE(grid.cellRect(0, 0).topLeft(), QPoint(6, 6));
    // The next cell starts one cell and one gap further on: for 2x2 in 412x312 that is x = 6 + 195
    // + 5 = 206 and y = 156.
    QCOMPARE(grid.cellRect(1, 1).topLeft(), QPoint(6 + cell.width() + 5, 6 + cell.height() + 5));
    const QRect last = grid.cellRect(rows - 1, columns - 1);
    QVERIFY(last.right() < area.width() - 6 + 5);
    // A gap of 5 follows the last column too, and the remainder is less than the number of
    // columns. For 16 columns in 772 the last cell ends at 753, which leaves 772 - 6 - 753 = 13:
    // the gap and 8 pixels of remainder.
    QVERIFY(area.width() - 6 - (last.right() + 1) < 5 + columns); // only the division's remainder is left
    // cellAt answers with the column as x and the row as y, the reverse of the order cellRect
    // takes.
    QCOMPARE(grid.cellAt(grid.cellRect(rows - 1, 0).center()), QPoint(0, rows - 1));
    QCOMPARE(grid.cellAt(QPoint(2, 2)), QPoint(-1, -1)); // on the border
}

void TestWallGridView::mouseDragSelectsARectangle()
{
    WallGridView grid;
    grid.resize(412, 412);
    grid.setGridSize(4, 4);
    QSignalSpy changed(&grid, &WallGridView::selectionChanged);
    // The drag runs up and to the left, from row 2, column 3 to row 1, column 1, so the grid has
    // to put the corners in order for top and left to be the smaller ones.
    QTest::mousePress(&grid, Qt::LeftButton, {}, grid.cellRect(2, 3).center());
    // A move has no button of its own; the left button stands in the held buttons, which tells a
    // drag from a plain move.
    QMouseEvent move(QEvent::MouseMove, grid.cellRect(1, 1).center(), grid.mapToGlobal(grid.cellRect(1, 1).center()),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &move);
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, grid.cellRect(1, 1).center());
    QCOMPARE(grid.selection(), (CellBlock{.top = 1, .left = 1, .bottom = 2, .right = 3}));
    // The press and the move each change the selection; more signals are allowed.
    QVERIFY(changed.size() >= 2);
}

void TestWallGridView::keyboardMovesAndShiftExtends()
{
    WallGridView grid;
    grid.resize(412, 412);
    grid.setGridSize(3, 4);
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.selection(), (CellBlock{.top = 1, .left = 1, .bottom = 1, .right = 1}));
    // Shift leaves the anchor at row 1, column 1 and moves the opposite corner, first to column 2
    // and then to row 2, the last of three.
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier); // stops at the last row
    QCOMPARE(grid.selection(), (CellBlock{.top = 1, .left = 1, .bottom = 2, .right = 2}));
    // Without Shift the step starts from the moved corner (2, 2), not from the anchor, and the
    // block shrinks to the one cell reached.
    QTest::keyClick(&grid, Qt::Key_Left);
    QCOMPARE(grid.selection(), (CellBlock{.top = 2, .left = 1, .bottom = 2, .right = 1}));
}

void TestWallGridView::shrinkingKeepsTheSelectionInside()
{
    WallGridView grid;
    grid.setGridSize(4, 4);
    grid.setSelection({.top = 1, .left = 1, .bottom = 3, .right = 3});
    // Only rows and columns 0 and 1 remain, so bottom and right come down from 3 to 1 while top
    // and left still fit.
    grid.setGridSize(2, 2);
    QCOMPARE(grid.selection(), (CellBlock{.top = 1, .left = 1, .bottom = 1, .right = 1}));
}

// Starting from a selection of rows 1 to 2 and columns 1 to 2, anchored at (1, 1).
void TestWallGridView::clicksSelect_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("cell"); // column, row
    QTest::addColumn<CellBlock>("expected");
    QTest::newRow("click") << int(Qt::LeftButton) << 0 << QPoint(3, 0)
                           << CellBlock{.top = 0, .left = 3, .bottom = 0, .right = 3};
    QTest::newRow("shift+click extends from the anchor")
        << int(Qt::LeftButton) << int(Qt::ShiftModifier) << QPoint(3, 3)
        << CellBlock{.top = 1, .left = 1, .bottom = 3, .right = 3};
    QTest::newRow("right-click outside selects the cell")
        << int(Qt::RightButton) << 0 << QPoint(0, 3) << CellBlock{.top = 3, .left = 0, .bottom = 3, .right = 0};
    QTest::newRow("right-click inside keeps the selection")
        << int(Qt::RightButton) << 0 << QPoint(2, 2) << CellBlock{.top = 1, .left = 1, .bottom = 2, .right = 2};
}

void TestWallGridView::clicksSelect()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(QPoint, cell);
    QFETCH(CellBlock, expected);
    WallGridView grid;
    grid.resize(412, 412);
    grid.setGridSize(4, 4);
    // Also puts the anchor at the top left cell, which the shift+click row relies on.
    grid.setSelection({.top = 1, .left = 1, .bottom = 2, .right = 2});
    QTest::mouseClick(
        &grid, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), grid.cellRect(cell.y(), cell.x()).center());
    QCOMPARE(grid.selection(), expected);
}

void TestWallGridView::focusedCellIsMarked()
{
    WallGridView grid;
    grid.resize(412, 412);
    grid.setGridSize(2, 2);
    grid.setSelection({.top = 0, .left = 0, .bottom = 0, .right = 0});
    grid.show();
    // A widget gets keyboard focus only in an active window, so the test waits for that before it
    // asks for focus.
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    QTRY_VERIFY(grid.hasFocus());
    const QRect focused = grid.cellRect(0, 0);
    const QRect other = grid.cellRect(1, 1);
    // An offset from a cell's top left corner to a point near its left edge, halfway down and so
    // away from the corners.
    const QPoint inset(WallGridView::kFocusMarkWidth, focused.height() / 2);
    const QImage withFocus = grid.grab().toImage();
    // The mark is on the focused cell's edge, where an unfocused cell shows its plain fill.
    QVERIFY(withFocus.pixelColor(focused.topLeft() + inset) != withFocus.pixelColor(focused.center()));
    QCOMPARE(withFocus.pixelColor(other.topLeft() + inset), withFocus.pixelColor(other.center()));
    grid.clearFocus();
    QTRY_VERIFY(!grid.hasFocus());
    // The first cell is still selected here, so this second picture shows that the mark comes from
    // the focus and not from the selection.
    const QImage without = grid.grab().toImage();
    QCOMPARE(without.pixelColor(focused.topLeft() + inset), without.pixelColor(focused.center()));
}

void TestWallGridView::screenReaderWalksTheGridAsATable()
{
    // Declared before the grid, which is given a pointer to it, so that it is destroyed after the
    // grid.
    PlacePainter painter;
    WallGridView grid;
    grid.resize(412, 412);
    grid.setCellPainter(&painter);
    grid.setGridSize(3, 4);
    grid.setSelection({.top = 0, .left = 1, .bottom = 1, .right = 3}); // columns 1 to 3 of rows 0 and 1
    // Qt keeps and owns this interface, so the test must not delete it.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    QCOMPARE(cells->rowCount(), 3);
    QCOMPARE(cells->columnCount(), 4);
    // 3 x 4 cells and nothing else: headers would raise the count.
    QCOMPARE(table->childCount(), 12);
    QCOMPARE(cells->selectedCellCount(), 6);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            QAccessibleInterface* cell = cells->cellAt(row, column);
            QVERIFY(cell && cell->tableCellInterface());
            QCOMPARE(cell->role(), QAccessible::Cell);
            QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("r%1c%2").arg(row).arg(column));
            QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
            QCOMPARE(cell->tableCellInterface()->columnIndex(), column);
            const bool selected = row <= 1 && column >= 1;
            QCOMPARE(bool(cell->state().selected), selected);
            // Children are numbered row by row: row 1, column 2 is child 1 * 4 + 2 = 6.
            QCOMPARE(table->indexOfChild(cell), row * 4 + column);
            QCOMPARE(cell, table->child(row * 4 + column)); // one interface per cell
        }
    }
    // Selecting through the accessible table changes the grid's own selection, and the whole row
    // replaces the earlier block.
    QVERIFY(cells->selectRow(2));
    QCOMPARE(grid.selection(), (CellBlock{.top = 2, .left = 0, .bottom = 2, .right = 3}));
    QCOMPARE(cells->selectedRows(), QList<int>{2});
    // The interface fetched earlier has to follow the new size: 2 x 2 gives 4 children, and row 2
    // no longer has a cell to return.
    grid.setGridSize(2, 2);
    QCOMPARE(table->childCount(), 4);
    QVERIFY(!cells->cellAt(2, 0));
}

QTEST_MAIN(TestWallGridView)
#include "test_wallgridview.moc"
