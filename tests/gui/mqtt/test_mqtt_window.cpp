// The window program on a broker: the status bar says whether the bridge is connected, and the
// walls window lists the walls of the broker and sends a scene recall to one that takes commands.

#include "core/mqtt/mqttbridge.h"
#include "gui/widgets/messagebox.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/mosquittobroker.h"
#include "support/mqttlistener.h"
#include "support/tempdatadir.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tessara;
using namespace Qt::StringLiterals;
using gui::MessageBox;
using test::control;
using test::MosquittoBroker;

namespace {

// Upper bound for each wait on the broker: the QTRY macros go on as soon as their condition holds,
// so only a failing run takes this long.
constexpr int kWaitMs = 15000;

// Takes the port from the running broker, so a test has to start the broker before it can build
// the settings. The site and wall given here are the program's own address, not those of the walls
// it lists.
QByteArray mqttSettings(const MosquittoBroker& broker, const QByteArray& site, const QByteArray& wall)
{
    return "[Mqtt]\r\nHost=127.0.0.1\r\nPort=" + QByteArray::number(broker.port()) + "\r\nSite=" + site
        + "\r\nWall=" + wall + "\r\nAllowCommands=1\r\n";
}

// Another wall on the broker, as another program publishes it; it answers requests as told.
struct OtherWall {
    // The bridge gets its configuration when it is constructed, so a lambda fills it in within the
    // initializer list. The request handler and the state are set before start(), so both are in
    // place before the bridge goes to work.
    OtherWall(const MosquittoBroker& broker, const QString& site, const QString& wall, bool allowCommands)
        : bridge([&] {
            mqtt::MqttConfig config;
            config.broker = test::loopback(broker.port());
            config.site = site;
            config.wall = wall;
            config.allowCommands = allowCommands;
            return config;
        }())
    {
        // The handler captures this and reads the answer only when a request comes in: a test may
        // change the answer after construction, and the object must stay where it was built.
        bridge.setRequestHandler([this](const QString& request, const mqtt::MqttBridge::Reply& reply) {
            requests << request;
            reply(answer, true);
        });
        mqtt::WallStatus status;
        // Scene 2 and power "on" are what the table of the walls window must show in columns 3 and
        // 4.
        status.currentScene = 2;
        status.power = u"on"_s;
        bridge.setState(status);
        bridge.start();
    }
    mqtt::MqttBridge bridge;
    QStringList requests;
    QString answer = uR"({"ok":true,"commands":3,"sent":3,"notSent":0})"_s;
};

} // namespace

class TestMqttWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Set before the first main window is built, so that every window of the run finds the
        // temporary directory instead of the user's own.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        MessageBox::setAutoAnswer(true);
    }
    void cleanupTestCase() { MessageBox::setAutoAnswer(false); }
    void statusBarFollowsTheBroker();
    void noBrokerNoStatus();
    void wallsWindowListsWallsAndRecallsAScene();
    void wallsWindowShowsARefusal();

private:
    // Lives as long as the test object, so the directory outlasts each window that was told of it.
    QTemporaryDir m_runtime;
};

void TestMqttWindow::statusBarFollowsTheBroker()
{
    MosquittoBroker broker;
    QVERIFY2(broker.isListening(), qPrintable(broker.error()));
    const test::TempDataDir dir(mqttSettings(broker, "lobby", "main"));
    test::MainWindow main(dir.path());
    main.window.show();
    main.window.startControl();
    auto* status = control<QLabel>(main.window, "mqttStatus");
    QVERIFY(status);
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), u"MQTT: connected"_s, kWaitMs);
    QVERIFY(status->isVisible());
    QCOMPARE(status->toolTip(), u"MQTT: connected to 127.0.0.1:%1"_s.arg(broker.port()));
    QCOMPARE(status->accessibleName(), status->text());

    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), u"MQTT: not connected"_s, kWaitMs);
    // Only the start is compared: the reason after the last colon is left open.
    QVERIFY(status->toolTip().startsWith(u"MQTT: not connected to 127.0.0.1:%1: "_s.arg(broker.port())));
    main.session.setLanguage(session::Chinese);
    // Compared without waiting: the label has to follow the language within the call itself.
    QCOMPARE(status->text(), u"MQTT：未连接"_s);
}

// Without [Mqtt] settings the label still exists, as the dereference below requires, but stays
// hidden even in a shown window.
void TestMqttWindow::noBrokerNoStatus()
{
    const test::TempDataDir dir;
    test::MainWindow main(dir.path());
    main.window.show();
    main.window.startControl();
    QVERIFY(!control<QLabel>(main.window, "mqttStatus")->isVisible());
}

void TestMqttWindow::wallsWindowListsWallsAndRecallsAScene()
{
    MosquittoBroker broker;
    // The shop is created first but expected in row 1, so the order of creation cannot pass for
    // the sorting.
    OtherWall shop(broker, u"shop"_s, u"front"_s, false);
    OtherWall lobby(broker, u"hq"_s, u"lobby"_s, true);
    const test::TempDataDir dir(mqttSettings(broker, "hq", "control"));
    test::MainWindow main(dir.path());
    main.window.show();
    control<QAction>(main.window, "ItemWalls")->trigger();
    auto* walls = control<QDialog>(main.window, "WallsWindow");
    QVERIFY(walls && walls->isVisible());
    auto* table = control<QTableWidget>(*walls, "wallsTable");
    // Gives an empty text for a missing item, so the wait below can look at the table while it is
    // still being filled.
    const auto cell = [table](int row, int column) {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    };
    // Each wall's availability and state arrive one after the other.
    QTRY_VERIFY_WITH_TIMEOUT(table->rowCount() == 2 && cell(0, 2) == u"online"_s && cell(1, 2) == u"online"_s
            && cell(0, 3) == u"2"_s && cell(1, 3) == u"2"_s,
        kWaitMs);
    QCOMPARE(cell(0, 0), u"hq"_s); // by site, then wall
    QCOMPARE(cell(1, 1), u"front"_s);
    QCOMPARE(cell(1, 4), u"on"_s);
    QCOMPARE(cell(0, 5), u"accepted"_s);
    QCOMPARE(cell(1, 5), u"state only"_s);
    QVERIFY(control<QLabel>(*walls, "wallsStatus")->text().contains(u"2 walls"_s));

    auto* recall = control<QPushButton>(*walls, "wallsRecall");
    table->setFocus();
    table->selectRow(1);
    QVERIFY(!recall->isEnabled());      // the shop takes no commands
    QTest::keyClick(table, Qt::Key_Up); // the keyboard reaches the lobby
    QTRY_VERIFY(recall->isEnabled());
    control<QSpinBox>(*walls, "wallsScene")->setValue(3);
    recall->click();
    // The request carries --wait, while the outcome shown to the operator leaves it out.
    QTRY_COMPARE_WITH_TIMEOUT(lobby.requests, QStringList{u"scene recall 3 --wait"_s}, kWaitMs);
    auto* outcome = control<QLabel>(*walls, "wallsOutcome");
    QTRY_COMPARE_WITH_TIMEOUT(outcome->text(), u"hq/lobby took \"scene recall 3\"."_s, kWaitMs);
    // Looked at only after the outcome has come, when a request sent to the wrong wall would have
    // had time to arrive as well.
    QVERIFY(shop.requests.isEmpty());
    QVERIFY(recall->isEnabled()); // ready for the next
}

void TestMqttWindow::wallsWindowShowsARefusal()
{
    MosquittoBroker broker;
    OtherWall lobby(broker, u"hq"_s, u"lobby"_s, true);
    // Replaces the answer after the bridge has started; the handler picks it up with the next
    // request.
    lobby.answer = uR"({"ok":false,"error":"2 commands not sent: 2 port closed"})"_s;
    const test::TempDataDir dir(mqttSettings(broker, "hq", "control"));
    test::MainWindow main(dir.path());
    main.window.show();
    control<QAction>(main.window, "ItemWalls")->trigger();
    auto* walls = control<QDialog>(main.window, "WallsWindow");
    auto* table = control<QTableWidget>(*walls, "wallsTable");
    // The row count comes first: item(0, 2) is null while the table is empty, and && stops before
    // it is dereferenced.
    QTRY_VERIFY_WITH_TIMEOUT(table->rowCount() == 1 && table->item(0, 2)->text() == u"online"_s
            && table->item(0, 5)->text() == u"accepted"_s,
        kWaitMs);
    table->selectRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>(*walls, "wallsPowerOff")->isEnabled(), kWaitMs);
    control<QPushButton>(*walls, "wallsPowerOff")->click();
    // The outcome joins three parts: the wall's address, the command without its option, and the
    // error text taken from the JSON answer.
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*walls, "wallsOutcome")->text(),
        u"hq/lobby did not take \"power off\": 2 commands not sent: 2 port closed"_s, kWaitMs);
}

QTEST_MAIN(TestMqttWindow)
#include "test_mqtt_window.moc"
