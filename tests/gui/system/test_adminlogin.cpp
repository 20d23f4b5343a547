// The administrator window as the operator meets it: logging in with a plain or a hashed
// stored password, logging out, the role in the status bar after every close, the password
// change and its messages, and the wait after three wrong passwords.

#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/tempdatadir.h"

#include "core/files/datadir.h"
#include "core/files/settings.h"
#include "core/system/adminpassword.h"
#include "core/users/accounts.h"
#include "core/users/auditlog.h"
#include "core/users/database.h"

#include <QDir>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

using namespace tessara;
using namespace tessara::test;
using gui::MessageBox;

namespace {

// Opened by its button the first time it is asked for: it is built then.
QDialog& adminWindow(QWidget& main)
{
    // A closed dialog is kept and still found by name, so the window returned may be hidden.
    // Callers that need it open use openAdmin or check isVisible themselves.
    if (auto* built = control<QDialog>(main, "FormAdmin"))
        return *built;
    return *test::openWindow(main, "ToolButton6", "FormAdmin");
}

// The first use in a test also opens the window, because adminWindow has to build it before
// anything in it can be found.
template <typename T> T* inAdmin(QWidget& main, const char* name)
{
    return control<T>(adminWindow(main), name);
}

// Typed as a paste would: key clicks take Latin-1 only.
void typeInto(QLineEdit* edit, const QString& text)
{
    // insert adds at the cursor and keeps what is there, so the field must be empty if the text is
    // to be its whole content.
    edit->insert(text);
}

// Drops what start-up said (the missing logo of an empty data directory).
void openAdmin(QWidget& main)
{
    MessageBox::takeShown();
    control<QToolButton>(main, "ToolButton6")->click();
    QVERIFY(adminWindow(main).isVisible());
}

// Logs in with Return in the password field instead of the button. The tests call it as ::login,
// because inside the class the plain name means the test slot.
void login(QWidget& main, const QString& password)
{
    // Opening also takes the earlier messages, so a takeShown after this function returns only
    // what the login itself said.
    openAdmin(main);
    typeInto(inAdmin<QLineEdit>(main, "EditPwdLogin"), password);
    QTest::keyClick(inAdmin<QLineEdit>(main, "EditPwdLogin"), Qt::Key_Return);
}

QString rolePanel(const QWidget& main)
{
    return control<QLabel>(main, "StatusPanel5")->text();
}

// The administrator controls of the main window that need no open port.
bool adminControlsEnabled(const QWidget& main)
{
    // False means that at least one of the three is off, not that all of them are.
    return control<QWidget>(main, "btnVGAAjust")->isEnabled()
        && control<QWidget>(main, "Button_Matrix_Out")->isEnabled()
        && control<QWidget>(main, "comb_matrix_daly")->isEnabled();
}

// The text must fit Latin-1, as the plain test password and a hash do; anything else would be
// replaced in the conversion. An empty text gives a Password key without a value.
QByteArray settingsWithPassword(const QString& stored)
{
    return "[Normal]\r\nPassword=" + stored.toLatin1() + "\r\n";
}

} // namespace

// Each test has a data directory and a main window of its own, so a password changed or a user
// added in one does not reach the next. The automatic message answers are shared by the whole
// process, and init and cleanup switch them for every data row.
class TestAdminLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { MessageBox::setAutoAnswer(true); }
    // Leftover texts need no taking here, because openAdmin drops them before a test looks at its
    // own.
    void cleanup() { MessageBox::setAutoAnswer(false); }

    void login_data();
    void login();
    void logoutAndPlainCloseShowTheRole();
    void changePassword_data();
    void changePassword();
    void changedPasswordMakesTheFileTheOwnersOnly();
    void waitsAfterThreeWrongPasswords();
    void passwordSetFromOutsideCountsAtOnce();
    void noPasswordHintInBothLanguages_data();
    void noPasswordHintInBothLanguages();
    void loginByName_data();
    void loginByName();
    void withoutTheDatabaseTheOldPasswordStillLogsIn();
    void aUserChangesTheirOwnPassword_data();
    void aUserChangesTheirOwnPassword();
};

void TestAdminLogin::login_data()
{
    QTest::addColumn<QString>("stored");
    // The role before the attempt. The administrator column is the role expected afterwards,
    // whether or not the attempt changed anything.
    QTest::addColumn<bool>("wasAdministrator");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("administrator");
    QTest::newRow("plain password") << "123abc" << false << "123abc" << true;
    // The stored text is a hash while the typed one is plain, so a comparison of the two strings
    // would fail this row.
    QTest::newRow("hashed password") << system::hashPassword(u"123abc") << false << "123abc" << true;
    QTest::newRow("wrong password") << "123abc" << false << "123abd" << false;
    // The right password is the beginning of this text; a comparison over the stored length only
    // would accept it.
    QTest::newRow("longer text") << "123abc" << false << "123abc1" << false;
    // The login button is off while administrator: typing and Return change nothing.
    QTest::newRow("typed while administrator") << "123abc" << true << "654321" << true;
    // Stored and typed text are both empty and therefore equal, yet this must not count as a
    // login.
    QTest::newRow("no password stored") << "" << false << "" << false;
    QTest::newRow("no password stored, one typed") << "" << false << "123abc" << false;
}

void TestAdminLogin::login()
{
    QFETCH(QString, stored);
    QFETCH(bool, wasAdministrator);
    QFETCH(QString, typed);
    QFETCH(bool, administrator);
    TempDataDir dir(settingsWithPassword(stored));
    MainWindow main(dir.path());
    // Sets the role straight on the session, without the window. The administrator controls have
    // to follow that as well.
    main.session.setAdministrator(wasAdministrator);
    QCOMPARE(adminControlsEnabled(main.window), wasAdministrator);

    ::login(main.window, typed);
    QCOMPARE(main.session.isAdministrator(), administrator);
    QCOMPARE(adminControlsEnabled(main.window), administrator);
    const bool refused = !administrator;
    // With nothing stored, no password could be right: the message says how to set one.
    const QString refusal = stored.isEmpty()
        ? QStringLiteral("No administrator password is set. Set one in a terminal with: tessara-ctl set-password")
        : QStringLiteral("Invalid password！");
    // When administrator already, the attempt is neither accepted nor refused, so no message is
    // expected there either.
    QCOMPARE(MessageBox::takeShown(), refused ? QStringList{refusal} : QStringList());
    // An accepted login closes the window and shows the role; a refused one keeps it open.
    QCOMPARE(adminWindow(main.window).isVisible(), refused || wasAdministrator);
    // The panel is checked only where the login closed the window, since closing is what writes
    // it.
    if (administrator && !wasAdministrator)
        QCOMPARE(rolePanel(main.window), QStringLiteral("Administrator"));
}

void TestAdminLogin::logoutAndPlainCloseShowTheRole()
{
    TempDataDir dir(settingsWithPassword(QStringLiteral("123abc")));
    MainWindow main(dir.path());
    ::login(main.window, QStringLiteral("123abc"));
    QVERIFY(main.session.isAdministrator());

    openAdmin(main.window);
    // Exactly one of the two buttons is on, depending on the role: logging out is offered to an
    // administrator, logging in to an operator.
    QVERIFY(!inAdmin<QPushButton>(main.window, "ButtonLogin")->isEnabled());
    QVERIFY(inAdmin<QPushButton>(main.window, "ButtonUnlogin")->isEnabled());
    // The password typed before is not kept.
    QVERIFY(inAdmin<QLineEdit>(main.window, "EditPwdLogin")->text().isEmpty());
    inAdmin<QPushButton>(main.window, "ButtonUnlogin")->click();
    QVERIFY(!main.session.isAdministrator());
    QVERIFY(!adminControlsEnabled(main.window));
    QCOMPARE(rolePanel(main.window), QStringLiteral("Operator"));

    // A plain close changes no role and still writes the panel.
    control<QLabel>(main.window, "StatusPanel5")->setText(QStringLiteral("stale"));
    openAdmin(main.window);
    QVERIFY(inAdmin<QPushButton>(main.window, "ButtonLogin")->isEnabled());
    inAdmin<QPushButton>(main.window, "ButtonClose")->click();
    QVERIFY(!adminWindow(main.window).isVisible());
    QVERIFY(!main.session.isAdministrator());
    // The label was overwritten with "stale" before the window opened, so "Operator" can only have
    // been written since. Without that marker the text left by the logout would satisfy this
    // check.
    QCOMPARE(rolePanel(main.window), QStringLiteral("Operator"));
}

void TestAdminLogin::changePassword_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    QTest::newRow("changed") << "123abc"
                             << "654321"
                             << "654321"
                             << "Change Password OK!.";
    // Three characters are accepted here while five digits are refused below, so the lower limit
    // does not count characters. In UTF-8 these three take nine bytes.
    QTest::newRow("Chinese") << "123abc"
                             << "管理员"
                             << "管理员"
                             << "Change Password OK!.";
    QTest::newRow("old wrong") << "123abd"
                               << "654321"
                               << "654321"
                               << "Invalid old password.";
    // The old password is right and only the last digit differs, so neither a comparison of
    // lengths nor one of beginnings would notice it.
    QTest::newRow("confirmation differs in its last character") << "123abc"
                                                                << "654321"
                                                                << "654322"
                                                                << "Confirm password be differ from New password.";
    // One short of the six characters in "654321", which is accepted above. Old password and
    // confirmation are right, so the length alone causes the refusal.
    QTest::newRow("new of five") << "123abc"
                                 << "65432"
                                 << "65432"
                                 << "Change password failed.";
}

void TestAdminLogin::changePassword()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    // The expected message also decides which outcome the rest of the test checks, so the rows
    // need no separate column for it.
    const bool changed = message == QLatin1String("Change Password OK!.");
    TempDataDir dir(settingsWithPassword(QStringLiteral("123abc")));
    MainWindow main(dir.path());
    openAdmin(main.window);
    auto* panel = inAdmin<QWidget>(main.window, "PanelPwd");
    QVERIFY(!panel->isVisible());
    inAdmin<QPushButton>(main.window, "ButtonPwd")->click();
    QVERIFY(panel->isVisible());
    typeInto(inAdmin<QLineEdit>(main.window, "EditPwdOld"), oldPassword);
    typeInto(inAdmin<QLineEdit>(main.window, "EditPwdNew"), newPassword);
    typeInto(inAdmin<QLineEdit>(main.window, "EditPwdNew2"), confirmation);
    inAdmin<QPushButton>(main.window, "ButtonChangePwd")->click();

    QCOMPARE(MessageBox::takeShown(), QStringList{message});
    QCOMPARE(adminWindow(main.window).isVisible(), !changed);
    // Knowing the old password changes it but does not log anyone in.
    QVERIFY(!main.session.isAdministrator());
    const QByteArray file = dir.settingsText();
    if (!changed) {
        // A refused change leaves the settings file the same byte for byte.
        QCOMPARE(file, settingsWithPassword(QStringLiteral("123abc")));
        return;
    }
    // "$y$" begins a yescrypt hash in the crypt(3) format. The plain password the file started
    // with must be gone too, not merely joined by the hash.
    QVERIFY(file.contains("Password=$y$"));
    QVERIFY(!file.contains("123abc"));
    // The new password logs in from now on, the old one no more.
    ::login(main.window, QStringLiteral("123abc"));
    QVERIFY(!main.session.isAdministrator());
    // The refused login left the window open with its field in use. Closing it lets the next
    // ::login start from a newly opened window with an empty field, which matters because typeInto
    // adds to existing text.
    inAdmin<QPushButton>(main.window, "ButtonClose")->click();
    ::login(main.window, newPassword);
    QVERIFY(main.session.isAdministrator());
}

void TestAdminLogin::changedPasswordMakesTheFileTheOwnersOnly()
{
    TempDataDir dir(settingsWithPassword(QStringLiteral("123abc")));
    const QByteArray path = dir.file(QStringLiteral("MWS_Cfg.ini")).toLocal8Bit();
    // Starts from a mode the group can read, so that a change which merely kept the file's mode
    // would show up below as 0640.
    QVERIFY(::chmod(path.constData(), 0640) == 0);
    MainWindow main(dir.path());
    openAdmin(main.window);
    inAdmin<QPushButton>(main.window, "ButtonPwd")->click();
    QTest::keyClicks(inAdmin<QLineEdit>(main.window, "EditPwdOld"), QStringLiteral("123abc"));
    QTest::keyClicks(inAdmin<QLineEdit>(main.window, "EditPwdNew"), QStringLiteral("abcdef"));
    QTest::keyClicks(inAdmin<QLineEdit>(main.window, "EditPwdNew2"), QStringLiteral("abcdef"));
    inAdmin<QPushButton>(main.window, "ButtonChangePwd")->click();
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("Change Password OK!.")});
    // The word struct is needed here, because stat is also the name of the function called next.
    struct stat info { };
    QVERIFY(::stat(path.constData(), &info) == 0);
    // The mask removes the file type bits from st_mode and leaves the permission bits, with
    // set-user-ID, set-group-ID and sticky among them. The result must be 0600 exactly.
    QCOMPARE(info.st_mode & 07777, 0600U); // the group no longer reads the hash
}

void TestAdminLogin::waitsAfterThreeWrongPasswords()
{
    TempDataDir dir(settingsWithPassword(QStringLiteral("123abc")));
    MainWindow main(dir.path());
    // Fetching the button already builds the window. The pointer holds for the whole test, since
    // the dialog is kept when it closes.
    auto* button = inAdmin<QPushButton>(main.window, "ButtonLogin");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QVERIFY2(adminWindow(main.window).isVisible() || attempt == 1, "a refused login keeps the window open");
        // Opened once only: a refused login keeps the window open, and a further openAdmin would
        // drop the messages that are counted after the loop.
        if (attempt == 1)
            openAdmin(main.window);
        // Checked before each of the three attempts, so the wait may begin only after the third
        // refusal, not after the first or second.
        QVERIFY(button->isEnabled());
        QTest::keyClicks(inAdmin<QLineEdit>(main.window, "EditPwdLogin"), QStringLiteral("wrong%1").arg(attempt));
        button->click();
    }
    QCOMPARE(MessageBox::takeShown().size(), 3);
    QVERIFY(!button->isEnabled());
    // Not even the right password gets through while the button waits.
    QTest::keyClicks(inAdmin<QLineEdit>(main.window, "EditPwdLogin"), QStringLiteral("123abc"));
    // Return goes the same way as the button and must be stopped while that is off. The typed text
    // stays in the field for the click after the wait.
    QTest::keyClick(inAdmin<QLineEdit>(main.window, "EditPwdLogin"), Qt::Key_Return);
    QVERIFY(!main.session.isAdministrator());
    // The wait runs in real time. The check is repeated, with events processed in between, until
    // the button comes back or 20 seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 20000);
    // Nothing is typed again: the click uses the password entered during the wait. That it is
    // accepted also shows that the refusals had emptied the field, as "wrong3123abc" would fail.
    button->click();
    QVERIFY(main.session.isAdministrator());
}

// As tessara-ctl set-password writes it, from another process's view of the file.
void TestAdminLogin::passwordSetFromOutsideCountsAtOnce()
{
    TempDataDir dir(settingsWithPassword(QStringLiteral("123abc")));
    MainWindow main(dir.path());
    // A second settings object on the same file, loaded after the main window was built, stands
    // for the other process. The window's own settings still hold the old password when the new
    // one is stored.
    files::Settings outside(dir.file(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(outside.load());
    QVERIFY(system::storeAdminPassword(outside, u"654321"));

    ::login(main.window, QStringLiteral("123abc"));
    // The old password must fail although the window read it at start-up, so a login has to look
    // at the file again.
    QVERIFY(!main.session.isAdministrator());
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("Invalid password！")});
    // The refusal left the window open. Closing it gives the next login an empty field.
    inAdmin<QPushButton>(main.window, "ButtonClose")->click();
    ::login(main.window, QStringLiteral("654321"));
    QVERIFY(main.session.isAdministrator());
    // The window's own copy was not written back over the new password.
    QVERIFY(system::CheckAdminPassword(u"654321", outside.text(files::Setting::Password)));

    // The change panel also takes the password set from outside as the old one.
    openAdmin(main.window);
    inAdmin<QPushButton>(main.window, "ButtonPwd")->click();
    typeInto(inAdmin<QLineEdit>(main.window, "EditPwdOld"), QStringLiteral("654321"));
    typeInto(inAdmin<QLineEdit>(main.window, "EditPwdNew"), QStringLiteral("abcdef"));
    typeInto(inAdmin<QLineEdit>(main.window, "EditPwdNew2"), QStringLiteral("abcdef"));
    inAdmin<QPushButton>(main.window, "ButtonChangePwd")->click();
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("Change Password OK!.")});
}

void TestAdminLogin::noPasswordHintInBothLanguages_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("says");
    // The number is the value of Language_Select, 0 for Chinese and 1 for English.
    QTest::newRow("Chinese") << 0 << "尚未设置管理员密码";
    QTest::newRow("English") << 1 << "No administrator password is set";
}

void TestAdminLogin::noPasswordHintInBothLanguages()
{
    QFETCH(int, language);
    QFETCH(QString, says);
    // The Password key is missing altogether here, whereas the rows of login_data have it with an
    // empty value. Both count as no password set.
    TempDataDir dir("[Normal]\r\nLanguage_Select=" + QByteArray::number(language) + "\r\n");
    MainWindow main(dir.path());
    ::login(main.window, QStringLiteral("123abc"));
    const QStringList shown = MessageBox::takeShown();
    // The count is checked first because first() needs a list that is not empty.
    QCOMPARE(shown.size(), 1);
    // The sentence is translated but the command in it is not: it has to be typed as it stands in
    // either language.
    QVERIFY2(shown.first().contains(says) && shown.first().contains(QLatin1String("tessara-ctl set-password")),
        qPrintable(shown.first()));
    QVERIFY(!main.session.isAdministrator());
}

namespace {

// Users as tessara-ctl user add makes them, each password its name and "-pass1".
void addUsers(const TempDataDir& dir, const std::vector<std::pair<QString, users::Role>>& people)
{
    // Callers run this before they build the main window, so the users exist when it starts. The
    // settings and the database opened here belong to this function and are gone when it returns.
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    settings.load();
    users::Database database(users::Database::pathIn(files::DataDir(dir.path())));
    users::Accounts accounts(database, settings);
    for (const auto& [name, role] : people) {
        QString problem;
        // The passwords must satisfy the limit of 8 to 128 characters: "bob-pass1", the shortest
        // in use, has nine.
        QVERIFY2(accounts.addUser(name, role, name + QStringLiteral("-pass1"), &problem), qPrintable(problem));
    }
}

// Opens the database anew, so the rows come from what was stored and not from the main window's
// objects. They are returned by value and outlive the database opened here.
std::vector<users::AuditRow> auditRows(const TempDataDir& dir)
{
    users::Database database(users::Database::pathIn(files::DataDir(dir.path())));
    return users::AuditLog(database, {}).rows();
}

} // namespace

void TestAdminLogin::loginByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<QString>("message"); // empty: accepted, the window closes
    // One text for a wrong password and for an unknown name, so the answer does not tell which
    // names exist.
    const QString wrong = QStringLiteral("Invalid user name or password！");
    QTest::newRow("administrator") << "alice"
                                   << "alice-pass1" << true << "";
    // Accepted without becoming administrator: the empty message, not the administrator column,
    // marks a successful login.
    QTest::newRow("operator") << "bob"
                              << "bob-pass1" << false << "";
    QTest::newRow("viewer cannot log in")
        << "carol"
        << "carol-pass1" << false << "This user may only look and cannot log in as an operator or administrator.";
    // The password is valid, but for bob. It must belong to the name typed with it.
    QTest::newRow("wrong password") << "alice"
                                    << "bob-pass1" << false << wrong;
    QTest::newRow("unknown name") << "mallory"
                                  << "alice-pass1" << false << wrong;
    // Once users exist, the settings file's password is no longer the administrator's.
    QTest::newRow("old password") << "alice"
                                  << "123abc" << false << wrong;
}

void TestAdminLogin::loginByName()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, administrator);
    QFETCH(QString, message);
    TempDataDir dir(settingsWithPassword(QStringLiteral("123abc")));
    addUsers(dir,
        {{QStringLiteral("alice"), users::Role::Administrator}, {QStringLiteral("bob"), users::Role::Operator},
            {QStringLiteral("carol"), users::Role::Viewer}});
    MainWindow main(dir.path());
    openAdmin(main.window);
    auto* user = inAdmin<QLineEdit>(main.window, "EditUserLogin");
    // The name field has to be visible here, because the directory already has users when the
    // window opens.
    QVERIFY(user != nullptr && user->isVisible());
    typeInto(user, name);
    typeInto(inAdmin<QLineEdit>(main.window, "EditPwdLogin"), password);
    QTest::keyClick(inAdmin<QLineEdit>(main.window, "EditPwdLogin"), Qt::Key_Return);

    QCOMPARE(main.session.isAdministrator(), administrator);
    QCOMPARE(MessageBox::takeShown(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(adminWindow(main.window).isVisible(), !message.isEmpty());
    const std::vector<users::AuditRow> rows = auditRows(dir);
    // One row for each attempt, accepted or refused. Since the count is exactly one, adding the
    // three users beforehand left no rows either.
    QCOMPARE(rows.size(), std::size_t{1});
    const users::AuditRow& row = rows.front();
    // A name that matches no user is not recorded as typed, so a password entered in the name
    // field by mistake does not end up in the log.
    QCOMPARE(row.user, name == QLatin1String("mallory") ? QStringLiteral("(unknown name)") : name);
    QCOMPARE(row.channel, users::Channel::Window);
    QCOMPARE(row.result, message.isEmpty() ? users::Result::Done : users::Result::Refused);
    // The password tried must not appear in any of the row's texts, whether the attempt succeeded
    // or not.
    for (const QString& text : {row.user, row.request, row.reason})
        QVERIFY2(!text.contains(password), qPrintable(text));
}

// A data directory whose database cannot be opened: the old password logs in, and the
// window says once that no audit rows are written.
void TestAdminLogin::withoutTheDatabaseTheOldPasswordStillLogsIn()
{
    TempDataDir dir(settingsWithPassword(QStringLiteral("123abc")));
    // A directory under the database's file name cannot be opened as a database, which brings
    // about the failure without depending on permissions.
    QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(users::Database::kFileName)));
    MainWindow main(dir.path());
    // Two rounds in the same main window: the first login brings the message about the audit log,
    // the second must bring none.
    for (int login = 0; login < 2; ++login) {
        ::login(main.window, QStringLiteral("123abc"));
        QVERIFY(main.session.isAdministrator());
        const QStringList shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), login == 0 ? 1 : 0);
        if (login == 0)
            QVERIFY2(shown.first().startsWith(QLatin1String("The audit log is off, logins are not recorded: ")),
                qPrintable(shown.first()));
        // Back to operator for the next round, since the login button is off while administrator.
        // Opening first is necessary because the accepted login closed the window.
        openAdmin(main.window);
        inAdmin<QPushButton>(main.window, "ButtonUnlogin")->click();
    }
}

void TestAdminLogin::aUserChangesTheirOwnPassword_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    const QString fresh = QStringLiteral("bob-pass2");
    QTest::newRow("changed") << true << "bob-pass1" << fresh << fresh << "The password of bob is changed.";
    // The old password given is alice's: valid for another user, but not for the one logged in.
    QTest::newRow("old wrong") << true << "alice-pass1" << fresh << fresh
                               << "The password is not changed: wrong name or password";
    // Five characters, below the limit of eight. The old password and the confirmation are right,
    // so only the length can be the cause.
    QTest::newRow("too short") << true << "bob-pass1"
                               << "short"
                               << "short"
                               << "The password is not changed: a password is 8 to 128 characters";
    QTest::newRow("confirmation differs") << true << "bob-pass1" << fresh << "bob-pass3"
                                          << "Confirm password be differ from New password.";
    // All three passwords would do; what is missing is the login that says whose password is
    // meant.
    QTest::newRow("nobody logged in") << false << "bob-pass1" << fresh << fresh
                                      << "Log in with your user name and password first, then change your password.";
}

// While users exist, the change is the logged-in user's: the settings file stays as it was.
void TestAdminLogin::aUserChangesTheirOwnPassword()
{
    QFETCH(bool, loggedIn);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    TempDataDir dir(settingsWithPassword(QStringLiteral("123abc")));
    addUsers(
        dir, {{QStringLiteral("alice"), users::Role::Administrator}, {QStringLiteral("bob"), users::Role::Operator}});
    MainWindow main(dir.path());
    if (loggedIn) {
        openAdmin(main.window);
        typeInto(inAdmin<QLineEdit>(main.window, "EditUserLogin"), QStringLiteral("bob"));
        typeInto(inAdmin<QLineEdit>(main.window, "EditPwdLogin"), QStringLiteral("bob-pass1"));
        QTest::keyClick(inAdmin<QLineEdit>(main.window, "EditPwdLogin"), Qt::Key_Return);
        // The session remembers the name, which the change below depends on: the panel asks for
        // passwords only. Bob is an operator, so no administrator role is needed.
        QCOMPARE(main.session.windowUser(), QStringLiteral("bob"));
    }
    // An accepted login has closed the window, so it is opened again; without a login this is the
    // first opening.
    openAdmin(main.window);
    inAdmin<QPushButton>(main.window, "ButtonPwd")->click();
    typeInto(inAdmin<QLineEdit>(main.window, "EditPwdOld"), oldPassword);
    typeInto(inAdmin<QLineEdit>(main.window, "EditPwdNew"), newPassword);
    typeInto(inAdmin<QLineEdit>(main.window, "EditPwdNew2"), confirmation);
    inAdmin<QPushButton>(main.window, "ButtonChangePwd")->click();

    QCOMPARE(MessageBox::takeShown(), QStringList{message});
    // Holds for the successful row too, because a user's password is kept in the database and not
    // in the settings file.
    QCOMPARE(dir.settingsText(), settingsWithPassword(QStringLiteral("123abc")));
    const bool changed = message.startsWith(QLatin1String("The password of"));
    QCOMPARE(adminWindow(main.window).isVisible(), !changed);
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    settings.load();
    users::Database database(users::Database::pathIn(files::DataDir(dir.path())));
    users::Accounts accounts(database, settings);
    // Trying the new password on accounts opened separately shows what was really stored: it is
    // accepted after a change and in no other row.
    QCOMPARE(accounts.authenticate(QStringLiteral("bob"), newPassword, QStringLiteral("test")).accepted(), changed);
    const std::vector<users::AuditRow> rows = auditRows(dir);
    // Differing confirmations are noticed in the window before the accounts are asked, so such an
    // attempt leaves no row.
    const bool tried = loggedIn && newPassword == confirmation;
    // One row for bob's login and one for the change: "changed" and "too short" give 2,
    // "confirmation differs" gives 1, "nobody logged in" gives 0. The authenticate call just above
    // adds none.
    QCOMPARE(rows.size(), std::size_t(loggedIn ? 1 : 0) + std::size_t(tried ? 1 : 0));
    // The change comes after the login, so its row is the last. A refused change is recorded as
    // well, with the same request text.
    if (tried) {
        QCOMPARE(rows.back().request, QStringLiteral("user passwd bob"));
        QCOMPARE(rows.back().result, changed ? users::Result::Done : users::Result::Refused);
        // The request names the user and the reason explains a refusal, but neither may quote the
        // old or the new password, not even one refused as too short.
        for (const QString& text : {rows.back().request, rows.back().reason})
            QVERIFY(!text.contains(oldPassword) && !text.contains(newPassword));
    }
}

QTEST_MAIN(TestAdminLogin)
#include "test_adminlogin.moc"
