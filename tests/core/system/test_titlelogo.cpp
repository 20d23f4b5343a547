// Which web addresses the logo opens, the logo picture taken into the logo folder, and the
// start of the rolling-text program with its token.

#include "support/tempdatadir.h"

#include "core/files/datadir.h"
#include "core/files/settings.h"
#include "core/system/titlelogo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace tessara;
using namespace Qt::StringLiterals;

namespace {

// A stand-in for the rolling-text program: writes one argument per line to argv.txt beside it.
bool installStandIn(const files::DataDir& dataDir)
{
    // Opening a file for writing does not make its folder, so the roll folder has to be there
    // first; mkpath also succeeds when it exists already.
    QDir().mkpath(dataDir.rollFolder());
    QFile script(system::rollingTextProgram(dataDir));
    // The arguments go to argv.tmp, which is renamed to argv.txt only when finished, so a test
    // that waits for argv.txt cannot read half a list. The quoted "$@" keeps an argument with
    // spaces on one line.
    const QByteArray text = "#!/bin/sh\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/argv.tmp\"\n"
                            "mv \"$(dirname \"$0\")/argv.tmp\" \"$(dirname \"$0\")/argv.txt\"\n";
    // The script needs the owner's execute bit to be started. The file closes as script leaves
    // scope, so it is no longer open for writing when a test runs it, which Linux would refuse.
    return script.open(QIODevice::WriteOnly) && script.write(text) == text.size()
        && script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data fills the table
// for the slot of the same name, which then runs once per row. Tests that touch the disk each make
// their own data folder, so none depends on files left by another.
class TestTitleLogo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnlyWebAddresses_data();
    void opensOnlyWebAddresses();
    void logoNames_data();
    void logoNames();
    void copiesALogoUnlessItsNameIsTaken();
    void startsRollingTextWithTheTokenAlone();
    void rollingTextMissingDoesNothing();
    void tokenSetting_data();
    void tokenSetting();
};

void TestTitleLogo::opensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://www.example.com" << true;
    QTest::newRow("https with path") << "https://example.com/about?x=1" << true;
    // Schemes are compared without regard to case, as URLs define them.
    QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
    // Blanks around an address are tolerated, as they easily come along with a pasted setting.
    QTest::newRow("spaces around") << "  https://example.com  " << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // An address without a scheme is refused, not completed to http.
    QTest::newRow("bare host") << "www.example.com" << false;
    QTest::newRow("a path") << "/usr/bin/xterm" << false;
    QTest::newRow("a command") << "rm -rf ~" << false;
    // After three slashes the host is empty and /etc/passwd is the path, so a web scheme alone is
    // not enough: there must be a host too.
    QTest::newRow("http without host") << "http:///etc/passwd" << false;
    QTest::newRow("ftp") << "ftp://example.com" << false;
}

void TestTitleLogo::opensOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QCOMPARE(system::isWebAddress(address), opened);
}

// Whatever the setting holds, the picture is one in the logo folder.
void TestTitleLogo::logoNames_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("name");
    QTest::newRow("bare name") << "12345"
                               << "12345";
    QTest::newRow("name with extension") << "brand.png"
                                         << "brand.png";
    // The backslash counts as a separator here, though on Linux it is an ordinary character in a
    // file name.
    QTest::newRow("Windows path") << "C:\\pics\\a.bmp"
                                  << "a.bmp";
    QTest::newRow("Windows parent") << "..\\x.bmp"
                                    << "x.bmp";
    QTest::newRow("Windows parents") << "..\\..\\etc\\passwd"
                                     << "passwd";
    QTest::newRow("Linux path") << "/usr/share/pixmaps/a.png"
                                << "a.png";
    QTest::newRow("Linux parent") << "../x.bmp"
                                  << "x.bmp";
    QTest::newRow("both separators") << "C:\\pics/logos\\b.bmp"
                                     << "b.bmp";
    // The colon is no separator, so the whole text stays as the file name.
    QTest::newRow("drive-relative") << "C:a.bmp"
                                    << "C:a.bmp";
    // Two dots would lead out of the logo folder, so they count as no name at all.
    QTest::newRow("parent alone") << ".."
                                  << "";
    QTest::newRow("Windows parent alone") << "pics\\.."
                                          << "";
    // Nothing follows the last separator, so there is no file name to take.
    QTest::newRow("folder only") << "C:\\pics\\"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("Chinese name") << u"D:\\图片\\标志.bmp"_s << u"标志.bmp"_s;
}

void TestTitleLogo::logoNames()
{
    QFETCH(QString, setting);
    QFETCH(QString, name);
    QCOMPARE(system::logoFileName(setting), name);
    const files::DataDir dataDir(QStringLiteral("/data"));
    const QString path = system::logoPath(dataDir, setting);
    // With a name, the picture lies directly in the logo folder: "../x.bmp" gives x.bmp there, not
    // one level up. Without a name the path's parent is /data itself. Only the text of the path is
    // worked on, so /data need not exist.
    QCOMPARE(QFileInfo(path).absolutePath(), name.isEmpty() ? QStringLiteral("/data") : dataDir.logoFolder());
}

void TestTitleLogo::copiesALogoUnlessItsNameIsTaken()
{
    test::TempDataDir dir;
    QTemporaryDir elsewhere;
    const files::DataDir dataDir(dir.path());
    const QString picked = QDir(elsewhere.path()).filePath(QStringLiteral("brand.png"));
    QFile source(picked);
    QVERIFY(source.open(QIODevice::WriteOnly) && source.write("new picture") > 0);
    // Closing writes out what QFile still holds in its buffer, so the copy below finds the whole
    // picture.
    source.close();

    // No logo folder yet: it is made.
    QCOMPARE(system::copyLogo(dataDir, picked), QStringLiteral("brand.png"));
    const QString copy = QDir(dataDir.logoFolder()).filePath(QStringLiteral("brand.png"));
    QCOMPARE(dir.read(QStringLiteral("UserLogo/brand.png")), QByteArray("new picture"));

    // A file of that name stays as it is.
    QFile existing(copy);
    // WriteOnly empties the copy before writing, so it now differs from the picked file and a
    // second copy over it would show.
    QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("kept") > 0);
    existing.close();
    // The name comes back just as after a real copy, so the caller can store it in either case.
    QCOMPARE(system::copyLogo(dataDir, picked), QStringLiteral("brand.png"));
    QCOMPARE(dir.read(QStringLiteral("UserLogo/brand.png")), QByteArray("kept"));
}

void TestTitleLogo::startsRollingTextWithTheTokenAlone()
{
    test::TempDataDir dir;
    const files::DataDir dataDir(dir.path());
    QVERIFY(installStandIn(dataDir));
    // A token with shell characters would show any shell between us and the program.
    const QString token = QStringLiteral("abcd1234; echo x > $HOME/y");
    QVERIFY(system::startRollingText(dataDir, token));
    const QString argv = QDir(dataDir.rollFolder()).filePath(QStringLiteral("argv.txt"));
    // A true result says only that the program was started, not that it has finished, so the test
    // polls for its file for up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(argv), 10000);
    QFile recorded(argv);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    // Exactly one line is expected. A second argument would add a line, and a shell would cut the
    // token at the semicolon and replace $HOME.
    QCOMPARE(recorded.readAll(), token.toUtf8() + '\n');
}

void TestTitleLogo::rollingTextMissingDoesNothing()
{
    test::TempDataDir dir;
    // No program was installed in this folder, so the start has to report false.
    QVERIFY(!system::startRollingText(files::DataDir(dir.path()), QStringLiteral("abcd1234")));
}

void TestTitleLogo::tokenSetting_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("token");
    // Without the key the default token is used; the rows with an unusable value below fall back
    // to the same one.
    QTest::newRow("absent") << QByteArray() << "roll2468";
    QTest::newRow("stored") << QByteArray("RollTextToken=wxyz0001") << "wxyz0001";
    QTest::newRow("upper-case letters") << QByteArray("RollTextToken=WXYZ0001") << "roll2468";
    // Nine characters, one more than the accepted token above.
    QTest::newRow("too long") << QByteArray("RollTextToken=wxyz00012") << "roll2468";
    // Eight characters, so it is the space and not the length that rules this one out.
    QTest::newRow("with a space") << QByteArray("RollTextToken=wxyz 001") << "roll2468";
}

void TestTitleLogo::tokenSetting()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, token);
    test::TempDataDir dir("[Normal]\r\n" + line + "\r\n");
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(settings.load());
    QCOMPARE(system::rollingTextToken(settings), token);
}

// This main builds a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestTitleLogo)
#include "test_titlelogo.moc"
