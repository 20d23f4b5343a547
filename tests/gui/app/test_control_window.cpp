// The main window serving control requests: what a request does shows in the window, a
// request while a message waits is refused, and a second program leaves the socket alone.

#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "support/controls.h"
#include "support/filesizelimit.h"
#include "support/mainwindow.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocalSocket>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tessara;
using namespace Qt::StringLiterals;
using gui::MessageBox;

namespace {

QJsonObject ask(QLocalSocket& client, const QByteArray& line)
{
    client.write(line + '\n');
    if (!QTest::qWaitFor([&client] { return client.canReadLine(); }, 5000))
        return {};
    return QJsonDocument::fromJson(client.readLine()).object();
}

} // namespace

class TestControlWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bus.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void init() { MessageBox::setAutoAnswer(true); }
    void cleanup() { MessageBox::setAutoAnswer(false); }
    void aRequestShowsInTheWindow();
    void aWaitingMessageRefusesRequests();
    void aFailedSaveDoesNotHoldTheRequest();
    void aSecondProgramLeavesTheSocketAlone();

private:
    [[nodiscard]] QString socketPath() const { return m_runtime.filePath(u"tessara/control"_s); }
    QByteArray settings() const
    {
        return "[Normal]\r\nSSCOM=1\r\nPort=3\r\n[Ports]\r\nCOM3=" + QByteArray::fromStdString(m_bus.devicePath())
            + "\r\n";
    }

    test::PtyPair m_bus;
    QTemporaryDir m_runtime;
};

void TestControlWindow::aRequestShowsInTheWindow()
{
    const test::TempDataDir dir(settings());
    test::MainWindow main(dir.path());
    const test::PtyDrain drain(m_bus);
    main.window.startControl();
    QLocalSocket client;
    client.connectToServer(socketPath());
    QVERIFY(client.waitForConnected(3000));
    int repaints = 0;
    connect(&main.session, &session::Session::wallChanged, this, [&repaints] { ++repaints; });
    const QJsonObject answer = ask(client, "source 1,1,2,2 DVI");
    QCOMPARE(answer.value(u"ok"_s).toBool(), true);
    QCOMPARE(answer.value(u"commands"_s).toInt(), 1);
    QCOMPARE(repaints, 1);
    QCOMPARE(main.window.wallScene().cell(1, 1).sourceCode, std::uint8_t(9));      // DVI, shown by the grid
    QVERIFY(test::control<QLabel>(main.window, "StatusPanel1")->text().isEmpty()); // nothing kept it from listening
}

void TestControlWindow::aWaitingMessageRefusesRequests()
{
    const test::TempDataDir dir(settings());
    test::MainWindow main(dir.path());
    main.window.startControl();
    QLocalSocket client;
    client.connectToServer(socketPath());
    QVERIFY(client.waitForConnected(3000));
    const int sceneBefore = main.session.currentScene();
    MessageBox::setAutoAnswer(false);
    // The request comes while the message's own event loop runs; the answer closes the message.
    QJsonObject answer;
    QTimer::singleShot(0, &client, [&client] { client.write("scene recall 3\n"); });
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!client.canReadLine() && waited.elapsed() < 10000) // a request held would never be answered
            return;
        if (client.canReadLine())
            answer = QJsonDocument::fromJson(client.readLine()).object();
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    poll.start(10);
    MessageBox::information(&main.window, u"Message"_s, u"An answer is awaited."_s);
    poll.stop();
    QCOMPARE(answer.value(u"ok"_s).toBool(), false);
    QVERIFY(answer.value(u"error"_s).toString().contains(u"waits for an answer"_s));
    QCOMPARE(main.session.currentScene(), sceneBefore); // no recall ran
    QVERIFY(!main.session.runner().isBusy());
    QVERIFY(!MessageBox::isOpen());
    QCOMPARE(ask(client, "scene recall 3").value(u"ok"_s).toBool(), true); // answered, the window takes it
}

// The failure is shown without a modal loop: the client has its answer while the message is
// still up, and the next request is not refused for it.
void TestControlWindow::aFailedSaveDoesNotHoldTheRequest()
{
    const test::TempDataDir dir(settings());
    test::MainWindow main(dir.path());
    main.window.startControl();
    QLocalSocket client;
    client.connectToServer(socketPath());
    QVERIFY(client.waitForConnected(3000));
    MessageBox::setAutoAnswer(false);
    // Should a modal box come up after all, it is closed late, so the test ends but fails.
    QTimer lateClose;
    bool modalSeen = false;
    connect(&lateClose, &QTimer::timeout, this, [&modalSeen] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            modalSeen = true;
            box->close();
        }
    });
    lateClose.start(8000);
    QElapsedTimer waited;
    waited.start();
    QJsonObject answer;
    {
        const test::FileSizeLimit fullDisk(0);
        QVERIFY(fullDisk.isActive());
        answer = ask(client, "scene save 3");
    }
    const qint64 answeredAfter = waited.elapsed();
    QVERIFY(!modalSeen);
    QVERIFY2(answeredAfter < 5000, qPrintable(QString::number(answeredAfter)));
    QCOMPARE(answer.value(u"ok"_s).toBool(), false);
    QVERIFY2(answer.value(u"error"_s).toString().contains(u"could not be saved"_s),
        qPrintable(answer.value(u"error"_s).toString()));
    QMessageBox* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            shown = box;
    QVERIFY(shown != nullptr); // the operator still learns of it
    QVERIFY(!MessageBox::isOpen());
    QCOMPARE(ask(client, "scene recall 1").value(u"ok"_s).toBool(), true);
    shown->close();
}

void TestControlWindow::aSecondProgramLeavesTheSocketAlone()
{
    const test::TempDataDir dir(settings());
    test::MainWindow first(dir.path());
    first.window.startControl();
    const test::TempDataDir otherDir;
    test::MainWindow second(otherDir.path());
    second.window.startControl();
    QVERIFY(test::control<QLabel>(second.window, "StatusPanel1")
                ->text()
                .startsWith(u"another Tessara already takes requests at "_s));
    QLocalSocket client;
    client.connectToServer(socketPath());
    QVERIFY(client.waitForConnected(3000));
    QCOMPARE(ask(client, "status").value(u"ports"_s).toArray().at(0).toObject().value(u"open"_s).toBool(), true);
}

QTEST_MAIN(TestControlWindow)
#include "test_control_window.moc"
