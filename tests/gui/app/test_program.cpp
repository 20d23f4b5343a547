// The tessara program as a session manager or a terminal treats it.

#include "support/filesizelimit.h"
#include "support/program.h"
#include "support/tempdatadir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <optional>

class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void optionsAnswerWithoutADisplay_data();
    void optionsAnswerWithoutADisplay();
    void signalsCloseInOrder_data();
    void signalsCloseInOrder();
    void staleTemporariesOfOurOwnAreRemovedAtStart();
    void exitFailsWhenTheWallCannotBeKept_data();
    void exitFailsWhenTheWallCannotBeKept();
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

// What a killed save left beside its file goes at the next start; anything else stays: another
// name, another pattern, a temporary newer than the run, a folder or a link of that name.
void TestProgram::staleTemporariesOfOurOwnAreRemovedAtStart()
{
    const tessara::test::TempDataDir dir;
    QVERIFY(dir.writeSettings("[Normal]\r\nPort=1\r\n"));
    const QStringList stale{QStringLiteral(".MWS_Cfg.ini.a1B2c3"), QStringLiteral(".tessara.senses.XyZ123")};
    const QStringList kept{QStringLiteral(".MWS_Cfg.ini.new123"), QStringLiteral(".MWS_Cfg.ini.bak"),
        QStringLiteral("MWS_Cfg.ini.a1B2c3"), QStringLiteral(".notes.txt.a1B2c3"),
        QStringLiteral(".tessara.senses.x-y_z1")};
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    for (const QString& name : stale + kept) {
        QVERIFY(dir.write(name, "partial"));
        QFile file(dir.file(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime when = name == QStringLiteral(".MWS_Cfg.ini.new123") ? yesterday.addDays(2) : yesterday;
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".tessara.senses.Dir123")));
    QVERIFY(QFile::link(dir.file(QStringLiteral(".MWS_Cfg.ini.bak")), dir.file(QStringLiteral(".MWS_Cfg.ini.Lnk123"))));

    QVERIFY(tessara::test::signalledProgramExitsCleanly(dir.path(), SIGTERM));
    for (const QString& name : stale)
        QVERIFY2(!QFileInfo::exists(dir.file(name)), qPrintable(name));
    for (const QString& name :
        kept + QStringList{QStringLiteral(".tessara.senses.Dir123"), QStringLiteral(".MWS_Cfg.ini.Lnk123")})
        QVERIFY2(QFileInfo(dir.file(name)).isSymLink() || QFileInfo::exists(dir.file(name)), qPrintable(name));
}

void TestProgram::exitFailsWhenTheWallCannotBeKept_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("kept, SIGTERM") << false << int(SIGTERM);
    QTest::newRow("disk full, SIGTERM") << true << int(SIGTERM);
    QTest::newRow("disk full, SIGINT") << true << int(SIGINT);
}

// A full disk at exit: the program still closes by itself, but says why and exits 1, so that a
// session manager or a script learns that the next start will not show this wall.
void TestProgram::exitFailsWhenTheWallCannotBeKept()
{
    QFETCH(bool, diskFull);
    QFETCH(int, signalNumber);
    const tessara::test::TempDataDir dir;
    QVERIFY(dir.writeSettings("[Normal]\r\nPort=1\r\n"));
    QVERIFY(tessara::test::signalledProgramExitsCleanly(dir.path(), SIGTERM)); // the first start's files are made

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    program.setProcessEnvironment(env);
    program.setReadChannel(QProcess::StandardError);
    {
        // The program inherits the limit: every file it writes stops at one byte.
        const std::optional<tessara::test::FileSizeLimit> limit
            = diskFull ? std::make_optional<tessara::test::FileSizeLimit>(1) : std::nullopt;
        QVERIFY(!limit || limit->isActive());
        program.start(
            QStringLiteral(TESSARA_GUI), {QStringLiteral("--report-ready"), QStringLiteral("--data-dir"), dir.path()});
        QVERIFY(program.waitForStarted(10000));
    }
    QVERIFY(tessara::test::waitUntilReady(program));
    ::kill(static_cast<pid_t>(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QByteArray said = program.readAllStandardError();
    QCOMPARE(program.exitCode(), diskFull ? 1 : 0);
    QCOMPARE(said.contains("the wall could not be kept for the next start"), diskFull);
}

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
