// The shared wall grid: cell geometry and rectangular selection by mouse and keyboard.

#include "gui/widgets/wallgridview.h"

#include <QSignalSpy>
#include <QTest>

using tessara::gui::WallGridView;
using tessara::link::CellBlock;

class TestWallGridView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellsFillTheAreaWithFivePixelGaps_data();
    void cellsFillTheAreaWithFivePixelGaps();
    void mouseDragSelectsARectangle();
    void keyboardMovesAndShiftExtends();
    void shrinkingKeepsTheSelectionInside();
};

void TestWallGridView::cellsFillTheAreaWithFivePixelGaps_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("cell");
    // width = (area - 2 x 6) / columns - 5, integer division
    QTest::newRow("2x2 in 412x312") << QSize(412, 312) << 2 << 2 << QSize(195, 145);
    QTest::newRow("3x4 in 700x400") << QSize(700, 400) << 3 << 4 << QSize(167, 124);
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
    QCOMPARE(grid.cellRect(1, 1).topLeft(), QPoint(6 + cell.width() + 5, 6 + cell.height() + 5));
    const QRect last = grid.cellRect(rows - 1, columns - 1);
    QVERIFY(last.right() < area.width() - 6 + 5);
    QVERIFY(area.width() - 6 - (last.right() + 1) < 5 + columns); // only the division's remainder is left
    QCOMPARE(grid.cellAt(grid.cellRect(rows - 1, 0).center()), QPoint(0, rows - 1));
    QCOMPARE(grid.cellAt(QPoint(2, 2)), QPoint(-1, -1)); // on the border
}

void TestWallGridView::mouseDragSelectsARectangle()
{
    WallGridView grid;
    grid.resize(412, 412);
    grid.setGridSize(4, 4);
    QSignalSpy changed(&grid, &WallGridView::selectionChanged);
    QTest::mousePress(&grid, Qt::LeftButton, {}, grid.cellRect(2, 3).center());
    QMouseEvent move(QEvent::MouseMove, grid.cellRect(1, 1).center(), grid.mapToGlobal(grid.cellRect(1, 1).center()),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &move);
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, grid.cellRect(1, 1).center());
    QCOMPARE(grid.selection(), (CellBlock{.top = 1, .left = 1, .bottom = 2, .right = 3}));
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
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier); // stops at the last row
    QCOMPARE(grid.selection(), (CellBlock{.top = 1, .left = 1, .bottom = 2, .right = 2}));
    QTest::keyClick(&grid, Qt::Key_Left);
    QCOMPARE(grid.selection(), (CellBlock{.top = 2, .left = 1, .bottom = 2, .right = 1}));
}

void TestWallGridView::shrinkingKeepsTheSelectionInside()
{
    WallGridView grid;
    grid.setGridSize(4, 4);
    grid.setSelection({.top = 1, .left = 1, .bottom = 3, .right = 3});
    grid.setGridSize(2, 2);
    QCOMPARE(grid.selection(), (CellBlock{.top = 1, .left = 1, .bottom = 1, .right = 1}));
}

QTEST_MAIN(TestWallGridView)
#include "test_wallgridview.moc"
