// The sending shown in the status bar while a plan runs on a pseudo-terminal: the commands
// counted from start to end, and why commands were not sent.

#include "gui/widgets/sendprogress.h"
#include "gui/widgets/texttable.h"
#include "support/controls.h"
#include "support/ptypair.h"

#include "core/link/porttable.h"
#include "core/link/serialport.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

using namespace tessara;
using namespace std::chrono_literals;
using link::Millis;
using link::PortRole;
using test::PtyDrain;
using test::PtyPair;

namespace {

// Three commands with 400 ms after each, the pauses between them partly steps of their own
// (as a plan has them where a command went to a closed port).
link::Plan threeCommands()
{
    link::Plan plan;
    for (std::uint8_t code = 0x41; code <= 0x43; ++code) {
        plan.steps.push_back({PortRole::Bus, {code}, Millis(200)});
        plan.steps.push_back({PortRole::Bus, {}, Millis(200)});
    }
    return plan;
}

} // namespace

class TestSendProgress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void countsCommandsFromStartToEnd();
    void saysWhyCommandsWereNotSent_data();
    void saysWhyCommandsWereNotSent();
    void countsEveryCommandOneFaultLeftUnsent();
    void aNoteOutlivesThePlanThatEndsBehindIt();

private:
    // Submits the plan and has the progress follow it, as the session does.
    void send(tessara::link::Plan plan);

    std::unique_ptr<PtyPair> m_pty;
    link::PortTable m_table;
    std::unique_ptr<link::TSerialPort> m_port;
    std::unique_ptr<link::PlanRunner> m_runner;
    std::unique_ptr<QStatusBar> m_statusBar;
    int m_language = gui::English;
    gui::SendProgress* m_progress = nullptr;
};

void TestSendProgress::init()
{
    m_pty = std::make_unique<PtyPair>();
    m_port = std::make_unique<link::TSerialPort>(m_table);
    QVERIFY(m_port->OpenDevice(m_pty->devicePath(), 9600));
    m_runner = std::make_unique<link::PlanRunner>();
    m_runner->setPort(PortRole::Bus, m_port.get());
    m_statusBar = std::make_unique<QStatusBar>();
    m_language = gui::English;
    m_progress = new gui::SendProgress(*m_runner, *m_statusBar, [this] { return m_language; });
}

void TestSendProgress::send(tessara::link::Plan plan)
{
    const int commands = plan.commandCount();
    const qint64 pauseMs = plan.totalPause().count();
    m_progress->watch(m_runner->submit(std::move(plan)), commands, pauseMs);
}

void TestSendProgress::cleanup()
{
    m_statusBar.reset();
    m_runner.reset();
    m_port.reset();
    m_pty.reset();
}

void TestSendProgress::countsCommandsFromStartToEnd()
{
    PtyDrain reader(*m_pty);
    send(threeCommands());
    QCOMPARE(m_progress->shownText(), QStringLiteral("Sending commands: 0 of 3"));
    QTRY_COMPARE(m_progress->shownText(), QStringLiteral("Sending commands: 1 of 3"));
    QTRY_COMPARE(m_progress->shownText(), QStringLiteral("Sending commands: 2 of 3"));
    QTRY_COMPARE(m_progress->shownText(), QStringLiteral("Sending commands: 3 of 3"));
    QTRY_COMPARE(m_progress->shownText(), QString()); // all sent: nothing to say
}

void TestSendProgress::saysWhyCommandsWereNotSent_data()
{
    QTest::addColumn<QByteArray>("cause");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("note");
    QTest::newRow("stalled") << QByteArray("stall") << int(gui::English)
                             << QStringLiteral("Port stalled: 3 commands not sent");
    QTest::newRow("stalled, Chinese") << QByteArray("stall") << int(gui::Chinese)
                                      << QStringLiteral("串口阻塞：3 条命令未发送");
    QTest::newRow("closed") << QByteArray("close") << int(gui::English)
                            << QStringLiteral("Port closed: 3 commands not sent");
    QTest::newRow("stopped") << QByteArray("stop") << int(gui::English)
                             << QStringLiteral("Stopped: 2 commands not sent");
}

void TestSendProgress::saysWhyCommandsWereNotSent()
{
    QFETCH(QByteArray, cause);
    QFETCH(int, language);
    QFETCH(QString, note);
    m_language = language;
    PtyDrain reader(*m_pty);
    if (cause == "stall")
        m_pty->stopLine();
    else if (cause == "close")
        m_port->Close();
    send(threeCommands());
    if (cause == "stop") {
        QTRY_VERIFY(m_progress->shownText().endsWith(QStringLiteral(" 1 of 3")));
        test::control<QPushButton>(*m_statusBar, "ButtonStopSending")->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_progress->shownText(), note, 3000);
    QVERIFY(test::control<QPushButton>(*m_statusBar, "ButtonStopSending")->isHidden());
}

// A closed port: commands left out when planned and those of two plans add up while the
// note shows; a different reason starts the count anew.
void TestSendProgress::countsEveryCommandOneFaultLeftUnsent()
{
    m_port->Close();
    m_progress->leftOut(2);
    QCOMPARE(m_progress->shownText(), QStringLiteral("Port closed: 2 commands not sent"));
    send(threeCommands());
    send(threeCommands());
    QTRY_COMPARE_WITH_TIMEOUT(m_progress->shownText(), QStringLiteral("Port closed: 8 commands not sent"), 3000);

    PtyDrain reader(*m_pty);
    QVERIFY(m_port->OpenDevice(m_pty->devicePath(), 9600));
    send(threeCommands());
    QTRY_VERIFY(m_progress->shownText().endsWith(QStringLiteral(" 1 of 3")));
    test::control<QPushButton>(*m_statusBar, "ButtonStopSending")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_progress->shownText(), QStringLiteral("Stopped: 2 commands not sent"), 3000);
}

// A port connected again while a short plan runs: the note stays when that plan ends.
void TestSendProgress::aNoteOutlivesThePlanThatEndsBehindIt()
{
    PtyDrain reader(*m_pty);
    QSignalSpy finished(m_runner.get(), &link::PlanRunner::finished);
    link::Plan plan;
    plan.steps.push_back({PortRole::Bus, {0x41}, Millis(50)});
    send(std::move(plan));
    Q_EMIT m_runner->portReopened(PortRole::Bus);
    QTRY_COMPARE(finished.count(), 1);
    QTest::qWait(100); // the plan's end reaches the window's thread
    QCOMPARE(m_progress->shownText(), QStringLiteral("Port connected again"));
}

QTEST_MAIN(TestSendProgress)
#include "test_sendprogress.moc"
