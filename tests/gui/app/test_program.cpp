// The tessara program as a session manager or a terminal treats it.

#include "support/program.h"
#include "support/tempdatadir.h"

#include <QProcess>
#include <QTest>

#include <csignal>

class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void optionsAnswerWithoutADisplay_data();
    void optionsAnswerWithoutADisplay();
    void signalsCloseInOrder_data();
    void signalsCloseInOrder();
};

void TestProgram::optionsAnswerWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output"); // the start of stdout, or of stderr on failure
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QByteArray("Usage: ");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QByteArray("tessara 0.");
    QTest::newRow("a folder missing") << QStringList{QStringLiteral("--data-dir")} << 1
                                      << QByteArray("tessara: Missing value after '--data-dir'.");
}

void TestProgram::optionsAnswerWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TESSARA_GUI), arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit); // not aborted for the want of a display
    QCOMPARE(program.exitCode(), exitCode);
    const QByteArray shown = exitCode == 0 ? program.readAllStandardOutput() : program.readAllStandardError();
    QVERIFY2(shown.startsWith(output), shown.constData());
    if (arguments.first() == QStringLiteral("--help")) {
        QVERIFY(shown.contains("--data-dir <DIR>"));
        QVERIFY(!shown.contains("--report-ready")); // for scripts, not for people
    }
}

void TestProgram::signalsCloseInOrder_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("startupMessage");
    QTest::newRow("SIGTERM while running") << int(SIGTERM) << false;
    QTest::newRow("SIGINT while running") << int(SIGINT) << false;
    QTest::newRow("SIGTERM during a start-up message") << int(SIGTERM) << true;
}

void TestProgram::signalsCloseInOrder()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, startupMessage);
    // A fresh data directory starts quietly; a logo the settings name but the folder lacks is
    // reported before the window shows.
    const tessara::test::TempDataDir dir;
    if (startupMessage)
        QVERIFY(dir.writeSettings("[Normal]\r\nUserLogo=gone.png\r\n"));
    QVERIFY(tessara::test::signalledProgramExitsCleanly(dir.path(), signalNumber)); // closed itself, not killed
}

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
