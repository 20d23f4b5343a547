// tessara-ctl user, token and audit, run as a script runs them (passwords from a pipe): the
// changes land in tessara.db, a token is printed once and never stored, and each verb leaves
// its audit row on the command-line channel under the desktop user.

#include "support/tempdatadir.h"

#include "core/files/settings.h"
#include "core/users/userstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <array>

using namespace tessara;

namespace {

// What one finished tessara-ctl process left behind. ctl sets all three members, so the defaults,
// with -1 as exit code, stand only in a Run that nothing filled.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs one tessara-ctl process to its end, with input as its whole standard input. Callers pass
// only the verb and its options; the data directory is added here. Two calls on the same dir share
// nothing but what the first one left on disk, which is what lets a later call or an Opened prove
// that a change was saved.
Run ctl(const test::TempDataDir& dir, QStringList arguments, const QByteArray& input = {})
{
    QProcess process;
    arguments << QStringLiteral("--data-dir") << dir.path();
    process.start(QStringLiteral(TESSARA_CTL), arguments);
    process.write(input);
    // Closing the channel tells the child that its input has ended once the written bytes are
    // through. Without it a program reading a password from the pipe could wait for more. With the
    // default empty input the child meets the end at once, which is the "no password" case below.
    process.closeWriteChannel();
    // Waits up to 20 seconds. The exit code and both streams are read after this because they are
    // complete only when the process has ended.
    process.waitForFinished(20000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

// Splits at each single space and knows no quoting, so an argument that holds a space itself
// cannot be written this way and must be passed as its own list element, as the audit test does
// with the desktop user's name.
QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

// What the program itself sees in the data directory.
struct Opened {
    // Members are built in the order of their declaration, not of this list: settings first, then
    // the store that is made from them, then the two references taken out of the store. Moving
    // settings or store below the others would use them before they exist.
    explicit Opened(const test::TempDataDir& dir)
        : settings(loaded(dir))
        , store(files::DataDir(dir.path()), settings)
        , accounts(store.accounts())
        , audit(store.audit())
    {
    }
    // Loads the settings before handing them back, so that the initializer list can give the store
    // settings that are already read.
    static files::Settings loaded(const test::TempDataDir& dir)
    {
        files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
        settings.load();
        return settings;
    }
    files::Settings settings;
    users::UserStore store;
    // Both references point into store, so they must not be used after this Opened is gone.
    users::Accounts& accounts;
    users::AuditLog& audit;
};

} // namespace

// Each test works in a TempDataDir of its own: it runs ctl one or more times, checks exit code and
// output, and then mostly opens the same directory through Opened to compare what was stored. No
// test depends on another having run first.
class TestCtlUsers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void usersAreAddedChangedListedAndRemoved();
    void aRoleChangeKeepsAnAdministrator();
    void aTokenIsPrintedOnceAndListedWithoutIt();
    void theAuditLogPrintsAsJsonAndCsv();
    void badUsageChangesNothing_data();
    void badUsageChangesNothing();
};

// Takes two users through add, list, passwd and remove, then reads the audit log. The number and
// order of the ctl calls matter: the expected rows at the end mirror them one to one, so a call
// added here needs a row there.
void TestCtlUsers::usersAreAddedChangedListedAndRemoved()
{
    const test::TempDataDir dir;
    Run run = ctl(dir, words("user add anna --role administrator"), "first password\n");
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("user anna added as administrator\n"));
    // Neither stream may echo the password, because a script's output often ends up in a log.
    QVERIFY(!run.out.contains(QLatin1String("first password")) && !run.err.contains(QLatin1String("first password")));
    QCOMPARE(ctl(dir, words("user add bo --role viewer"), "bo's password\n").exitCode, 0);

    run = ctl(dir, words("user list"));
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith(QLatin1String("anna\tadministrator\tcreated ")));
    QVERIFY(lines.at(1).startsWith(QLatin1String("bo\tviewer\tcreated ")));

    QCOMPARE(ctl(dir, words("user passwd bo"), "a new password\n").exitCode, 0);
    {
        // The inner block closes this store again before the next ctl process works on the same
        // database. The new password must be accepted and the old one refused, so passwd replaces
        // a password and does not add a second one.
        Opened opened(dir);
        QVERIFY(
            opened.accounts.authenticate(QStringLiteral("bo"), QStringLiteral("a new password"), QStringLiteral("t"))
                .accepted());
        QVERIFY(
            !opened.accounts.authenticate(QStringLiteral("bo"), QStringLiteral("bo's password"), QStringLiteral("u"))
                 .accepted());
    }
    // bo is only a viewer, so removing anna would leave a user but no administrator. That is
    // refused with exit code 2 and the reason on the error stream.
    run = ctl(dir, words("user remove anna"));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(
        run.err.startsWith(QLatin1String("tessara-ctl user: anna is the last administrator")), qPrintable(run.err));
    QCOMPARE(ctl(dir, words("user remove bo")).exitCode, 0);
    // The same command now succeeds: with bo gone anna is the only user, and removing the last
    // user of all is allowed although she is still the last administrator.
    QCOMPARE(ctl(dir, words("user remove anna")).exitCode, 0);
    QVERIFY(ctl(dir, words("user list")).out.startsWith(QLatin1String("no users")));

    Opened opened(dir);
    const std::vector<users::AuditRow> rows = opened.audit.rows();
    // The rows come oldest first. The request is the command as typed, without the --data-dir that
    // ctl added and without the password. The list commands leave rows too, while the two
    // authenticate calls above left none, or the count of eight would not match.
    const QStringList expected{QStringLiteral("user add anna --role administrator"),
        QStringLiteral("user add bo --role viewer"), QStringLiteral("user list"), QStringLiteral("user passwd bo"),
        QStringLiteral("user remove anna"), QStringLiteral("user remove bo"), QStringLiteral("user remove anna"),
        QStringLiteral("user list")};
    QCOMPARE(rows.size(), std::size_t(expected.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).request, expected.at(static_cast<qsizetype>(i)));
        QCOMPARE(rows.at(i).channel, users::Channel::CommandLine);
        QCOMPARE(rows.at(i).user, users::desktopUser());
        // Index 4 is the first "user remove anna", refused while bo existed; index 6 has the same
        // words and was done.
        QCOMPARE(rows.at(i).result, i == 4 ? users::Result::Refused : users::Result::Done);
    }
}

// The last administrator may not be lowered to another role, but may be once a second
// administrator exists. So the order is: try anna and fail, raise bo, then lower anna.
void TestCtlUsers::aRoleChangeKeepsAnAdministrator()
{
    const test::TempDataDir dir;
    QCOMPARE(ctl(dir, words("user add anna --role administrator"), "first password\n").exitCode, 0);
    QCOMPARE(ctl(dir, words("user add bo --role operator"), "bo's password\n").exitCode, 0);
    Run run = ctl(dir, words("user role anna --role operator"));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(
        run.err.startsWith(QLatin1String("tessara-ctl user: anna is the last administrator")), qPrintable(run.err));
    run = ctl(dir, words("user role bo --role administrator"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("user bo is now administrator\n"));
    QCOMPARE(ctl(dir, words("user role anna --role viewer")).exitCode, 0);
    // An unknown name is refused with exit code 2 and creates no account, as the count of two
    // users below shows.
    QCOMPARE(ctl(dir, words("user role nobody --role viewer")).exitCode, 2);

    Opened opened(dir);
    const std::vector<users::UserInfo> all = opened.accounts.users();
    QCOMPARE(all.size(), std::size_t{2});
    QCOMPARE(all.at(0).role, users::Role::Viewer);
    QCOMPARE(all.at(1).role, users::Role::Administrator);
    const std::vector<users::AuditRow> rows = opened.audit.rows();
    // Two adds and four role changes. The table covers only the changes, so its entry i is row i +
    // 2; for example the refused first change is row 2.
    QCOMPARE(rows.size(), std::size_t{6});
    const std::array<std::pair<const char*, users::Result>, 4> changes{{
        {"user role anna --role operator", users::Result::Refused},
        {"user role bo --role administrator", users::Result::Done},
        {"user role anna --role viewer", users::Result::Done},
        {"user role nobody --role viewer", users::Result::Refused},
    }};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        QCOMPARE(rows.at(i + 2).request, QString::fromLatin1(changes.at(i).first));
        QCOMPARE(rows.at(i + 2).result, changes.at(i).second);
    }
    QVERIFY(rows.at(2).reason.contains(QLatin1String("last administrator")));
}

void TestCtlUsers::aTokenIsPrintedOnceAndListedWithoutIt()
{
    const test::TempDataDir dir;
    Run run = ctl(dir, words("token add scada --role operator"));
    QCOMPARE(run.exitCode, 0);
    const QString token = run.out.trimmed();
    // Standard output holds the token and one line end and nothing else, so a script can capture
    // it directly; the warning that it is shown this one time goes to the error stream.
    QCOMPARE(run.out.count(QLatin1Char('\n')), 1);
    QVERIFY(token.startsWith(QLatin1String("tsr_")));
    QVERIFY2(run.err.contains(QLatin1String("only time")), qPrintable(run.err));
    run = ctl(dir, words("token list"));
    QVERIFY(run.out.startsWith(QLatin1String("scada\toperator\tcreated ")));
    QVERIFY(run.out.contains(QLatin1String("never used")));
    QVERIFY(!run.out.contains(token));
    {
        Opened opened(dir);
        // This check counts as a use of the token: the list said "never used" before it and must
        // say "last used" after it.
        const users::Check check = opened.accounts.checkToken(token, QStringLiteral("test"));
        QVERIFY(check.accepted());
        QCOMPARE(check.identity->role, users::Role::Operator);
        for (const users::AuditRow& row : opened.audit.rows())
            QVERIFY(!row.request.contains(token) && !row.reason.contains(token));
    }
    // Searches the raw bytes of the database. The write-ahead log is read as well, because SQLite
    // may keep recent changes there and not yet in the main file.
    QVERIFY(!(dir.read(QStringLiteral("tessara.db")) + dir.read(QStringLiteral("tessara.db-wal")))
                 .contains(token.toLatin1()));
    QVERIFY(ctl(dir, words("token list")).out.contains(QLatin1String("last used ")));
    QCOMPARE(ctl(dir, words("token revoke scada")).exitCode, 0);
    // The token is gone after the first revoke, so the second finds nothing to revoke and is
    // refused.
    QCOMPARE(ctl(dir, words("token revoke scada")).exitCode, 2);
    QCOMPARE(ctl(dir, words("token list")).out, QStringLiteral("no tokens\n"));
}

void TestCtlUsers::theAuditLogPrintsAsJsonAndCsv()
{
    const test::TempDataDir dir;
    QCOMPARE(ctl(dir, words("user add anna --role administrator"), "first password\n").exitCode, 0);
    // The second add is refused because anna exists, which gives the log a row with a reason to
    // print.
    QCOMPARE(ctl(dir, words("user add anna --role viewer"), "first password\n").exitCode, 2);

    Run run = ctl(dir, words("audit --json"));
    QCOMPARE(run.exitCode, 0);
    const QJsonArray rows = QJsonDocument::fromJson(run.out.toUtf8()).array();
    // An audit run does not show its own row: it prints the two adds, and its row appears only in
    // the next audit.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1)[QLatin1String("request")].toString(), QStringLiteral("user add anna --role viewer"));
    QCOMPARE(rows.at(1)[QLatin1String("result")].toString(), QStringLiteral("refused"));
    QCOMPARE(rows.at(1)[QLatin1String("reason")].toString(), QStringLiteral("the user anna exists already"));
    QCOMPARE(rows.at(1)[QLatin1String("channel")].toString(), QStringLiteral("command line"));
    QCOMPARE(rows.at(1)[QLatin1String("user")].toString(), users::desktopUser());
    QVERIFY(rows.at(1)[QLatin1String("time")].toString().endsWith(QLatin1Char('Z')));

    run = ctl(dir, words("audit --csv"));
    QCOMPARE(run.exitCode, 0);
    // CSV rows end in a carriage return and a line feed, unlike the plain output, so the split
    // uses both.
    const QStringList lines = run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4); // the header, the two adds and the first audit's own row
    QCOMPARE(lines.at(0), QStringLiteral("id,time,user,channel,request,result,reason,sent,not_sent,ticket"));
    QVERIFY2(
        lines.at(3).contains(QLatin1String(",command line,audit,done,2 rows shown,0,0,0")), qPrintable(lines.at(3)));

    // No row is newer than the year 2999, and the result is still a valid, empty JSON array.
    QCOMPARE(ctl(dir, words("audit --json --since 2999-01-01")).out.trimmed(), QStringLiteral("[\n]"));
    // Five lines without a header: the two adds and the three audit runs before this one.
    QCOMPARE(ctl(dir, {QStringLiteral("audit"), QStringLiteral("--user"), users::desktopUser()})
                 .out.count(QLatin1Char('\n')),
        5);
    // A filter that matches nothing prints nothing at all, not even a message.
    QCOMPARE(ctl(dir, words("audit --user nobody-here")).out, QString());
}

// Each row is a command line, the piped input and a piece of the expected error. Rows about the
// role carry a password long enough to pass, so that the role is what gets refused; "short" has 5
// characters and falls below the lower limit of 8.
void TestCtlUsers::badUsageChangesNothing_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("error");
    QTest::newRow("no role") << "user add anna" << QByteArray("long password\n") << "--role";
    QTest::newRow("no such role") << "user add anna --role boss" << QByteArray("long password\n") << "none of";
    QTest::newRow("a short password") << "user add anna --role administrator" << QByteArray("short\n") << "8 to 128";
    QTest::newRow("no password") << "user add anna --role administrator" << QByteArray() << "no password";
    QTest::newRow("an unknown action") << "user rename anna" << QByteArray()
                                       << "expected add, remove, list, passwd or role";
    QTest::newRow("a role change without a role") << "user role anna" << QByteArray() << "--role";
    QTest::newRow("a role with remove") << "user remove anna --role viewer" << QByteArray() << "--role goes with";
    QTest::newRow("the settings token's name") << "token add control --role viewer" << QByteArray() << "set-token";
    QTest::newRow("json and csv") << "audit --json --csv" << QByteArray() << "not both";
    QTest::newRow("a date that is none") << "audit --since yesterday" << QByteArray() << "is no date";
}

// Besides exit code 2 and the message, standard output must stay empty and the directory must hold
// no users and no tokens, so a refusal comes before anything is stored.
void TestCtlUsers::badUsageChangesNothing()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, error);
    const test::TempDataDir dir;
    const Run run = ctl(dir, arguments.split(QLatin1Char(' ')), input);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(QLatin1String("tessara-ctl ")) && run.err.contains(error), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    Opened opened(dir);
    QVERIFY(!opened.accounts.hasUsers());
    QCOMPARE(opened.accounts.tokens().size(), std::size_t{0});
}

QTEST_GUILESS_MAIN(TestCtlUsers)
#include "test_ctl_users.moc"
