#include "core/users/database.h"

#include "core/link/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tessara::users {

namespace {

// The tables, in the order they are made. Names compare without regard to case, so "Anna" and
// "anna" are one user. No API changes an audit row; the trigger makes sure no statement does.
const char* const kLayout[] = {
    "CREATE TABLE IF NOT EXISTS users ("
    " name TEXT PRIMARY KEY NOT NULL COLLATE NOCASE,"
    " role TEXT NOT NULL,"
    " hash TEXT NOT NULL,"
    " created_ms INTEGER NOT NULL,"
    " changed_ms INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS tokens ("
    " name TEXT PRIMARY KEY NOT NULL COLLATE NOCASE,"
    " role TEXT NOT NULL,"
    " lookup TEXT NOT NULL UNIQUE,"
    " hash TEXT NOT NULL,"
    " created_ms INTEGER NOT NULL,"
    " last_used_ms INTEGER)",
    "CREATE TABLE IF NOT EXISTS audit ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " at_ms INTEGER NOT NULL,"
    " user TEXT NOT NULL,"
    " channel TEXT NOT NULL,"
    " request TEXT NOT NULL,"
    " result TEXT NOT NULL,"
    " reason TEXT NOT NULL,"
    " sent INTEGER NOT NULL,"
    " not_sent INTEGER NOT NULL,"
    " ticket INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS audit_at ON audit (at_ms)",
    ("CREATE TRIGGER IF NOT EXISTS audit_rows_stay BEFORE UPDATE ON audit"
     " BEGIN SELECT RAISE(ABORT, 'audit rows are never changed'); END"),
};

QString reasonOf(const QSqlError& error)
{
    const QString database = error.databaseText();
    return database.isEmpty() ? error.text() : database;
}

QString nextConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("tessara.users.%1").arg(next++);
}

// Makes the file 0600 before SQLite sees it: SQLite would create it with the umask's mode,
// and it gives its -wal and -shm files the mode of the database.
QString createPrivately(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return info.isFile() ? QString() : QStringLiteral("not a regular file");
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot make the folder %1").arg(info.absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return {};
}

} // namespace

qint64 systemMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString Database::pathIn(const files::DataDir& data)
{
    return QDir(data.path()).filePath(QLatin1String(kFileName));
}

Database::Database(QString filePath)
    : m_path(std::move(filePath))
    , m_connection(nextConnectionName())
{
    m_open = open();
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool Database::open()
{
    const QString created = createPrivately(m_path);
    if (!created.isEmpty()) {
        fail(created);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!db.isValid()) {
        fail(QStringLiteral("Qt's SQLite driver is not installed (libqt6sql6-sqlite)"));
        return false;
    }
    db.setDatabaseName(m_path);
    // Another program (tessara-ctl beside the window) may hold the write lock for a moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        fail(reasonOf(db.lastError()));
        return false;
    }
    m_open = true;
    if (!pragma(QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("wal"))
        || !pragma(QStringLiteral("PRAGMA synchronous=FULL")) || !layOut()) {
        db.close();
        return false;
    }
    return true;
}

bool Database::pragma(const QString& statement, const QString& expected)
{
    QSqlQuery q = query();
    if (!q.exec(statement)) {
        fail(reasonOf(q.lastError()));
        return false;
    }
    if (!expected.isEmpty() && (!q.next() || q.value(0).toString().compare(expected, Qt::CaseInsensitive) != 0)) {
        fail(QStringLiteral("the file does not take \"%1\"").arg(statement));
        return false;
    }
    return true;
}

// In a write transaction even when every table exists, so that a file that cannot be written
// is found now rather than at the first audit row.
bool Database::layOut()
{
    if (!begin())
        return false;
    for (const char* statement : kLayout) {
        QSqlQuery q = query();
        if (!q.prepare(QString::fromLatin1(statement)) || !run(q)) {
            rollback();
            return false;
        }
    }
    return commit();
}

QSqlQuery Database::query() const
{
    return QSqlQuery(QSqlDatabase::database(m_connection, false));
}

bool Database::run(QSqlQuery& query)
{
    if (!m_open)
        return false;
    if (query.exec())
        return true;
    fail(reasonOf(query.lastError()));
    m_writeFailed = true;
    return false;
}

bool Database::read(QSqlQuery& query)
{
    if (!m_open)
        return false;
    if (query.exec())
        return true;
    fail(reasonOf(query.lastError()));
    return false;
}

bool Database::begin()
{
    QSqlQuery q = query();
    return q.prepare(QStringLiteral("BEGIN IMMEDIATE")) && run(q);
}

bool Database::commit()
{
    QSqlQuery q = query();
    if (q.prepare(QStringLiteral("COMMIT")) && run(q)) {
        m_writeFailed = false;
        m_error.clear();
        return true;
    }
    rollback();
    return false;
}

void Database::rollback()
{
    QSqlQuery q = query();
    q.exec(QStringLiteral("ROLLBACK"));
}

// After a failed write, one small real write tells whether the file takes writes again (the
// disk has room, the file its mode back): a transaction without a write would succeed anyway.
bool Database::isWritable()
{
    if (!m_open)
        return false;
    if (m_writeFailed && begin()) {
        QSqlQuery q = query();
        if (q.prepare(QStringLiteral("PRAGMA user_version = 1")) && run(q))
            commit();
        else
            rollback();
    }
    return !m_writeFailed;
}

void Database::fail(const QString& reason)
{
    m_error = QStringLiteral("%1: %2").arg(m_path, reason);
    if (m_error == m_named)
        return;
    m_named = m_error;
    qCWarning(lcUsers).noquote() << "the users and audit database" << m_error;
}

} // namespace tessara::users
