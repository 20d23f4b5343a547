// Where the program keeps its files.

#include "core/files/datadir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tessara::files::DataDir;

// Checks how the data directory is chosen and which paths it gives. The order is an explicit path,
// then the program's own folder if it holds MWS_Cfg.ini, then tessara under an absolute
// XDG_CONFIG_HOME, then ~/.config/tessara. Each row builds its folders in a scratch directory and
// points the environment there, so the user's own files play no part.
class TestDataDir : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolves_data();
    void resolves();
    void namesItsFiles();
};

void TestDataDir::resolves_data()
{
    QTest::addColumn<QString>("explicitPath"); // relative to the scratch folder
    QTest::addColumn<bool>("portableCopy");    // the program's folder holds MWS_Cfg.ini
    QTest::addColumn<QString>("xdgConfigHome");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--data-dir wins") << QStringLiteral("mine") << true << QStringLiteral("/xdg")
                                     << QStringLiteral("mine");
    QTest::newRow("a portable copy beside the program")
        << QString() << true << QStringLiteral("/xdg") << QStringLiteral("program");
    QTest::newRow("XDG_CONFIG_HOME") << QString() << false << QStringLiteral("/xdg") << QStringLiteral("/xdg/tessara");
    QTest::newRow("a relative XDG_CONFIG_HOME does not count")
        << QString() << false << QStringLiteral("rel") << QStringLiteral("~/.config/tessara");
    QTest::newRow("no XDG_CONFIG_HOME") << QString() << false << QString() << QStringLiteral("~/.config/tessara");
}

void TestDataDir::resolves()
{
    QFETCH(QString, explicitPath);
    QFETCH(bool, portableCopy);
    QFETCH(QString, xdgConfigHome);
    QFETCH(QString, expected);
    QTemporaryDir scratch;
    const QDir root(scratch.path());
    QVERIFY(root.mkpath(QStringLiteral("program")));
    if (portableCopy) {
        // Opening for writing creates an empty file, so its presence alone marks a portable copy.
        QFile ini(root.filePath(QStringLiteral("program/MWS_Cfg.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
    }
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
    const QString savedHome = QDir::homePath();
    // HOME must be set before resolve is called, as the last two rows are answered from it.
    qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    // A null string stands for a variable that is not set at all, which an empty value would not
    // be.
    if (xdgConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdgConfigHome.toUtf8());

    const DataDir dir = DataDir::resolve(
        explicitPath.isEmpty() ? QString() : root.filePath(explicitPath), root.filePath(QStringLiteral("program")));
    // Both variables are put back before the first check, since a failed one would skip the rest
    // of the function.
    qputenv("XDG_CONFIG_HOME", savedXdg);
    qputenv("HOME", QFile::encodeName(savedHome));

    QString want = expected.startsWith(u'/') ? expected : root.filePath(expected);
    // The tilde is replaced by the scratch home: "~/.config/tessara" becomes its path followed by
    // "/.config/tessara".
    if (expected.startsWith(u'~'))
        want = root.filePath(QStringLiteral("home")) + expected.mid(1);
    QCOMPARE(dir.path(), want);
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("home/.config")))); // nothing created
}

void TestDataDir::namesItsFiles()
{
    // The trailing slash must not turn up as a double one in the paths below.
    const DataDir dir(QStringLiteral("/srv/wall/"));
    QCOMPARE(dir.settingsFile(), QStringLiteral("/srv/wall/MWS_Cfg.ini"));
    QCOMPARE(dir.sceneStore(), QStringLiteral("/srv/wall/tessara.senses"));
    QCOMPARE(dir.logoFolder(), QStringLiteral("/srv/wall/UserLogo"));
    QCOMPARE(dir.rollFolder(), QStringLiteral("/srv/wall/roll"));
}

QTEST_GUILESS_MAIN(TestDataDir)
#include "test_datadir.moc"
