// The bus on a serial device server, from the main window: the port list shows the server's
// address, the wall commands arrive through it, and a server that goes away shows as a closed
// port, in the status bar and in what a running command reports.

#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/ptypair.h"
#include "support/ser2net.h"
#include "support/tempdatadir.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace tessara;
using namespace std::chrono_literals;
using gui::MessageBox;
using test::control;
using test::PtyPair;
using test::Ser2net;
using test::TempDataDir;

namespace {

QString statusPanel(const QWidget& window)
{
    return control<QLabel>(window, "StatusPanel0")->text();
}

// A 2 x 2 wall with the VGA switcher on the bus (as in the wall command tests), the bus on COM3
// opened at start-up.
QByteArray wallOn(const std::string& bus)
{
    return "[Normal]\r\nSSCOM=1\r\nProduct_Type=1\r\nSource_Select=2\r\nVGA_MATRIX_TYPE_NO=1\r\nMatrix_delay_time=3\r\n"
           "MATRIX_ENABLED=1\r\nInputID=0\r\n[Matrix out]\r\nMatrix_VGA_Output1=1\r\nMatrix_VGA_Output2=2\r\n"
           "Matrix_VGA_Output3=3\r\nMatrix_VGA_Output4=4\r\n[Ports]\r\nCOM3="
        + QByteArray::fromStdString(bus) + "\r\n";
}

const QByteArray kFirstSwitch = "PV03SW0301NT";

} // namespace

class TestNetworkPortWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { MessageBox::setAutoAnswer(true); }
    void cleanup() { MessageBox::setAutoAnswer(false); }
    void thePortListShowsTheAddress();
    void commandsGoThroughTheServerAndItsLossShowsAsAClosedPort();
    void anUnreachableServerIsReportedAtOpen();
    void aRawServerLostMidPlanMarksTheCellsAndCountsEveryCommand();
    void theWindowKeepsRunningWhileAPortOpensOnASilentServer();
};

void TestNetworkPortWindow::thePortListShowsTheAddress()
{
    const TempDataDir dir("[Ports]\r\nCOM3=rfc2217://10.0.0.5:4001\r\nCOM4=socket://[fe80::1]:7000\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    auto* choice = control<QComboBox>(mainWindow.window, "cboxPort");
    const int com3 = choice->findText(QStringLiteral("COM3 (rfc2217://10.0.0.5:4001)"));
    const int com4 = choice->findText(QStringLiteral("COM4 (socket://[fe80::1]:7000)"));
    QVERIFY(com3 >= 0 && com4 == com3 + 1);
    QCOMPARE(choice->itemData(com3, Qt::ToolTipRole).toString(), QStringLiteral("rfc2217://10.0.0.5:4001"));
}

void TestNetworkPortWindow::commandsGoThroughTheServerAndItsLossShowsAsAClosedPort()
{
    PtyPair line;
    Ser2net server(line.devicePath());
    QVERIFY2(server.isListening(), qPrintable(server.error()));
    const TempDataDir dir(wallOn(server.address()));
    tessara::test::MainWindow mainWindow(dir.path());
    gui::TFormMain& window = mainWindow.window;
    const QString com3 = QStringLiteral("COM3 (%1)").arg(QString::fromStdString(server.address()));
    QCOMPARE(statusPanel(window), com3 + QStringLiteral("  Opened"));

    control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});
    control<QPushButton>(window, "Button1")->click();
    QCOMPARE(line.read(int(kFirstSwitch.size()), 3s), kFirstSwitch);
    server.stop(); // the server loses power while the merge is on its way
    QTRY_VERIFY_WITH_TIMEOUT(window.sendingText().startsWith(QStringLiteral("Port closed: ")), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(statusPanel(window), QStringLiteral("Com Closed"), 3000);
    QVERIFY(control<QPushButton>(window, "Button8")->isEnabled());

    // The server back: the port opens again.
    Ser2net again(line.devicePath());
    QVERIFY2(again.isListening(), qPrintable(again.error()));
    mainWindow.session.portTable().setExplicitMap({{3, again.address()}});
    control<QPushButton>(window, "Button2")->click();
    control<QComboBox>(window, "cboxPort")->setCurrentIndex(mainWindow.session.portTable().itemOf(3));
    control<QPushButton>(window, "Button8")->click();
    QVERIFY(mainWindow.waitForPorts());
    QVERIFY(mainWindow.session.port(link::PortRole::Bus).IsOpened());
    QCOMPARE(mainWindow.session.port(link::PortRole::Bus).devicePath(), again.address());
}

void TestNetworkPortWindow::anUnreachableServerIsReportedAtOpen()
{
    const int unused = test::freeTcpPort();
    const TempDataDir dir(wallOn("socket://127.0.0.1:" + std::to_string(unused)));
    MessageBox::takeShown();
    tessara::test::MainWindow mainWindow(dir.path());
    QVERIFY(mainWindow.waitForPorts());
    const QStringList shown = MessageBox::takeShown();
    QVERIFY(shown.contains(
        QStringLiteral("COM open error,please check it!\ncannot reach 127.0.0.1:%1: connection refused").arg(unused)));
    QCOMPARE(statusPanel(mainWindow.window), QStringLiteral("Com Closed"));
}

// A plain TCP server takes the first command of a merge and drops the connection: the cells
// of the commands that did not go are marked, the status bar counts every one of them, and
// the next merge connects again, once the server is back.
void TestNetworkPortWindow::aRawServerLostMidPlanMarksTheCellsAndCountsEveryCommand()
{
    auto server = std::make_unique<QTcpServer>();
    QVERIFY(server->listen(QHostAddress::LocalHost));
    const quint16 number = server->serverPort();
    const TempDataDir dir(wallOn("socket://127.0.0.1:" + std::to_string(number)));
    tessara::test::MainWindow mainWindow(dir.path());
    gui::TFormMain& window = mainWindow.window;
    QVERIFY(mainWindow.session.port(link::PortRole::Bus).IsOpened());
    QTRY_VERIFY(server->hasPendingConnections());
    QTcpSocket* peer = server->nextPendingConnection();
    QSignalSpy finished(&mainWindow.session.runner(), &link::PlanRunner::finished);

    control<gui::WallGridView>(window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});
    control<QPushButton>(window, "Button1")->click();
    QTRY_VERIFY(peer->bytesAvailable() >= kFirstSwitch.size());
    peer->abort();
    server.reset(); // and the server stays away
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    const auto report = finished.first().at(1).value<link::PlanReport>();
    QVERIFY(report.skipped > 0);
    const QRegularExpression note(QStringLiteral("^Port closed: (\\d+) commands not sent \\(cannot reach "
                                                 "127.0.0.1:%1: connection refused\\)$")
                                      .arg(number));
    QTRY_VERIFY2(note.match(window.sendingText()).hasMatch(), qPrintable(window.sendingText()));
    QCOMPARE(note.match(window.sendingText()).captured(1).toInt(), report.skipped);
    QCOMPARE(mainWindow.session.notSent(0, 0), std::optional(link::NotSent::PortClosed));
    QCOMPARE(mainWindow.session.notSent(1, 1), std::optional(link::NotSent::PortClosed));
    QCOMPARE(statusPanel(window), QStringLiteral("Com Closed"));

    // Back on the same address: the next merge connects again, goes through and clears the marks.
    QTest::qWait(1100); // the hold-off after the failed reconnect
    QTcpServer back;
    QVERIFY(back.listen(QHostAddress::LocalHost, number));
    control<QPushButton>(window, "Button1")->click();
    QTRY_VERIFY_WITH_TIMEOUT(back.hasPendingConnections(), 5000);
    QTcpSocket* again = back.nextPendingConnection();
    QTRY_VERIFY(again->bytesAvailable() >= kFirstSwitch.size());
    QCOMPARE(again->read(kFirstSwitch.size()), kFirstSwitch);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 5000);
    QCOMPARE(finished.last().at(1).value<link::PlanReport>().skipped, 0);
    QTRY_VERIFY(statusPanel(window).endsWith(QStringLiteral("  Opened")));
    QCOMPARE(window.sendingText(), QStringLiteral("Port connected again"));
    QTRY_COMPARE(mainWindow.session.notSent(0, 0), std::nullopt);
}

// A server that takes the connection and never answers the Telnet negotiation: the window
// goes on ticking while the port opens, says it is opening, and then why it did not open.
void TestNetworkPortWindow::theWindowKeepsRunningWhileAPortOpensOnASilentServer()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QByteArray settings = wallOn("rfc2217://127.0.0.1:" + std::to_string(silent.serverPort()));
    settings.replace("SSCOM=1\r\n", "");
    const TempDataDir dir(settings);
    tessara::test::MainWindow mainWindow(dir.path());
    gui::TFormMain& window = mainWindow.window;
    MessageBox::takeShown();
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, this, [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();
    control<QPushButton>(window, "Button8")->click();
    QCOMPARE(statusPanel(window), QStringLiteral("Com opening…"));
    QVERIFY(!control<QPushButton>(window, "Button8")->isEnabled());
    QVERIFY(mainWindow.waitForPorts());
    ticker.stop();
    QVERIFY2(longestStall < 250, qPrintable(QStringLiteral("event loop stalled %1 ms").arg(longestStall)));
    QCOMPARE(MessageBox::takeShown(),
        QStringList{
            QStringLiteral("COM open error,please check it!\n127.0.0.1:%1 did not answer the Telnet negotiation")
                .arg(silent.serverPort())});
    QCOMPARE(statusPanel(window), QStringLiteral("Com Closed"));
    QVERIFY(control<QPushButton>(window, "Button8")->isEnabled());
}

QTEST_MAIN(TestNetworkPortWindow)
#include "test_networkport_window.moc"
