// What the wall grid's cells show at every wall size: texts that fit their cells at a
// legible size, on the window at its designed size.

#include "gui/app/mainwindowui.h"
#include "gui/app/unitmain.h"
#include "gui/app/wallcellpainter.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/tempdatadir.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

using namespace tessara;
using test::control;

class TestWallCellPainter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { gui::MessageBox::setAutoAnswer(true); }
    void cleanup() { gui::MessageBox::setAutoAnswer(false); }
    void everyShownTextFitsItsCell_data();
    void everyShownTextFitsItsCell();
    void aCellTooSmallForANumberShowsNothing();
};

void TestWallCellPainter::everyShownTextFitsItsCell_data()
{
    QTest::addColumn<int>("size"); // rows and columns
    QTest::addColumn<bool>("linkage");
    QTest::addColumn<int>("expectedLines"); // in DejaVu Sans, the desktop font scripts/setup installs
    QTest::newRow("2 × 2") << 2 << false << 2;
    QTest::newRow("2 × 2, linkage on") << 2 << true << 3;
    QTest::newRow("16 × 16") << 16 << false << 2;
    QTest::newRow("16 × 16, linkage on") << 16 << true << 2;
}

void TestWallCellPainter::everyShownTextFitsItsCell()
{
    QFETCH(int, size);
    QFETCH(bool, linkage);
    QFETCH(int, expectedLines);
    const test::TempDataDir dir(linkage ? "[Normal]\r\nMATRIX_ENABLED=1\r\n" : "[Normal]\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    window.show();
    window.resize(gui::kDesignedWindowSize);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    control<QComboBox>(window, "cboxMatrixRow")->setCurrentIndex(size - 1);
    control<QComboBox>(window, "cboxMatrixCol")->setCurrentIndex(size - 1);
    control<QPushButton>(window, "btnMatrixSet")->click();
    auto* grid = control<gui::WallGridView>(window, "DrawGrid");
    QTRY_COMPARE(window.size(), gui::kDesignedWindowSize);

    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const QRect cell = grid->cellRect(row, column);
            const QStringList lines = grid->cellPainter()->lines(row, column);
            const auto shown = gui::fitCellTexts(lines, cell, grid->font());
            QCOMPARE(int(shown.size()), expectedLines);
            QCOMPARE(shown.front().text, lines.first()); // the panel number comes first, always
            int nextTop = cell.top();                    // below the capitals of the line above
            for (const gui::PlacedText& text : shown) {
                const QFontMetrics metrics(text.font);
                QVERIFY(text.font.pointSize() >= gui::kLegiblePointSize);
                QVERIFY(cell.contains(text.rect));
                QVERIFY2(metrics.horizontalAdvance(text.text) <= text.rect.width(), qPrintable(text.text));
                QVERIFY(metrics.height() <= text.rect.height());
                QVERIFY(text.rect.top() >= nextTop);
                nextTop = text.rect.top() + metrics.ascent();
            }
        }
    }
    if (size == 2) { // room enough: the designed look, every text whole
        const auto shown = gui::fitCellTexts(grid->cellPainter()->lines(0, 0), grid->cellRect(0, 0), grid->font());
        QCOMPARE(shown.at(0).font.pointSize(), 10);
        QCOMPARE(shown.at(1).font.pointSize(), 11);
        QCOMPARE(shown.at(1).text, QStringLiteral("HDMI MHL"));
        QCOMPARE(shown.at(1).rect.top() - shown.at(0).rect.top(), 16);
    }
}

void TestWallCellPainter::aCellTooSmallForANumberShowsNothing()
{
    const QStringList lines{QStringLiteral("256"), QStringLiteral("HDMI MHL")};
    QFont font;
    QVERIFY(gui::fitCellTexts(lines, QRect(0, 0, 12, 40), font).empty());
    // A short cell that is wide enough: the number and the source's first word in small type.
    const auto shown = gui::fitCellTexts(lines, QRect(0, 0, 40, 30), font);
    QCOMPARE(int(shown.size()), 2);
    QCOMPARE(shown.at(1).text, QStringLiteral("HDMI"));
}

QTEST_MAIN(TestWallCellPainter)
#include "test_wallcellpainter.moc"
