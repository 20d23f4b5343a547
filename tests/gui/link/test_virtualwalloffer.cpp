// A first start without a serial port offers the virtual wall: taken, the bus is mapped to it
// in the settings file and opened, its window shows, and a merge works at once.

#include "gui/app/unitmain.h"
#include "gui/matrix/virtualwallwindow.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/tempdatadir.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tessara;
using tessara::test::control;
using tessara::test::TempDataDir;

// Drives the offer of a virtual wall in a real main window, with a fresh data directory for each
// case. A case first rebuilds the session's port table with the ports the machine is to have, then
// sets the automatic answer, then makes the offer, which depends on both. The outcome is read from
// the collected messages, the settings file and the bus port.
class TestVirtualWallOffer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The automatic answer is static state, so it would otherwise outlast a case, even one that
    // failed half-way.
    void cleanup() { gui::MessageBox::setAutoAnswer(false); }
    void takenItDrivesTheVirtualWall();
    void declinedNothingChanges();
    void aMachineWithASerialPortIsNotAsked();
};

void TestVirtualWallOffer::takenItDrivesTheVirtualWall()
{
    const TempDataDir dir;
    tessara::test::MainWindow main(dir.path());
    main.session.portTable().rebuild(std::vector<std::string>{}); // a machine without serial ports
    // Even a table rebuilt from an empty list has a first entry; its number must turn up in the
    // question and in the settings.
    const int com = main.session.portTable().entries().front().comNumber;
    gui::MessageBox::setAutoAnswer(true, true);
    main.window.offerVirtualWall();
    const QStringList shown = gui::MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("No serial port was found.")), qPrintable(shown.first()));
    QVERIFY(shown.first().contains(QStringLiteral("COM%1").arg(com)));

    const QByteArray settings = dir.settingsText();
    QVERIFY2(settings.contains(QStringLiteral("COM%1=virtual").arg(com).toLatin1()), settings.constData());
    QVERIFY(settings.contains(QStringLiteral("Port=%1").arg(com).toLatin1()));
    QVERIFY(settings.contains("SSCOM=1"));
    QVERIFY(main.session.port(link::PortRole::Bus).isVirtual());
    auto* wallWindow = main.window.findChild<gui::VirtualWallWindow*>(QStringLiteral("VirtualWallWindow"));
    QVERIFY(wallWindow && wallWindow->isVisible());

    // The main job: a merge of the top-left 2 x 2 block reaches the wall.
    control<gui::WallGridView>(main.window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});
    control<QToolButton>(main.window, "ToolButtonMerge")->click();
    // The merge may reach the wall some time after the click, so this polls with the event loop
    // running, for 5 s at most.
    QTRY_COMPARE_WITH_TIMEOUT(main.session.virtualWall().panel(1, 1).block,
        (link::CellBlock{.top = 0, .left = 0, .bottom = 1, .right = 1}), 5000);
}

void TestVirtualWallOffer::declinedNothingChanges()
{
    const TempDataDir dir;
    tessara::test::MainWindow main(dir.path());
    main.session.portTable().rebuild(std::vector<std::string>{});
    gui::MessageBox::setAutoAnswer(true, false);
    main.window.offerVirtualWall();
    QCOMPARE(gui::MessageBox::takeShown().size(), 1);
    // The order of the two halves matters: the text is read only when the file is there, as a
    // declined offer may leave none.
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("MWS_Cfg.ini"))) || !dir.settingsText().contains("=virtual"));
    QVERIFY(!main.session.port(link::PortRole::Bus).IsOpened());
}

void TestVirtualWallOffer::aMachineWithASerialPortIsNotAsked()
{
    const TempDataDir dir;
    tessara::test::MainWindow main(dir.path());
    main.session.portTable().rebuild(std::vector<std::string>{"/dev/ttyUSB0"});
    // The answer is yes, so that an offer made here by mistake would be taken and open the port
    // checked below.
    gui::MessageBox::setAutoAnswer(true, true);
    main.window.offerVirtualWall();
    QCOMPARE(gui::MessageBox::takeShown(), QStringList());
    QVERIFY(!main.session.port(link::PortRole::Bus).IsOpened());
}

QTEST_MAIN(TestVirtualWallOffer)
#include "test_virtualwalloffer.moc"
