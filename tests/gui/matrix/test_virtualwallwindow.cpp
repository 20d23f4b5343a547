// The program with the virtual wall as its bus: a merge made in the main window reaches the
// virtual wall, its window shows the merged block, and the Command Monitor lists the frame with
// its meaning and its cause.

#include "gui/app/unitmain.h"
#include "gui/link/commandmonitorwindow.h"
#include "gui/matrix/virtualwallwindow.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/tempdatadir.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tessara;
using tessara::test::control;
using tessara::test::TempDataDir;

namespace {

const QByteArray kVirtualBus
    = "[Normal]\r\nSSCOM=1\r\nProduct_Type=1\r\nSource_Select=2\r\nVGA_MATRIX_TYPE_NO=1\r\n"
      "MATRIX_ENABLED=1\r\nInputID=0\r\n"
      "[Matrix out]\r\nMatrix_VGA_Output1=1\r\nMatrix_VGA_Output2=2\r\nMatrix_VGA_Output3=3\r\n"
      "Matrix_VGA_Output4=4\r\n[Ports]\r\nCOM3=virtual\r\n";

} // namespace

class TestVirtualWallWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { gui::MessageBox::setAutoAnswer(true); }
    void cleanup() { gui::MessageBox::setAutoAnswer(false); }
    void aMergeShowsOnTheVirtualWall();
    void theMainGridShowsWhatWasSentBeyondTheSource();
};

void TestVirtualWallWindow::aMergeShowsOnTheVirtualWall()
{
    const TempDataDir dir(kVirtualBus);
    tessara::test::MainWindow main(dir.path());
    gui::TFormMain& window = main.window;
    QVERIFY(main.session.port(link::PortRole::Bus).isVirtual());
    QVERIFY(control<QComboBox>(window, "cboxPort")->currentText().contains(QLatin1String("virtual wall")));

    window.findChild<QAction*>(QStringLiteral("ItemVirtualWall"))->trigger();
    auto* wallWindow = window.findChild<gui::VirtualWallWindow*>(QStringLiteral("VirtualWallWindow"));
    QVERIFY(wallWindow && wallWindow->isVisible());
    // The bus is open on the virtual wall: it waits rather than asks for a port.
    QCOMPARE(control<QLabel>(*wallWindow, "virtualWallStatus")->text(),
        QStringLiteral("The port is open: waiting for the first command."));

    window.findChild<QAction*>(QStringLiteral("ItemCommandMonitor"))->trigger();
    auto* monitor = window.findChild<gui::CommandMonitorWindow*>(QStringLiteral("CommandMonitorWindow"));
    QVERIFY(monitor && monitor->isVisible());

    control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});
    control<QPushButton>(window, "Button1")->click();
    const matrix::VirtualWall& wall = main.session.virtualWall();
    QTRY_VERIFY_WITH_TIMEOUT(!wall.panel(1, 1).block.empty(), 5000);
    QCOMPARE(wall.panel(0, 0).block, (link::CellBlock{.top = 0, .left = 0, .bottom = 1, .right = 1}));
    // Every panel of the block got the matrix input before the layout came.
    for (int output = 1; output <= 4; ++output)
        QCOMPARE(wall.inputAt(matrix::Family::Vga, output), 3);

    auto* grid = control<gui::WallGridView>(*wallWindow, "virtualWallGrid");
    QCOMPARE(grid->rowCount(), 2);
    const QStringList corner = grid->cellPainter()->lines(0, 0);
    QVERIFY2(corner.contains(QStringLiteral("Merged 2×2")), qPrintable(corner.join(u'|')));
    QVERIFY2(corner.contains(QStringLiteral("Input 3")), qPrintable(corner.join(u'|')));
    // Each panel says it is part of the block; the block is drawn as one, its gaps filled.
    QVERIFY(grid->cellPainter()->lines(1, 1).contains(QStringLiteral("Merged 2×2")));
    const QImage drawn = grid->grab().toImage();
    const QRect first = grid->cellRect(0, 0);
    const QColor fill = drawn.pixelColor(first.topLeft() + QPoint(1, 1));
    QCOMPARE(drawn.pixelColor(first.right() + gui::WallGridView::kGap / 2 + 1, first.top() + 1), fill);
    QCOMPARE(drawn.pixelColor(first.left() + 1, first.bottom() + gui::WallGridView::kGap / 2 + 1), fill);

    // The monitor: the switcher commands on the bus, then the layout frame, all caused by the
    // merge and all sent.
    const QAbstractItemModel* rows = control<QTableView>(*monitor, "monitorTable")->model();
    QTRY_VERIFY_WITH_TIMEOUT(rows->rowCount() > 0
            && rows->index(rows->rowCount() - 1, 3).data().toString().startsWith(QStringLiteral("Layout: ")),
        5000);
    const auto cell = [rows](int row, int column) { return rows->index(row, column).data().toString(); };
    const int layout = rows->rowCount() - 1;
    QVERIFY2(cell(layout, 3).contains(QStringLiteral("rows 1-2")), qPrintable(cell(layout, 3)));
    QVERIFY(cell(layout, 2).startsWith(QStringLiteral("E0 ")));
    for (int row = 0; row <= layout; ++row) {
        QCOMPARE(cell(row, 4), QStringLiteral("Merge with matrix linkage"));
        QCOMPARE(cell(row, 5), QStringLiteral("sent"));
    }
    QVERIFY2(cell(0, 3).contains(QStringLiteral("VGA")), qPrintable(cell(0, 3)));
}

// The main grid shows what the program last sent a panel: powered off, frozen, on again; each
// once its command has gone out.
void TestVirtualWallWindow::theMainGridShowsWhatWasSentBeyondTheSource()
{
    const TempDataDir dir(kVirtualBus);
    tessara::test::MainWindow main(dir.path());
    gui::TFormMain& window = main.window;
    auto* grid = control<gui::WallGridView>(window, "DrawGrid");
    const auto shows = [grid](int row, int column, const char* text) {
        return grid->cellPainter()->describe(row, column).contains(QLatin1String(text));
    };
    grid->setSelection({.top = 0, .left = 1, .bottom = 0, .right = 1}); // the second panel
    control<QPushButton>(window, "ButtonSimPowerOff")->click();
    QTRY_VERIFY(shows(0, 1, "Powered off"));
    QVERIFY(!shows(0, 0, "Powered off"));
    control<QToolButton>(window, "ToolButton1")->click();
    QTRY_VERIFY(shows(0, 1, "Frozen"));
    QVERIFY(!shows(0, 0, "Frozen"));
    control<QToolButton>(window, "ToolButton4")->click(); // the whole wall on
    QTRY_VERIFY(!shows(0, 1, "Powered off"));
    QVERIFY(shows(0, 1, "Frozen"));
    main.session.setLanguage(session::Chinese);
    QVERIFY(grid->cellPainter()->describe(0, 1).contains(QStringLiteral("画面静止")));
}

QTEST_MAIN(TestVirtualWallWindow)
#include "test_virtualwallwindow.moc"
