// The main window on a bus whose far end stopped reading: the window keeps ticking and
// answering while the commands wait for the line, says that the port stalled, and closes the
// port at once.

#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tessara;
using gui::MessageBox;
using gui::TFormMain;
using test::control;
using test::MainWindow;
using test::PtyPair;
using test::TempDataDir;

namespace {

// A 2 x 2 wall with matrix linkage (four switcher commands, then the layout frame), the bus
// on COM3 opened at start-up.
QByteArray wallSettings(const PtyPair& bus)
{
    return "[Normal]\r\nSSCOM=1\r\nProduct_Type=1\r\nSource_Select=2\r\nVGA_MATRIX_TYPE_NO=1\r\nMatrix_delay_time=3\r\n"
           "MATRIX_ENABLED=1\r\n[Matrix out]\r\nMatrix_VGA_Output1=1\r\nMatrix_VGA_Output2=2\r\n"
           "Matrix_VGA_Output3=3\r\nMatrix_VGA_Output4=4\r\n[Ports]\r\nCOM3="
        + QByteArray::fromStdString(bus.devicePath()) + "\r\n";
}

std::unique_ptr<MainWindow> startWindow(const TempDataDir& dir)
{
    auto main = std::make_unique<MainWindow>(dir.path());
    main->window.show();
    return main;
}

} // namespace

class TestStalledLineWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { MessageBox::setAutoAnswer(true); }
    void cleanup() { MessageBox::setAutoAnswer(false); }
    void theWindowKeepsTickingAndSaysThePortStalled();
};

void TestStalledLineWindow::theWindowKeepsTickingAndSaysThePortStalled()
{
    PtyPair bus;
    bus.stopLine();
    const TempDataDir dir(wallSettings(bus));
    const auto main = startWindow(dir);
    TFormMain* window = &main->window;
    control<gui::WallGridView>(*window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});
    auto* merge = control<QPushButton>(*window, "Button1");
    const auto* clock = control<QLabel>(*window, "StatusPanel4");

    // Clicks keep coming while every command waits for the line: the runner stays stuck.
    QTimer clicker;
    clicker.setInterval(250);
    connect(&clicker, &QTimer::timeout, merge, &QPushButton::click);
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QSet<QString> clockTexts;
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestStall = std::max(longestStall, sinceTick.restart());
        clockTexts.insert(clock->text());
    });
    merge->click();
    sinceTick.start();
    ticker.start();
    clicker.start();
    QTest::qWait(2600);
    clicker.stop();
    ticker.stop();
    QVERIFY2(clockTexts.size() >= 3, qPrintable(QStringList(clockTexts.values()).join(QLatin1Char('|'))));
    QVERIFY2(longestStall < 250, qPrintable(QStringLiteral("event loop stalled %1 ms").arg(longestStall)));
    // Every plan the stall dropped is counted, five commands a merge.
    const QRegularExpression stalled(QStringLiteral("^Port stalled: (\\d+) commands not sent$"));
    const auto notSent = [&] { return stalled.match(window->sendingText()).captured(1).toInt(); };
    QTRY_VERIFY2(notSent() > 5, qPrintable(window->sendingText()));
    QVERIFY2(notSent() % 5 == 0, qPrintable(window->sendingText()));

    // Closing the port while a command waits for the line.
    QTest::qWait(1200); // what the clicks queued has been reported
    merge->click();
    QTest::qWait(200);
    QElapsedTimer timer;
    timer.start();
    control<QPushButton>(*window, "Button10")->click();
    QVERIFY2(timer.elapsed() < 300, qPrintable(QString::number(timer.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(window->sendingText(), QStringLiteral("Port closed: 5 commands not sent"), 1000);
}

QTEST_MAIN(TestStalledLineWindow)
#include "test_stalledline_window.moc"
