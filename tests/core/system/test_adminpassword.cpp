// The administrator password: six GBK bytes, checked against a plain or a hashed stored
// value, the change rules, the hash written, and the settings file's mode when it is written.

#include "support/tempdatadir.h"

#include "core/files/settings.h"
#include "core/system/adminpassword.h"

#include <QTest>

#include <sys/stat.h>

using namespace tessara;
using system::PasswordChange;

namespace {

// One hash made once: yescrypt takes a noticeable moment per hash.
const QString& hashOf123abc()
{
    // The static is filled on the first call and lives until the program ends, so the returned
    // reference stays valid for each case that uses it.
    static const QString hash = system::hashPassword(u"123abc");
    return hash;
}

// Gives the permission bits of a file, with the file type masked off: a regular file's 0100600
// becomes 0600. If stat fails the result is 0, which none of the expected modes equals, so a file
// that was never written fails the comparison.
mode_t modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// Qt Test finds a data slot by the name of its test slot plus _data and runs the test once per
// row. Renaming one of a pair without the other leaves QFETCH with no columns to read.
class TestAdminPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksPlainAndHashedValues_data();
    void checksPlainAndHashedValues();
    void writesAYescryptHashThatVerifies();
    void changeRules_data();
    void changeRules();
    void settingsFileModeAfterAChange_data();
    void settingsFileModeAfterAChange();
    void waitsFromTheThirdWrongPasswordInARow();
};

void TestAdminPassword::checksPlainAndHashedValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    const QString hash = hashOf123abc();
    QTest::newRow("plain: the same six characters") << "123abc"
                                                    << "123abc" << true;
    QTest::newRow("plain: five of them") << "123abc"
                                         << "123ab" << false;
    QTest::newRow("plain: seven") << "123abc"
                                  << "123abcd" << false;
    QTest::newRow("plain: one character differs") << "123abc"
                                                  << "123abC" << false;
    // Both sides are equal here, so the row shows that equality is not enough: a value that is not
    // six bytes long is refused even when it is typed exactly.
    QTest::newRow("plain: stored value of five never matches") << "12345"
                                                               << "12345" << false;
    // GBK takes two bytes for each of these characters, 3 x 2 = 6. Counting QString characters
    // would give 3 and UTF-8 would give 9, and either way this row would fail.
    QTest::newRow("plain: three Chinese characters are six bytes") << "管理员"
                                                                   << "管理员" << true;
    QTest::newRow("plain: two Chinese characters are four bytes") << "管理"
                                                                  << "管理" << false;
    // 3 x 2 + 1 = 7 bytes, although only four characters are typed.
    QTest::newRow("plain: seven bytes never match") << "管理员1"
                                                    << "管理员1" << false;
    QTest::newRow("nothing stored") << ""
                                    << "123abc" << false;
    QTest::newRow("nothing stored, nothing typed") << ""
                                                   << "" << false;
    QTest::newRow("hash: the password") << hash << "123abc" << true;
    QTest::newRow("hash: another password") << hash << "123abd" << false;
    QTest::newRow("hash: five characters") << hash << "123ab" << false;
    // Comparing a stored hash as plain text would let its own text in, so whoever can read the
    // settings file could log in with it.
    QTest::newRow("hash: the hash typed as password") << hash << hash << false;
    // The prefix alone does not make a hash. These are six bytes, a password someone may really
    // have set, so they have to be compared as they stand.
    QTest::newRow("a six-byte value that looks like a hash is plain") << "$y$abc"
                                                                      << "$y$abc" << true;
    // As plain text this is ten bytes long, so no six-byte entry can match it and the login stays
    // closed.
    QTest::newRow("a damaged hash is plain text") << "$y$damaged"
                                                  << "123abc" << false;
}

void TestAdminPassword::checksPlainAndHashedValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // The typed text comes first and the stored value second, the reverse of the data columns.
    // Both are strings, so the compiler does not notice a swap.
    QCOMPARE(system::CheckAdminPassword(text, stored), accepted);
}

void TestAdminPassword::writesAYescryptHashThatVerifies()
{
    const QString& hash = hashOf123abc();
    // $y$ is the crypt prefix of yescrypt.
    QVERIFY2(hash.startsWith(QLatin1String("$y$")), qPrintable(hash));
    QVERIFY(!hash.contains(QLatin1String("123abc")));
    // A fresh salt each time: the same password never gives the same stored text.
    const QString again = system::hashPassword(u"123abc");
    // Since two hashes of one password differ, a password cannot be checked by hashing it again
    // and comparing the texts; it has to go through CheckAdminPassword, which works with the
    // stored salt.
    QVERIFY(again != hash);
    QVERIFY(system::CheckAdminPassword(u"123abc", again));
    // A Chinese password is hashed in its GBK bytes.
    QVERIFY(system::CheckAdminPassword(u"管理员", system::hashPassword(u"管理员")));
}

void TestAdminPassword::changeRules_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<PasswordChange>("result");
    QTest::newRow("accepted") << "123abc"
                              << "123abc"
                              << "654321"
                              << "654321" << PasswordChange::Accepted;
    // The old password is checked against a hash here, and the new one has three characters but
    // six GBK bytes, so the length rule counts bytes.
    QTest::newRow("accepted over a hash") << hashOf123abc() << "123abc"
                                          << "管理员"
                                          << "管理员" << PasswordChange::Accepted;
    QTest::newRow("old wrong") << "123abc"
                               << "123abd"
                               << "654321"
                               << "654321" << PasswordChange::OldPasswordWrong;
    QTest::newRow("nothing stored") << ""
                                    << ""
                                    << "654321"
                                    << "654321" << PasswordChange::OldPasswordWrong;
    // 654321 and 654320 are both six bytes and the old password is right, which leaves the
    // confirmation as the only reason to refuse.
    QTest::newRow("confirmation differs in its last character") << "123abc"
                                                                << "123abc"
                                                                << "654321"
                                                                << "654320" << PasswordChange::ConfirmationDiffers;
    QTest::newRow("new of five") << "123abc"
                                 << "123abc"
                                 << "65432"
                                 << "65432" << PasswordChange::NotSixBytes;
    QTest::newRow("new of seven") << "123abc"
                                  << "123abc"
                                  << "6543210"
                                  << "6543210" << PasswordChange::NotSixBytes;
    // All three rules are broken at once: the old password is wrong, 6543 is not 65432, and 65432
    // is five bytes. Only the wrong old password may be reported.
    QTest::newRow("old wrong comes first") << "123abc"
                                           << "xxxxxx"
                                           << "65432"
                                           << "6543" << PasswordChange::OldPasswordWrong;
}

void TestAdminPassword::changeRules()
{
    QFETCH(QString, stored);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(PasswordChange, result);
    // The stored value goes last, although it is the first data column.
    QCOMPARE(system::checkPasswordChange(oldPassword, newPassword, confirmation, stored), result);
}

void TestAdminPassword::settingsFileModeAfterAChange_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("modeBefore");
    QTest::addColumn<int>("modeAfter");
    QTest::newRow("new file") << false << 0 << 0600;
    // Writing the file has to tighten its mode; carrying over the 0640 it had before would fail
    // this row.
    QTest::newRow("existing 0640: the group no longer reads the hash") << true << 0640 << 0600;
    QTest::newRow("existing 0600") << true << 0600 << 0600;
}

void TestAdminPassword::settingsFileModeAfterAChange()
{
    QFETCH(bool, existing);
    QFETCH(int, modeBefore);
    QFETCH(int, modeAfter);
    test::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("MWS_Cfg.ini"));
    if (existing) {
        QVERIFY(dir.writeSettings("[Normal]\r\nPassword=123abc\r\nTitle=Lobby\r\n"));
        // The mode is set after writing because the mode of a newly created file depends on the
        // umask of whoever runs the test.
        QVERIFY(::chmod(path.toLocal8Bit().constData(), static_cast<mode_t>(modeBefore)) == 0);
    }
    files::Settings settings(path);
    // Loading has to succeed in the new-file row too, where this test has written no settings.
    QVERIFY(settings.load());
    QVERIFY2(system::storeAdminPassword(settings, u"654321"), qPrintable(settings.error()));
    QCOMPARE(static_cast<int>(modeOf(path)), modeAfter);

    // A second Settings object reads the file again, so the checks below see what reached the disk
    // and not values still held by the first one.
    files::Settings reread(path);
    QVERIFY(reread.load());
    const QString stored = reread.text(files::Setting::Password);
    QVERIFY(stored.startsWith(QLatin1String("$y$")));
    QVERIFY(system::CheckAdminPassword(u"654321", stored));
    // This searches the raw text of the whole file, so the plain password may not turn up under
    // another key either.
    QVERIFY(!dir.settingsText().contains("654321"));
    // Title is written only in the rows with an existing file; it shows that storing the password
    // leaves other keys alone.
    if (existing)
        QCOMPARE(reread.text(files::Setting::Title), QStringLiteral("Lobby"));
}

void TestAdminPassword::waitsFromTheThirdWrongPasswordInARow()
{
    using std::chrono::milliseconds;
    system::FailedLogins logins;
    QCOMPARE(logins.failed(), milliseconds{0});
    QCOMPARE(logins.failed(), milliseconds{0});
    // The third failure in a row is the first to cost a wait, and the fourth costs the same: the
    // wait neither grows nor starts over.
    QCOMPARE(logins.failed(), system::FailedLogins::kLoginWait);
    QCOMPARE(logins.failed(), system::FailedLogins::kLoginWait);
    // Without this reset the next failure would be the fifth in a row and would return kLoginWait
    // instead of 0.
    logins.succeeded();
    QCOMPARE(logins.failed(), milliseconds{0});
    // The wait may be made longer, but not shorter than three seconds.
    QVERIFY(system::FailedLogins::kLoginWait >= milliseconds{3000});
}

QTEST_GUILESS_MAIN(TestAdminPassword)
#include "test_adminpassword.moc"
