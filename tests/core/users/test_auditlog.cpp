// The audit log in tessara.db: a private WAL file, rows that are only ever added, retention by
// age and by size that leaves its own row, a database that cannot be used named with the
// reason, and a writer killed in the middle leaving only whole rows.

#include "support/auditrows.h"
#include "support/filesizelimit.h"
#include "support/tempdatadir.h"

#include "core/users/auditlog.h"

#include <QDateTime>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessara;
using users::AuditRow;
using users::Channel;
using users::Result;

// Needed for the Result column of the plan report table, since Qt Test keeps columns as QVariant.
Q_DECLARE_METATYPE(users::Result)

namespace {

// A day in milliseconds, 86,400,000, as qint64 because the tests multiply it: 396 days are
// 34,214,400,000, beyond 32 bits.
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;
// A fixed moment in UTC, so ages and exported times come out the same in whatever time zone the
// test runs.
const qint64 kStart = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

// Gives the permission bits without the file type. A path that cannot be read gives 0, which
// differs from the 0600 expected below, so a missing file fails the check too.
mode_t modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Fills in only what the caller chooses; the remaining fields keep their defaults. The id and the
// time are set by the log when the row is appended.
AuditRow row(const QString& user, Channel channel, const QString& request, Result result = Result::Done)
{
    AuditRow r;
    r.user = user;
    r.channel = channel;
    r.request = request;
    r.result = result;
    return r;
}

// A second connection of the test's own, to look at the file as any SQLite program would.
class RawConnection {
public:
    // Qt keeps connections in one list by name, and this one is always "raw", so only one
    // RawConnection may exist at a time.
    explicit RawConnection(const QString& path)
    {
        // This handle ends with the constructor and later uses look the connection up by name,
        // because removeDatabase wants no handle still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        m_open = db.open();
    }
    // Queries taken from query() must be gone by now. Declaring them after the RawConnection
    // ensures this, as locals are destroyed in reverse order.
    ~RawConnection() { QSqlDatabase::removeDatabase(QStringLiteral("raw")); }
    [[nodiscard]] bool isOpen() const { return m_open; }
    QSqlQuery query() const { return QSqlQuery(QSqlDatabase::database(QStringLiteral("raw"))); }
    // Returns the first column of the first row. A failed statement or an empty result gives an
    // invalid QVariant, which reads as 0 or an empty text.
    QVariant value(const QString& statement) const
    {
        QSqlQuery q = query();
        return q.exec(statement) && q.next() ? q.value(0) : QVariant();
    }

private:
    bool m_open = false;
};

} // namespace

// Most tests append through AuditLog and read back through its rows(); RawConnection looks at the
// same file from outside where the file itself must keep a rule. Ages are tested with a clock the
// test moves, and the tests on unwritable files and killed writers use the separate writer
// program.
class TestAuditLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theDatabaseIsPrivateAndSynchronous();
    void rowsAreKeptAndFiltered();
    void rowsCannotBeChanged();
    void oldRowsGoAndTheLogSaysSo();
    void theLogStaysWithinItsSize();
    void aDatabaseThatCannotBeUsedIsNamed_data();
    void aDatabaseThatCannotBeUsedIsNamed();
    void aReadOnlyDatabaseIsNamed();
    void aKilledWriterLeavesWholeRows();
    void exportsQuoteWhatNeedsIt();
    void aPlansReportGivesTheCounts_data();
    void aPlansReportGivesTheCounts();
};

void TestAuditLog::theDatabaseIsPrivateAndSynchronous()
{
    test::TempDataDir dir;
    // With this umask new files would normally be readable by everyone (0644), so a mode of 0600
    // can only come from the database code.
    const mode_t before = ::umask(0022);
    // The folder "sub" does not exist yet, so opening the database has to make it.
    const QString path = dir.file(QStringLiteral("sub/tessara.db"));
    {
        users::Database database(path);
        QVERIFY2(database.isOpen(), qPrintable(database.error()));
        users::AuditLog log(database, {});
        QVERIFY(log.append(row(QStringLiteral("anna"), Channel::Window, QStringLiteral("power off"))));
        QCOMPARE(modeOf(path), mode_t{0600});
        // Checked while the database is open, since SQLite removes the -wal file when the last
        // connection closes.
        QCOMPARE(modeOf(path + QStringLiteral("-wal")), mode_t{0600});
        // The synchronous setting belongs to a connection and is not stored in the file, so it
        // must be asked for on the database's own connection. The journal mode is stored, which is
        // why a new connection can check it below.
        QSqlQuery q = database.query();
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // FULL
    }
    ::umask(before);
    RawConnection raw(path);
    QCOMPARE(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

void TestAuditLog::rowsAreKeptAndFiltered()
{
    test::TempDataDir dir;
    users::Database database(dir.file(QStringLiteral("tessara.db")));
    qint64 now = kStart;
    // The clock lambda refers to now, so each change of the variable dates the rows appended after
    // it.
    users::AuditLog log(database, {}, [&] { return now; });
    AuditRow stopped = row(QStringLiteral("anna"), Channel::Tcp, QStringLiteral("scene recall 3"), Result::Incomplete);
    stopped.sent = 12;
    stopped.notSent = 4;
    stopped.reason = QStringLiteral("stopped");
    stopped.ticket = 41;
    QVERIFY(log.append(stopped));
    now += kDay;
    QVERIFY(log.append(row(QStringLiteral("bo"), Channel::Window, QStringLiteral("power off 1,1,2,2"))));
    now += kDay;
    QVERIFY(log.append(row(QStringLiteral("Anna"), Channel::Schedule, QStringLiteral("merge"), Result::Refused)));

    const std::vector<AuditRow> all = log.rows();
    QCOMPARE(all.size(), std::size_t{3});
    // The log gives a row its id and time, so both are filled in here before the rows are compared
    // as a whole.
    stopped.id = all.front().id;
    stopped.atMs = kStart;
    QCOMPARE(all.front(), stopped);
    QVERIFY(all.at(1).id > all.at(0).id && all.at(2).id > all.at(1).id);
    // The lower limit is inclusive: the second row is dated exactly one day after the start and is
    // found along with the third.
    QCOMPARE(log.rows({.sinceMs = kStart + kDay}).size(), std::size_t{2});
    // Finds "anna" and "Anna", so the user filter ignores case.
    QCOMPARE(log.rows({.user = QStringLiteral("anna")}).size(), std::size_t{2});
    QCOMPARE(log.rows({.channel = Channel::Window}).front().user, QStringLiteral("bo"));
    QCOMPARE(log.rows({.result = Result::Refused}).front().request, QStringLiteral("merge"));
    QCOMPARE(log.rows({.sinceMs = kStart, .untilMs = kStart + 1}).size(), std::size_t{1});
}

void TestAuditLog::rowsCannotBeChanged()
{
    test::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("tessara.db"));
    users::Database database(path);
    users::AuditLog log(database, {});
    QVERIFY(log.append(row(QStringLiteral("anna"), Channel::Window, QStringLiteral("power off"))));
    RawConnection raw(path);
    QVERIFY(raw.isOpen());
    QSqlQuery q = raw.query();
    // The statement goes straight to SQLite, past AuditLog, so the refusal has to come from the
    // database itself and holds for other programs too.
    QVERIFY(!q.exec(QStringLiteral("UPDATE audit SET user = 'someone else'")));
    QVERIFY2(q.lastError().text().contains(QLatin1String("never changed")), qPrintable(q.lastError().text()));
    QCOMPARE(log.rows().front().user, QStringLiteral("anna"));
}

void TestAuditLog::oldRowsGoAndTheLogSaysSo()
{
    test::TempDataDir dir;
    users::Database database(dir.file(QStringLiteral("tessara.db")));
    qint64 now = kStart;
    users::AuditLog log(database, {}, [&] { return now; });
    QVERIFY(log.append(row(QStringLiteral("a"), Channel::Window, QStringLiteral("first"))));
    now += 5 * kDay;
    QVERIFY(log.append(row(QStringLiteral("a"), Channel::Window, QStringLiteral("second"))));
    now += 396 * kDay; // the first is now 401 days old, the second 396
    // Old rows are removed when a new one is appended. The limit is 400 days: the first row at 401
    // goes, the second at 396 stays.
    QVERIFY(log.append(row(QStringLiteral("a"), Channel::Window, QStringLiteral("third"))));
    const std::vector<AuditRow> rows = log.rows();
    QCOMPARE(rows.size(), std::size_t{3});
    QCOMPARE(rows.at(0).request, QStringLiteral("second"));
    QCOMPARE(rows.at(1).request, QStringLiteral("third"));
    // The log's note on the removal is a row like the others, added after the row that caused it
    // and marked with the channel Program.
    QCOMPARE(rows.at(2).channel, Channel::Program);
    QCOMPARE(rows.at(2).reason, QStringLiteral("removed 1 rows older than 400 days"));
    QCOMPARE(rows.at(2).atMs, now);
    // Nothing more to remove: no further note.
    QVERIFY(log.append(row(QStringLiteral("a"), Channel::Window, QStringLiteral("fourth"))));
    // Second, third, the earlier note and fourth: a second note would make five.
    QCOMPARE(log.rows().size(), std::size_t{4});
}

void TestAuditLog::theLogStaysWithinItsSize()
{
    test::TempDataDir dir(QByteArray("[Audit]\r\nMaxMiB=1\r\n"));
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(settings.load());
    const users::AuditLimits limits = users::auditLimits(settings);
    // 1 MiB is 1,048,576 bytes, the same limit the note below gives as 1024 KiB.
    QCOMPARE(limits.maxBytes, qint64{1} << 20);
    QVERIFY(!limits.required);
    users::Database database(dir.file(QStringLiteral("tessara.db")));
    users::AuditLog log(database, limits);
    const int count = 400; // rows of about 4 KiB: well over 1 MiB in all
    for (int n = 1; n <= count; ++n) {
        // The space after the number matters for the checks below: "row 1 " does not match "row 10
        // " or "row 100 ".
        AuditRow r = row(
            QStringLiteral("a"), Channel::Window, QStringLiteral("row %1 ").arg(n) + QString(4000, QLatin1Char('x')));
        QVERIFY(log.append(r));
    }
    const std::vector<AuditRow> rows = log.rows();
    QVERIFY(rows.size() < std::size_t{count});
    const auto notes
        = std::count_if(rows.begin(), rows.end(), [](const AuditRow& r) { return r.channel == Channel::Program; });
    QVERIFY(notes >= 1);
    const auto note
        = std::find_if(rows.begin(), rows.end(), [](const AuditRow& r) { return r.channel == Channel::Program; });
    QVERIFY2(note->reason.contains(QLatin1String("oldest rows to stay within 1024 KiB")), qPrintable(note->reason));
    // The oldest went, the newest stayed, in order.
    QVERIFY(!rows.front().request.startsWith(QLatin1String("row 1 ")));
    // The last row is number 400, or the note on a removal that its append caused.
    QVERIFY(rows.back().request.startsWith(QStringLiteral("row %1 ").arg(count))
        || rows.back().channel == Channel::Program);
    RawConnection raw(dir.file(QStringLiteral("tessara.db")));
    // Deleted rows leave free pages behind in the file, so these are subtracted and only pages in
    // use are measured against the limit.
    const qint64 used = (raw.value(QStringLiteral("PRAGMA page_count")).toLongLong()
                            - raw.value(QStringLiteral("PRAGMA freelist_count")).toLongLong())
        * raw.value(QStringLiteral("PRAGMA page_size")).toLongLong();
    QVERIFY2(used <= limits.maxBytes, qPrintable(QString::number(used)));
}

void TestAuditLog::aDatabaseThatCannotBeUsedIsNamed_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder in its place") << "folder"
                                           << "not a regular file";
    QTest::newRow("a file in place of its folder") << "file/tessara.db"
                                                   << "cannot make the folder";
    // "full" is not a path but a mark: the test then uses an ordinary database and stops files
    // from growing.
    QTest::newRow("a full disk") << "full"
                                 << "disk I/O error";
}

void TestAuditLog::aDatabaseThatCannotBeUsedIsNamed()
{
    QFETCH(QString, where);
    QFETCH(QString, reason);
    test::TempDataDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(dir.write(QStringLiteral("file"), "x"));
    QString path = dir.file(where);
    // Both are optional because each case builds them at a different moment. The size limit is
    // declared last, so it is lifted before the database closes, even when a check fails.
    std::optional<users::Database> database;
    std::optional<test::FileSizeLimit> full;
    if (where == QLatin1String("full")) {
        path = dir.file(QStringLiteral("tessara.db"));
        // The database is opened before the limit is set, so this case fails at writing a row and
        // not at opening.
        database.emplace(path);
        QVERIFY(database->isOpen());
        full.emplace(0); // from here on no file grows
        QVERIFY(full->isActive());
    } else {
        database.emplace(path);
        QVERIFY(!database->isOpen());
    }
    users::AuditLog log(*database, {});
    QVERIFY(!log.append(row(QStringLiteral("a"), Channel::Window, QStringLiteral("power off"))));
    QVERIFY(!log.isLogging());
    QVERIFY2(log.error().startsWith(path + QStringLiteral(": ")), qPrintable(log.error()));
    // Part of the text comes from SQLite or the system, so its case is not relied on.
    QVERIFY2(log.error().contains(reason, Qt::CaseInsensitive), qPrintable(log.error()));
    if (full) {
        full.reset();
        // No row was appended in between, so isLogging() has to look at the database afresh and
        // not repeat the last failure.
        QVERIFY(log.isLogging()); // room again: the log comes back on
        QVERIFY(log.error().isEmpty());
        QVERIFY(log.append(row(QStringLiteral("a"), Channel::Window, QStringLiteral("power on"))));
        // Only "power on" is there; the row refused on the full disk has left nothing behind.
        QCOMPARE(log.rows().size(), std::size_t{1});
    }
}

// As root every file can be written, so the writer then runs as the user nobody.
void TestAuditLog::aReadOnlyDatabaseIsNamed()
{
    test::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("tessara.db"));
    {
        // The database must exist with its tables before it is made read-only, and the block
        // closes it so that no open connection is left.
        users::Database database(path);
        users::AuditLog log(database, {});
        QVERIFY(log.append(row(QStringLiteral("a"), Channel::Window, QStringLiteral("power off"))));
    }
    const bool root = ::geteuid() == 0;
    const passwd* nobody = ::getpwnam("nobody");
    if (root && nobody == nullptr)
        QSKIP("running as root without a user nobody to run as: every file can be written");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // The folder is closed to writing as well, because SQLite makes its -wal and -shm files beside
    // the database.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    QProcess writer;
    if (root) {
        // The ids are copied out because getpwnam returns a pointer to storage that a later call
        // may overwrite.
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        writer.setChildProcessModifier([uid, gid] {
            // Groups go first and the user last, since after setuid the process may no longer
            // change its groups. Code 99 is not one of the writer's own (0, 1 and 2), so it can
            // only mean that this step failed.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(99);
        });
    }
    writer.start(QStringLiteral(AUDIT_WRITER), {path, QStringLiteral("once")});
    QVERIFY(writer.waitForFinished(20000));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    if (writer.exitCode() == 99)
        QSKIP("cannot run the writer as the user nobody");
    const QString output = QString::fromUtf8(writer.readAllStandardOutput());
    QVERIFY2(
        output.startsWith(QLatin1String("written=0 logging=0\n") + path + QStringLiteral(": ")), qPrintable(output));
    // Which of the two texts appears depends on whether SQLite fails at opening or at writing.
    QVERIFY2(output.contains(QLatin1String("readonly")) || output.contains(QLatin1String("unable to open")),
        qPrintable(output));
    const QString warnings = QString::fromUtf8(writer.readAllStandardError());
    // The writer calls append(), isLogging() and error() on the same failure, yet the warning may
    // appear only once.
    QCOMPARE(warnings.count(path), 1); // named once
}

void TestAuditLog::aKilledWriterLeavesWholeRows()
{
    test::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("tessara.db"));
    QProcess writer;
    writer.start(QStringLiteral(AUDIT_WRITER), {path, QStringLiteral("loop")});
    QVERIFY(writer.waitForStarted());
    int committed = 0;
    QByteArray seen;
    while (committed < 150 && writer.waitForReadyRead(20000)) {
        seen += writer.readAllStandardOutput();
        const QList<QByteArray> lines = seen.split('\n');
        // The last piece after the split is what follows the final newline and may be half a
        // number, so the one before it is used: "149\n15" gives 149, not 15.
        if (lines.size() >= 2)
            committed = lines.at(lines.size() - 2).toInt();
    }
    QVERIFY(committed >= 150);
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished(20000));
    // Shows that the signal ended the writer and that it did not stop by itself after a failed
    // append.
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    // Opening the file again makes SQLite recover from the -wal file the killed writer left.
    users::Database database(path);
    QVERIFY2(database.isOpen(), qPrintable(database.error()));
    RawConnection raw(path);
    QCOMPARE(raw.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    users::AuditLog log(database, {});
    const std::vector<AuditRow> rows = log.rows();
    // The writer prints a number only after its row is committed, so there may be more rows than
    // numbers seen, but never fewer.
    QVERIFY2(rows.size() >= std::size_t(committed), qPrintable(QString::number(rows.size())));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows are numbered from 1 without gaps, so row i must equal numberedRow(i + 1) in all
        // fields but the id and time, which the log gives. A lost or half-written row would break
        // the comparison.
        AuditRow expected = test::numberedRow(static_cast<int>(i + 1));
        expected.id = rows.at(i).id;
        expected.atMs = rows.at(i).atMs;
        QCOMPARE(rows.at(i), expected);
    }
    // It takes new rows after them.
    QVERIFY(log.append(test::numberedRow(0)));
}

void TestAuditLog::exportsQuoteWhatNeedsIt()
{
    AuditRow r
        = row(QStringLiteral("=cmd|' /C calc'!A0"), Channel::ControlSocket, QStringLiteral("say \"hi\", then go"));
    r.id = 7;
    r.atMs = kStart;
    r.ticket = 9;
    const QByteArray csv = users::auditCsv({r});
    QCOMPARE(csv,
        QByteArray("id,time,user,channel,request,result,reason,sent,not_sent,ticket\r\n"
                   "7,2026-03-01T12:00:00.000Z,'=cmd|' /C calc'!A0,control socket,\"say \"\"hi\"\", then go\",done,,0,"
                   "0,9\r\n"));
    const QByteArray json = users::auditJson({r});
    QVERIFY(json.contains("\"channel\": \"control socket\""));
    QVERIFY(json.contains("\"time\": \"2026-03-01T12:00:00.000Z\""));
    // JSON escapes the quotes with a backslash instead of doubling them.
    QVERIFY(json.contains("\"request\": \"say \\\"hi\\\", then go\""));
}

void TestAuditLog::aPlansReportGivesTheCounts_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("stalled");
    QTest::addColumn<Result>("result");
    QTest::addColumn<int>("notSent");
    QTest::addColumn<QString>("reason");
    QTest::newRow("every command sent") << 8 << 0 << 0 << 0 << Result::Done << 0 << "";
    QTest::newRow("a stopped plan") << 3 << 5 << 0 << 0 << Result::Incomplete << 5 << "5 stopped";
    QTest::newRow("a closed port") << 0 << 0 << 4 << 0 << Result::Incomplete << 4 << "4 port closed";
    // 2 dropped and 3 stalled give 5 not sent. The reason lists each count that is not zero with
    // its own words: dropped as stopped, skipped as port closed, stalled as port stalled.
    QTest::newRow("a stall, then stopped")
        << 1 << 2 << 0 << 3 << Result::Incomplete << 5 << "2 stopped, 3 port stalled";
}

void TestAuditLog::aPlansReportGivesTheCounts()
{
    QFETCH(int, sent);
    QFETCH(int, dropped);
    QFETCH(int, skipped);
    QFETCH(int, stalled);
    QFETCH(Result, result);
    QFETCH(int, notSent);
    QFETCH(QString, reason);
    link::PlanReport report;
    report.sent = sent;
    report.dropped = dropped;
    report.skipped = skipped;
    report.stalled = stalled;
    AuditRow request = row(QStringLiteral("scada"), Channel::Tcp, QStringLiteral("scene recall 3"));
    request.ticket = 17;
    // The result, counts and reason come from the report, while the ticket and request text are
    // carried over from the row passed in.
    const AuditRow written = users::withReport(request, report);
    QCOMPARE(written.result, result);
    QCOMPARE(written.sent, sent);
    QCOMPARE(written.notSent, notSent);
    QCOMPARE(written.reason, reason);
    QCOMPARE(written.ticket, quint64{17});
    QCOMPARE(written.request, request.request);
}

QTEST_GUILESS_MAIN(TestAuditLog)
#include "test_auditlog.moc"
