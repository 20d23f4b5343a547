#pragma once

// tessara.db in the data directory: users, program tokens and the audit log, in SQLite through
// Qt SQL. The file is created 0600 (it holds password hashes); it runs in WAL mode with
// synchronous=FULL, so a committed row survives a crash or a power cut and a killed writer
// leaves no half-written row.
//
// A database that cannot be opened or written is named once on the tessara.users log, and
// error() says why; the callers keep working without it unless the audit log is required.
// A connection belongs to the thread that opened it.

#include "core/files/datadir.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>

namespace tessara::users {

// Now, in ms since the epoch (UTC); tests give their own.
using WallClock = std::function<qint64()>;
[[nodiscard]] qint64 systemMs();

class Database {
public:
    static constexpr const char* kFileName = "tessara.db";
    [[nodiscard]] static QString pathIn(const files::DataDir& data);

    // Opens (creating it and its folder when missing) and lays out the tables.
    explicit Database(QString filePath);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    [[nodiscard]] const QString& filePath() const { return m_path; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    // Open and its last write went through. When a write failed, asks the file again.
    [[nodiscard]] bool isWritable();
    // Why the database cannot be opened or its last write failed ("PATH: reason"); empty when fine.
    [[nodiscard]] const QString& error() const { return m_error; }

    // A query on this connection; nothing runs while the database is not open.
    [[nodiscard]] QSqlQuery query() const;
    // Runs a prepared query; on failure notes the error (named once) and returns false. Writes
    // run between begin() and commit(), whose success says the file takes writes again.
    bool run(QSqlQuery& query);
    // Runs a prepared query that only reads; a failure is noted as run() notes it.
    bool read(QSqlQuery& query);
    bool begin();
    bool commit();
    void rollback();

private:
    bool open();
    bool layOut();
    void fail(const QString& reason);
    bool pragma(const QString& statement, const QString& expected = {});

    QString m_path;
    QString m_connection;
    QString m_error;
    QString m_named; // the last reason put on the log, so each is named once
    bool m_open = false;
    bool m_writeFailed = false;
};

// A write transaction for as long as it lives: begun when made, rolled back when it ends
// without commit().
class Transaction {
public:
    explicit Transaction(Database& database)
        : m_database(database)
        , m_active(database.begin())
    {
    }
    ~Transaction()
    {
        if (m_active)
            m_database.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    [[nodiscard]] bool isActive() const { return m_active; }
    bool commit()
    {
        m_active = false;
        return m_database.commit();
    }

private:
    Database& m_database;
    bool m_active;
};

} // namespace tessara::users
