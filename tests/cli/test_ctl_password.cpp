// tessara-ctl set-password with the password on standard input: the six-byte rule, only the
// hash in the file, the file's mode, and the password never printed; set-token likewise.

#include "support/ptypair.h"

#include "core/files/settings.h"
#include "core/system/adminpassword.h"
#include "core/users/userstore.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace tessara;

namespace {

// Starts the tool as a child process with a secret on standard input and then looks at what it
// left behind: exit code, output, the settings file and its mode, and the audit rows. setSecret()
// runs one verb from start to end and returns a Run; setPassword() is its short form for
// set-password. The terminal test cannot use them, because it must answer two prompts while the
// tool runs, so it drives its own QProcess on a pseudo-terminal with the help of waitForPrompt(),
// makeUserTerminal() and echoes().
struct Run {
    int exitCode = -1;
    QByteArray output; // standard output and standard error
};

Run setSecret(const QString& verb, const QString& dataDir, const QByteArray& input, const QStringList& more = {})
{
    QProcess process;
    // One merged stream, so a single search for the secret covers both standard output and
    // standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(TESSARA_CTL), QStringList{verb, QStringLiteral("--data-dir"), dataDir} + more);
    process.write(input);
    // Ends the input. The rows without a line end or without any input are complete only by this;
    // a tool reading on would otherwise wait for more.
    process.closeWriteChannel();
    process.waitForFinished(20000);
    return {process.exitCode(), process.readAll()};
}

Run setPassword(const QString& dataDir, const QByteArray& input, const QStringList& more = {})
{
    return setSecret(QStringLiteral("set-password"), dataDir, input, more);
}

mode_t modeOf(const QString& path)
{
    // A missing file gives 0, which no row expects, so the comparison fails instead of passing.
    // 07777 keeps the permission bits and drops the file type.
    struct stat info { };
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Waits until the process has written `text` to standard error.
bool waitForPrompt(QProcess& process, QByteArray& seen, const QByteArray& text)
{
    // seen keeps the text from earlier calls, so a prompt that has already arrived is found
    // without waiting. The 10 s hold for each wait, not for the whole. The caller must have made
    // standard error the read channel, as waitForReadyRead() watches the current one.
    while (!seen.contains(text)) {
        if (!process.waitForReadyRead(10000))
            return false;
        seen += process.readAllStandardError();
    }
    return true;
}

// The terminal end of a pseudo-terminal pair as a user's terminal has it: echoing, by lines.
bool makeUserTerminal(const test::PtyPair& pty)
{
    const int fd = ::open(pty.devicePath().c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    bool ok = fd >= 0 && ::tcgetattr(fd, &tio) == 0;
    // With echo on at the start, an echo that is missing later must be the tool's doing.
    tio.c_lflag |= ECHO | ICANON;
    ok = ok && ::tcsetattr(fd, TCSANOW, &tio) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

bool echoes(const test::PtyPair& pty)
{
    const int fd = ::open(pty.devicePath().c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    // A device that cannot be opened counts as not echoing, so the check after the run fails on
    // it.
    const bool on = fd >= 0 && ::tcgetattr(fd, &tio) == 0 && (tio.c_lflag & ECHO) != 0;
    if (fd >= 0)
        ::close(fd);
    return on;
}

} // namespace

class TestCtlPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setsThePassword_data();
    void setsThePassword();
    void refusesWithoutChangingTheFile_data();
    void refusesWithoutChangingTheFile();
    void setsTheControlTokenAsAHash_data();
    void setsTheControlTokenAsAHash();
    void asksTwiceWithoutEchoOnATerminal_data();
    void asksTwiceWithoutEchoOnATerminal();
};

void TestCtlPassword::setsThePassword_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no settings file yet
    QTest::addColumn<int>("modeBefore");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("modeAfter");
    QTest::newRow("new file") << QByteArray() << 0 << QByteArray("123abc\n") << "123abc" << 0600;
    QTest::newRow("over a plain password, 0640 made 0600")
        << QByteArray("[Normal]\r\nPassword=999999\r\nTitle=Lobby\r\n") << 0640 << QByteArray("654321\r\n") << "654321"
        << 0600;
    // Three characters are accepted although they take nine bytes in UTF-8; at two bytes each they
    // make the six the rule asks for.
    QTest::newRow("three Chinese characters, no line end")
        << QByteArray() << 0 << QStringLiteral("管理员").toUtf8() << QStringLiteral("管理员") << 0600;
}

void TestCtlPassword::setsThePassword()
{
    QFETCH(QByteArray, before);
    QFETCH(int, modeBefore);
    QFETCH(QByteArray, input);
    QFETCH(QString, password);
    QFETCH(int, modeAfter);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("MWS_Cfg.ini"));
    if (!before.isEmpty()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(before) == before.size());
        out.close();
        // Set by chmod because the mode of a newly created file depends on the umask.
        QVERIFY(::chmod(file.toLocal8Bit().constData(), static_cast<mode_t>(modeBefore)) == 0);
    }
    // Logging everything still shows no password.
    const Run run = setPassword(dir.path(), input, {QStringLiteral("--verbose")});
    QCOMPARE(run.exitCode, 0);
    // This line shows that the log was really on, without which the two searches below would prove
    // little.
    QVERIFY2(run.output.contains("tessara.files: wrote 1 keys to"), run.output.constData());
    QVERIFY2(!run.output.contains(password.toUtf8()), run.output.constData());
    QVERIFY2(!run.output.contains("$y$"), run.output.constData());
    QCOMPARE(static_cast<int>(modeOf(file)), modeAfter);

    files::Settings settings(file);
    QVERIFY(settings.load());
    const QString stored = settings.text(files::Setting::Password);
    QVERIFY2(stored.startsWith(QLatin1String("$y$")), qPrintable(stored));
    // The hash is salted and differs from run to run, so it is checked with the password and not
    // against a fixed text.
    QVERIFY(system::CheckAdminPassword(password, stored));
    if (!before.isEmpty())
        QCOMPARE(settings.text(files::Setting::Title), QStringLiteral("Lobby"));

    // The change has its audit row, which names the key and holds neither password nor hash.
    users::UserStore store(files::DataDir(dir.path()), settings);
    const std::vector<users::AuditRow> rows = store.audit().rows();
    QCOMPARE(rows.size(), std::size_t{1});
    QCOMPARE(rows.front().request, QStringLiteral("change settings [Normal] Password"));
    QCOMPARE(rows.front().channel, users::Channel::CommandLine);
    QCOMPARE(rows.front().result, users::Result::Done);
    const QByteArray csv = users::auditCsv(rows);
    QVERIFY(!csv.contains(password.toUtf8()) && !csv.contains("$y$"));
}

void TestCtlPassword::refusesWithoutChangingTheFile_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("five characters") << QByteArray("12345\n");
    QTest::newRow("seven characters") << QByteArray("1234567\n");
    // Six bytes in UTF-8 but four at two bytes each, so a count of UTF-8 bytes would let this
    // through.
    QTest::newRow("two Chinese characters") << QStringLiteral("管理\n").toUtf8();
    QTest::newRow("nothing") << QByteArray();
}

void TestCtlPassword::refusesWithoutChangingTheFile()
{
    QFETCH(QByteArray, input);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("MWS_Cfg.ini"));
    const QByteArray before = "[Normal]\r\nPassword=999999\r\n";
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(before) == before.size());
    out.close();

    const Run run = setPassword(dir.path(), input);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.output.startsWith("tessara-ctl set-password: "));
    QCOMPARE(run.output.count('\n'), 1);
    // contains() is true for an empty array, so the row without input has to skip this check.
    if (!input.trimmed().isEmpty())
        QVERIFY(!run.output.contains(input.trimmed()));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), before);
}

void TestCtlPassword::asksTwiceWithoutEchoOnATerminal_data()
{
    QTest::addColumn<QByteArray>("again");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("the same twice") << QByteArray("abc123\n") << 0;
    // Differs in the last character only, so the two entries must be compared to their end.
    QTest::newRow("the second differs") << QByteArray("abc124\n") << 2;
}

void TestCtlPassword::asksTwiceWithoutEchoOnATerminal()
{
    QFETCH(QByteArray, again);
    QFETCH(int, exitCode);
    test::PtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(makeUserTerminal(pty));
    QTemporaryDir dir;
    QProcess process;
    // Standard input is a real terminal for the tool here. Its prompts come on standard error,
    // which is therefore the read channel.
    process.setStandardInputFile(QString::fromStdString(pty.devicePath()));
    process.setReadChannel(QProcess::StandardError);
    process.start(
        QStringLiteral(TESSARA_CTL), {QStringLiteral("set-password"), QStringLiteral("--data-dir"), dir.path()});
    QByteArray errors;
    QVERIFY(waitForPrompt(process, errors, "password: "));
    // Typed only after the prompt has been seen: characters sent earlier could arrive while the
    // terminal still echoes.
    QVERIFY(pty.write("abc123\n"));
    QVERIFY(waitForPrompt(process, errors, "Again: "));
    QVERIFY(pty.write(again));
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), exitCode);
    errors += process.readAllStandardError();
    // The pair's other end returns what the terminal echoed, so the search below covers the screen
    // as well as both output streams.
    const QByteArray output = errors + process.readAllStandardOutput() + pty.readAll(std::chrono::milliseconds(200));
    // abc12 is common to abc123 and abc124, so one search finds either.
    QVERIFY2(!output.contains("abc12"), output.constData());
    // The tool must leave echo switched on again, also after a refusal.
    QVERIFY(echoes(pty));
    const bool written = QFile::exists(dir.filePath(QStringLiteral("MWS_Cfg.ini")));
    QCOMPARE(written, exitCode == 0);
}

void TestCtlPassword::setsTheControlTokenAsAHash_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("sixteen characters") << QByteArray("0123456789abcdef\n") << true;
    QTest::newRow("fifteen") << QByteArray("0123456789abcde\n") << false;
    // Sixteen characters and a blank: refused, and not trimmed to a valid token.
    QTest::newRow("spaces at the end") << QByteArray("0123456789abcdef \n") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void TestCtlPassword::setsTheControlTokenAsAHash()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("MWS_Cfg.ini"));
    const QByteArray before("[Normal]\r\nTitle=Lobby\r\n");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(before) == before.size());
    out.close();
    const Run run = setSecret(QStringLiteral("set-token"), dir.path(), input);
    QCOMPARE(run.exitCode, accepted ? 0 : 2);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray after = in.readAll();
    if (!accepted) {
        QCOMPARE(after, before);
        return;
    }
    const QByteArray token = input.trimmed();
    QVERIFY(!after.contains(token));
    QVERIFY(!run.output.contains(token));
    files::Settings settings(file);
    QVERIFY(settings.load());
    QVERIFY(system::matchesHash(QString::fromLatin1(token), settings.text(files::Setting::ControlToken)));
    // A token with one more character must fail, which shows that nothing past the sixteenth is
    // ignored.
    QVERIFY(!system::matchesHash(
        QString::fromLatin1(token) + QLatin1Char('x'), settings.text(files::Setting::ControlToken)));
    QCOMPARE(settings.text(files::Setting::Title), QStringLiteral("Lobby"));
}

QTEST_GUILESS_MAIN(TestCtlPassword)
#include "test_ctl_password.moc"
