// Users, roles and program tokens: what each role may do, the settings file's password and
// token still accepted, tokens kept as hashes only, and wrong tries slowed per source.

#include "support/tempdatadir.h"

#include "core/files/settings.h"
#include "core/system/adminpassword.h"
#include "core/users/accounts.h"

#include <QFile>
#include <QTest>

#include <chrono>

using namespace tessara;
using namespace std::chrono_literals;
using users::RequestKind;
using users::Role;

// Qt Test keeps table columns as QVariant, so both enums must be known to the meta-type system
// before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(users::Role)
Q_DECLARE_METATYPE(users::RequestKind)

namespace {

// A data directory with a settings file, its database and the accounts, on a clock the test moves.
struct Fixture {
    // The lambda holds this, and the accounts are given the fixture's own database and settings,
    // so a fixture must stay where it was built and not be copied or moved.
    explicit Fixture(const QByteArray& settingsText = {})
        : dir(settingsText)
        , settings(dir.file(QStringLiteral("MWS_Cfg.ini")))
        , database(dir.file(QStringLiteral("tessara.db")))
        , accounts(database, settings, [this] { return now; })
    {
        settings.load();
    }
    // The order of these members matters. They are built from top to bottom, so the folder exists
    // before the files in it are named, and destroyed from bottom to top, so the accounts go
    // before the database and the database before its folder.
    test::TempDataDir dir;
    files::Settings settings;
    users::Database database;
    // Time stands still unless a test adds to it, so waits can be compared exactly. It is declared
    // before the accounts so that it has its value whenever their clock lambda is called.
    std::chrono::steady_clock::time_point now{1h};
    users::Accounts accounts;
};

// Builds the text of a settings file holding hashes, not the secrets themselves. Password and
// control token go through the same hash function; with an empty control token the whole [Control]
// section is left out.
QByteArray settingsWith(const QString& password, const QString& controlToken = {})
{
    QByteArray text = "[Normal]\r\nPassword=" + system::hashPassword(password).toLatin1() + "\r\n";
    if (!controlToken.isEmpty())
        text += "[Control]\r\nToken=" + system::hashPassword(controlToken).toLatin1() + "\r\n";
    return text;
}

QByteArray filesOf(const test::TempDataDir& dir)
{
    // In WAL mode a committed row may still be in the -wal file alone, so a search for a secret in
    // the main file only could miss it.
    return dir.read(QStringLiteral("tessara.db")) + dir.read(QStringLiteral("tessara.db-wal"));
}

// A Qt message handler is a plain function pointer and cannot capture, so the lines are kept in a
// static list shared by the tests. Each test that uses it clears the list first and puts the
// previous handler back afterwards.
struct Captured {
    static inline QStringList lines;
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // The category goes in front, giving lines such as "tessara.users: refused ...", so a test
        // can also check which category a message was logged under.
        lines << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
    }
};

} // namespace

// Nearly every test here builds its own Fixture, with a new folder, database and failure counts,
// so wrong tries in one test never slow another. The checks go through Accounts as a caller would
// use it; the last test drives FailureThrottle by itself.
class TestAccounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachRoleMayDoItsKindsOfRequest_data();
    void eachRoleMayDoItsKindsOfRequest();
    void theSettingsPasswordIsTheAdministratorsUntilUsersExist();
    void usersKeepAnAdministrator_data();
    void usersKeepAnAdministrator();
    void roleChangesKeepAnAdministrator_data();
    void roleChangesKeepAnAdministrator();
    void theControlTokenIsAnOperatorToken();
    void aTokenIsShownOnceAndStoredAsAHashOnly();
    void wrongTriesAreSlowedPerSource_data();
    void wrongTriesAreSlowedPerSource();
    void aQuietSourceStartsAfresh();
};

void TestAccounts::eachRoleMayDoItsKindsOfRequest_data()
{
    QTest::addColumn<Role>("role");
    QTest::addColumn<RequestKind>("kind");
    QTest::addColumn<bool>("allowed");
    // The order here fixes the meaning of the four columns in the table below; the two must be
    // changed together.
    const std::array kinds{std::pair{RequestKind::Read, "read"}, std::pair{RequestKind::Send, "send"},
        std::pair{RequestKind::AdministratorSetting, "administrator setting"},
        std::pair{RequestKind::UsersAndTokens, "users and tokens"}};
    // One row per role, one flag per kind in the order above. The operator's {true, true, false,
    // false} means read and send are allowed, while administrator settings and users and tokens
    // are not.
    const std::array<std::pair<Role, std::array<bool, 4>>, 3> expected{{
        {Role::Viewer, {true, false, false, false}},
        {Role::Operator, {true, true, false, false}},
        {Role::Administrator, {true, true, true, true}},
    }};
    // Three roles times four kinds give twelve rows, each tagged with its role and kind so that a
    // failure names the pair.
    for (const auto& [role, allowed] : expected) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            QTest::addRow("%s, %s", qPrintable(users::roleName(role)), kinds.at(k).second)
                << role << kinds.at(k).first << allowed.at(k);
        }
    }
}

void TestAccounts::eachRoleMayDoItsKindsOfRequest()
{
    QFETCH(Role, role);
    QFETCH(RequestKind, kind);
    QFETCH(bool, allowed);
    QCOMPARE(users::allows(role, kind), allowed);
    // The name is put in upper case first, so this checks both that names and roles convert back
    // and forth and that case is ignored on the way back.
    QCOMPARE(users::roleFromName(users::roleName(role).toUpper()), std::optional(role));
}

void TestAccounts::theSettingsPasswordIsTheAdministratorsUntilUsersExist()
{
    Fixture f(settingsWith(QStringLiteral("123abc")));
    QVERIFY2(f.database.isOpen(), qPrintable(f.database.error()));
    // An empty name stands for the password in the settings file, which gives the administrator's
    // role while the database holds no users.
    users::Check check = f.accounts.authenticate({}, QStringLiteral("123abc"), QStringLiteral("window"));
    QVERIFY(check.accepted());
    QCOMPARE(check.identity->role, Role::Administrator);
    QVERIFY(!f.accounts.authenticate({}, QStringLiteral("123abd"), QStringLiteral("window")).accepted());

    QString problem;
    QVERIFY2(f.accounts.addUser(QStringLiteral("Anna"), Role::Administrator, QStringLiteral("night shift 7"), &problem),
        qPrintable(problem));
    QVERIFY2(f.accounts.addUser(QStringLiteral("bo"), Role::Viewer, QStringLiteral("only looking"), &problem),
        qPrintable(problem));
    // With users in the database the settings password is no longer accepted. This is the second
    // wrong try in a row from "window", still one short of a wait, and the right login that
    // follows sets the count back.
    QVERIFY(!f.accounts.authenticate({}, QStringLiteral("123abc"), QStringLiteral("window")).accepted());
    // The name is matched without regard to case, but the identity carries it as it was stored,
    // "Anna".
    check = f.accounts.authenticate(QStringLiteral("anna"), QStringLiteral("night shift 7"), QStringLiteral("window"));
    QVERIFY(check.accepted());
    QCOMPARE(check.identity->name, QStringLiteral("Anna"));
    QCOMPARE(check.identity->role, Role::Administrator);
    check = f.accounts.authenticate(QStringLiteral("bo"), QStringLiteral("only looking"), QStringLiteral("window"));
    QCOMPARE(check.identity->role, Role::Viewer);
    // This is Anna's password, so a password must belong to the name given and not merely to some
    // user. The different source names here and below keep the wrong tries from adding up to a
    // wait, which would refuse for another reason.
    QVERIFY(!f.accounts.authenticate(QStringLiteral("bo"), QStringLiteral("night shift 7"), QStringLiteral("w"))
                 .accepted());

    QVERIFY2(
        f.accounts.setPassword(QStringLiteral("bo"), QStringLiteral("new password"), &problem), qPrintable(problem));
    QVERIFY(
        !f.accounts.authenticate(QStringLiteral("bo"), QStringLiteral("only looking"), QStringLiteral("a")).accepted());
    QVERIFY(
        f.accounts.authenticate(QStringLiteral("bo"), QStringLiteral("new password"), QStringLiteral("b")).accepted());
    // The search covers the -wal file as well, where the changed password's row may still be.
    QVERIFY(!filesOf(f.dir).contains("new password"));

    // A password typed in the name's place is not logged.
    Captured::lines.clear();
    const QtMessageHandler before = qInstallMessageHandler(&Captured::handler);
    QVERIFY(!f.accounts.authenticate(QStringLiteral("night shift 7"), {}, QStringLiteral("window")).accepted());
    // A failing check leaves the function at once, so the previous handler is put back before the
    // captured lines are looked at.
    qInstallMessageHandler(before);
    QCOMPARE(Captured::lines.size(), 1);
    // The message gives the source but says only "an unknown name", because people do type a
    // password into the name field.
    QVERIFY2(Captured::lines.front().contains(QLatin1String("the login of an unknown name from window")),
        qPrintable(Captured::lines.front()));
}

// The test picks its steps by the beginning of the row's tag, so a tag and its branch must be
// changed together. A tag that matches no branch runs the last one, which removes the only user.
void TestAccounts::usersKeepAnAdministrator_data()
{
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("problem");
    QTest::newRow("the first user is an operator") << false << "the first user must be an administrator";
    QTest::newRow("the last administrator leaves before the others") << false << "is the last administrator";
    QTest::newRow("a name taken in other case") << false << "exists already";
    QTest::newRow("a short password") << false << "8 to 128 characters";
    QTest::newRow("a name with a space") << false << "letters, digits";
    QTest::newRow("the last user goes") << true << "";
}

void TestAccounts::usersKeepAnAdministrator()
{
    QFETCH(bool, done);
    QFETCH(QString, problem);
    Fixture f;
    QString said;
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString password = QStringLiteral("long enough");
    if (tag.startsWith(QLatin1String("the first"))) {
        QCOMPARE(f.accounts.addUser(QStringLiteral("op"), Role::Operator, password, &said), done);
    } else {
        // The remaining cases need a first user, and that one has to be an administrator.
        QVERIFY(f.accounts.addUser(QStringLiteral("chief"), Role::Administrator, password, &said));
        if (tag.startsWith(QLatin1String("the last administrator"))) {
            QVERIFY(f.accounts.addUser(QStringLiteral("op"), Role::Operator, password, &said));
            // An operator would remain with nobody to administer the users, so the removal is
            // refused.
            QCOMPARE(f.accounts.removeUser(QStringLiteral("chief"), &said), done);
        } else if (tag.startsWith(QLatin1String("a name taken"))) {
            // "CHIEF" and "chief" count as the same name.
            QCOMPARE(f.accounts.addUser(QStringLiteral("CHIEF"), Role::Viewer, password, &said), done);
        } else if (tag.startsWith(QLatin1String("a short"))) {
            // Seven characters, one below the shortest password allowed.
            QCOMPARE(f.accounts.addUser(QStringLiteral("op"), Role::Operator, QStringLiteral("1234567"), &said), done);
        } else if (tag.startsWith(QLatin1String("a name with"))) {
            QCOMPARE(f.accounts.addUser(QStringLiteral("o p"), Role::Operator, password, &said), done);
        } else {
            // The last administrator may go when no other user is left, since that returns to the
            // state without users.
            QCOMPARE(f.accounts.removeUser(QStringLiteral("chief"), &said), done);
            QVERIFY(!f.accounts.hasUsers());
        }
    }
    QVERIFY2(said.contains(problem), qPrintable(said));
    // An empty text is contained in every string, so for the row that succeeds the check above
    // proves nothing. This one does: there must be a message exactly when the change was refused.
    QCOMPARE(said.isEmpty(), done);
}

void TestAccounts::roleChangesKeepAnAdministrator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Role>("role");
    QTest::addColumn<QString>("problem"); // empty: done
    QTest::addColumn<Role>("chiefAfter");
    QTest::newRow("the last administrator becomes an operator")
        << "chief" << Role::Operator << "is the last administrator" << Role::Administrator;
    // "Chief" here and "OP" below are written in another case than the stored names, so the rows
    // also show that setRole finds users regardless of case.
    QTest::newRow("the last administrator becomes a viewer")
        << "Chief" << Role::Viewer << "is the last administrator" << Role::Administrator;
    QTest::newRow("an operator becomes an administrator") << "op" << Role::Administrator << "" << Role::Administrator;
    QTest::newRow("an operator becomes a viewer") << "OP" << Role::Viewer << "" << Role::Administrator;
    QTest::newRow("no such user") << "nobody" << Role::Operator << "there is no user nobody" << Role::Administrator;
}

void TestAccounts::roleChangesKeepAnAdministrator()
{
    QFETCH(QString, name);
    QFETCH(Role, role);
    QFETCH(QString, problem);
    QFETCH(Role, chiefAfter);
    Fixture f;
    QString said;
    const QString password = QStringLiteral("long enough");
    QVERIFY(f.accounts.addUser(QStringLiteral("chief"), Role::Administrator, password, &said));
    QVERIFY(f.accounts.addUser(QStringLiteral("op"), Role::Operator, password, &said));
    // A row without a problem text is one that must succeed.
    QCOMPARE(f.accounts.setRole(name, role, &said), problem.isEmpty());
    QVERIFY2(problem.isEmpty() ? said.isEmpty() : said.contains(problem), qPrintable(said));
    const std::vector<users::UserInfo> all = f.accounts.users();
    // A refused change, or one for an unknown name, must neither add nor remove a user.
    QCOMPARE(all.size(), std::size_t{2});
    // The chief is still an administrator in each row: either the change was refused or it
    // concerned someone else.
    QCOMPARE(all.at(0).role, chiefAfter);
    if (problem.isEmpty())
        QCOMPARE(all.at(1).role, role);
    // Once another administrator exists, the first may step down.
    if (role == Role::Administrator && problem.isEmpty())
        QVERIFY2(f.accounts.setRole(QStringLiteral("chief"), Role::Viewer, &said), qPrintable(said));
}

void TestAccounts::theControlTokenIsAnOperatorToken()
{
    // The token is written to the settings file as a hash under [Control]; nothing is added to the
    // database.
    Fixture f(settingsWith(QStringLiteral("123abc"), QStringLiteral("0123456789abcdef")));
    const users::Check check = f.accounts.checkToken(QStringLiteral("0123456789abcdef"), QStringLiteral("10.0.0.5"));
    QVERIFY(check.accepted());
    QCOMPARE(check.identity->name, QStringLiteral("control"));
    QCOMPARE(check.identity->role, Role::Operator);
    // Only the last letter differs, and only in case: tokens are compared exactly, unlike names.
    QVERIFY(!f.accounts.checkToken(QStringLiteral("0123456789abcdeF"), QStringLiteral("10.0.0.5")).accepted());
    // The list includes the token from the settings file although the database holds none, and
    // marks where it comes from.
    QCOMPARE(f.accounts.tokens().size(), std::size_t{1});
    QVERIFY(f.accounts.tokens().front().inSettingsFile);
    QString problem;
    // This token lives in the settings file, so revoking it through the accounts is refused. Its
    // name is reserved as well, in whatever case, or two tokens could answer to "control".
    QVERIFY(!f.accounts.revokeToken(QStringLiteral("control"), &problem));
    QVERIFY(!f.accounts.addToken(QStringLiteral("Control"), Role::Viewer, &problem));
}

void TestAccounts::aTokenIsShownOnceAndStoredAsAHashOnly()
{
    Fixture f;
    QString problem;
    // The plain token is handed out by this call; afterwards it can be checked, but the stored
    // data no longer contains it.
    const std::optional<QString> token = f.accounts.addToken(QStringLiteral("scada"), Role::Viewer, &problem);
    QVERIFY2(token, qPrintable(problem));
    const std::optional<QString> other = f.accounts.addToken(QStringLiteral("panel"), Role::Administrator, &problem);
    QVERIFY(other && *other != *token);
    // 24 random bytes: 32 printable characters after the prefix.
    QCOMPARE(token->size(), 36);
    for (const QChar c : *token)
        QVERIFY(c.isPrint() && !c.isSpace());
    // Token names, like user names, are unique without regard to case.
    QVERIFY(!f.accounts.addToken(QStringLiteral("SCADA"), Role::Viewer, &problem));
    QVERIFY2(problem.contains(QLatin1String("exists already")), qPrintable(problem));

    users::Check check = f.accounts.checkToken(*token, QStringLiteral("local"));
    QVERIFY(check.accepted());
    QCOMPARE(check.identity->name, QStringLiteral("scada"));
    QCOMPARE(check.identity->role, Role::Viewer);
    QCOMPARE(f.accounts.checkToken(*other, QStringLiteral("local")).identity->role, Role::Administrator);
    // The same prefix, another secret.
    QString forged = *token;
    // Index 35 is the last of the 36 characters. Swapping between A and B makes sure it really
    // changes, even when it was an A already.
    forged[35] = forged[35] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QVERIFY(!f.accounts.checkToken(forged, QStringLiteral("local")).accepted());

    const QByteArray stored = filesOf(f.dir);
    // Finding the name shows that the row is in the bytes read; without that, the two checks below
    // could pass on empty files.
    QVERIFY(stored.contains("scada"));
    QVERIFY(!stored.contains(token->toLatin1()));
    // The tail is searched for by itself, since a secret stored without its prefix would escape
    // the check above.
    QVERIFY(!stored.contains(token->toLatin1().right(24)));
    const auto listed = f.accounts.tokens();
    QCOMPARE(listed.size(), std::size_t{2});
    // Tokens are listed by name: "panel" comes before "scada" although it was added later.
    QCOMPARE(listed.at(1).name, QStringLiteral("scada"));
    // The accepted check above has left its time on the token.
    QVERIFY(listed.at(1).lastUsedMs.has_value());

    QVERIFY(f.accounts.revokeToken(QStringLiteral("scada"), &problem));
    // A source with no wrong tries so far, so the refusal comes from the revoked token and not
    // from a wait.
    QVERIFY(!f.accounts.checkToken(*token, QStringLiteral("other")).accepted());
    QVERIFY(!f.accounts.revokeToken(QStringLiteral("scada"), &problem));
}

void TestAccounts::wrongTriesAreSlowedPerSource_data()
{
    QTest::addColumn<bool>("token");
    QTest::newRow("passwords") << false;
    QTest::newRow("tokens") << true;
}

void TestAccounts::wrongTriesAreSlowedPerSource()
{
    QFETCH(bool, token);
    const QString secret = QStringLiteral("0123456789abcdef");
    Fixture f(settingsWith(QStringLiteral("123abc"), secret));
    const QString right = token ? secret : QStringLiteral("123abc");
    const QString wrong = token ? QStringLiteral("wrong token 4321") : QStringLiteral("654321");
    // Runs the same steps for both rows: a token check, or a login without a name, which tests the
    // settings password. Both return a Check, so waits and acceptance are read alike.
    const auto attempt = [&](const QString& text, const QString& source) {
        return token ? f.accounts.checkToken(text, source) : f.accounts.authenticate({}, text, source);
    };
    Captured::lines.clear();
    const QtMessageHandler before = qInstallMessageHandler(&Captured::handler);
    // The first two wrong tries in a row cost nothing; the third starts a wait of five seconds.
    QCOMPARE(attempt(wrong, QStringLiteral("10.0.0.9")).wait, 0ms);
    QCOMPARE(attempt(wrong, QStringLiteral("10.0.0.9")).wait, 0ms);
    QCOMPARE(attempt(wrong, QStringLiteral("10.0.0.9")).wait, 5000ms);
    qInstallMessageHandler(before);
    QCOMPARE(Captured::lines.size(), 3);
    QVERIFY2(Captured::lines.last().startsWith(QLatin1String("tessara.users: refused"))
            && Captured::lines.last().contains(QLatin1String("from 10.0.0.9 (3 in a row")),
        qPrintable(Captured::lines.last()));
    // Neither what was typed nor the real secret may reach the log, since a wrong try is often a
    // near miss of the right one.
    QVERIFY(!Captured::lines.join(QLatin1Char('\n')).contains(wrong));
    QVERIFY(!Captured::lines.join(QLatin1Char('\n')).contains(right));

    // While it waits, even the right secret is not looked at; other sources go on.
    f.now += 4s;
    // Four of the five seconds are over, so one is left. A try during the wait is turned away
    // without being counted, as the count of four further down shows.
    users::Check check = attempt(right, QStringLiteral("10.0.0.9"));
    QVERIFY(!check.accepted());
    QCOMPARE(check.wait, 1000ms);
    // Waits belong to one source, so a program with a wrong token cannot lock out the person at
    // the window.
    QVERIFY(attempt(right, QStringLiteral("window")).accepted());
    f.now += 1s;
    // The full five seconds have now passed, so this try is looked at again and counted as the
    // fourth in a row.
    QVERIFY(!attempt(wrong, QStringLiteral("10.0.0.9")).accepted());
    QCOMPARE(f.accounts.throttle().failuresInRow(QStringLiteral("10.0.0.9")), 4);
    f.now += 5s;
    QVERIFY(attempt(right, QStringLiteral("10.0.0.9")).accepted());
    // An accepted try sets the source's count back to zero.
    QCOMPARE(f.accounts.throttle().failuresInRow(QStringLiteral("10.0.0.9")), 0);
    // The total keeps the four wrong tries, three before the wait and one after it; a success does
    // not lower it.
    QCOMPARE(f.accounts.throttle().totalFailures(), quint64{4});
}

void TestAccounts::aQuietSourceStartsAfresh()
{
    // The throttle is tested here without accounts or a database; it needs only a clock.
    std::chrono::steady_clock::time_point now{1h};
    users::FailureThrottle throttle([&] { return now; });
    for (int i = 0; i < 3; ++i)
        throttle.failed(QStringLiteral("a"));
    QCOMPARE(throttle.waitFor(QStringLiteral("a")), 5000ms);
    // Exactly the forgetting time, with nothing added, so the limit itself must already count as
    // forgotten.
    now += users::FailureThrottle::kForgetAfter;
    QCOMPARE(throttle.waitFor(QStringLiteral("a")), 0ms);
    // If the old failures still counted, this would be the fourth and would bring a wait. No wait
    // and a count of one show that counting has started again.
    QCOMPARE(throttle.failed(QStringLiteral("a")), 0ms);
    QCOMPARE(throttle.failuresInRow(QStringLiteral("a")), 1);
}

QTEST_GUILESS_MAIN(TestAccounts)
#include "test_accounts.moc"
