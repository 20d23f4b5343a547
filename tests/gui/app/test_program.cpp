// The tessara program as a session manager or a terminal treats it.

#include "support/program.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>

class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void helpAndVersion();
    void signalsCloseInOrder_data();
    void signalsCloseInOrder();
};

void TestProgram::helpAndVersion()
{
    QProcess help;
    help.start(QStringLiteral(TESSARA_GUI), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(10000));
    QCOMPARE(help.exitCode(), 0);
    QVERIFY(help.readAllStandardOutput().contains("--data-dir"));

    QProcess version;
    version.start(QStringLiteral(TESSARA_GUI), {QStringLiteral("--version")});
    QVERIFY(version.waitForFinished(10000));
    QVERIFY(version.readAllStandardOutput().startsWith("tessara "));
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
    const tessara::test::TempDataDir dir;
    if (!startupMessage) {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("UserLogo")));
        QVERIFY(dir.write(QStringLiteral("UserLogo/12345"), "not a picture, but a file"));
    }
    QVERIFY(tessara::test::signalledProgramExitsCleanly(dir.path(), signalNumber)); // closed itself, not killed
}

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
