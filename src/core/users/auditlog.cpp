/*
 * Turns requests and their outcomes into audit rows, stores them in the database, trims the oldest
 * and gives rows back filtered or as CSV, JSON or terminal text. Each append commits its row first
 * and then checks age and size in a second transaction, which records its own removals as a
 * further row. Channels and results are stored as words from two fixed tables, and the same tables
 * turn them back into values when rows are read. Writing and reading share one column order, and
 * times come from the log's clock, not from the caller.
 */
#include "core/users/auditlog.h"

#include "core/link/logging.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <utility>

namespace tessara::users {

namespace {

// Every channel needs an entry here: one without a name gives a null string, which insert() binds
// as NULL, and the NOT NULL column then refuses the row.
constexpr std::array kChannels{
    std::pair{Channel::Window, "window"},
    std::pair{Channel::ControlSocket, "control socket"},
    std::pair{Channel::Tcp, "tcp"},
    std::pair{Channel::CommandLine, "command line"},
    std::pair{Channel::Schedule, "schedule"},
    std::pair{Channel::Http, "http"},
    std::pair{Channel::Mqtt, "mqtt"},
    std::pair{Channel::Program, "program"},
};

constexpr std::array kResults{
    std::pair{Result::Done, "done"},
    std::pair{Result::Refused, "refused"},
    std::pair{Result::Incomplete, "incomplete"},
    std::pair{Result::Failed, "failed"},
};

// Null when the table lacks the value.
template <typename Enum, std::size_t N>
QString nameIn(const std::array<std::pair<Enum, const char*>, N>& table, Enum value)
{
    for (const auto& [each, name] : table) {
        if (each == value)
            return QString::fromLatin1(name);
    }
    return {};
}

// Compares the whole name without regard to case: "TCP" gives Channel::Tcp, "tc" gives nothing.
template <typename Enum, std::size_t N>
std::optional<Enum> valueIn(const std::array<std::pair<Enum, const char*>, N>& table, QStringView name)
{
    for (const auto& [each, text] : table) {
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return each;
    }
    return std::nullopt;
}

// 64-bit, because the 400 days kept come to 34,560,000,000 ms, more than a 32-bit int holds.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
// When over the size limit, rows go until the database is this share of it, so that the
// removal (and its row) comes now and then rather than with every new row.
constexpr qint64 kRefillPercent = 90;
// Bounds the loop in keepWithinLimits(), where the rows to remove are only estimated; if the
// database is still too large afterwards, the next append goes on with it.
constexpr int kMaxRemovalRounds = 8;
const QString kProgramUser = QStringLiteral("tessara");

// rows() reads these by position, 0 for id to 9 for ticket, so a change of order here must be made
// there too.
const QString kColumns = QStringLiteral("id, at_ms, user, channel, request, result, reason, sent, not_sent, ticket");

// SQLite stores a null QString as NULL; the columns hold text, empty or not.
QVariant textValue(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// The Z at the end marks UTC: 0 gives 1970-01-01T00:00:00.000Z.
QString utcText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// A spreadsheet runs a cell that starts with one of these as a formula; the quote keeps it text.
QString csvField(QString text)
{
    if (!text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front()))
        text.prepend(QLatin1Char('\''));
    // Comes after the apostrophe, so that it lands inside the quotes: =SUM(A1,B1) becomes
    // "'=SUM(A1,B1)". Inner quotes are doubled: say "hi" becomes "say ""hi""".
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

} // namespace

QString channelName(Channel channel)
{
    return nameIn(kChannels, channel);
}

std::optional<Channel> channelFromName(QStringView name)
{
    return valueIn(kChannels, name);
}

QString resultName(Result result)
{
    return nameIn(kResults, result);
}

std::optional<Result> resultFromName(QStringView name)
{
    return valueIn(kResults, name);
}

// Overwrites counts, result and reason and keeps the rest of the row. With 3 dropped, 0 skipped
// and 1 stalled, notSent is 4, the result Incomplete and the reason "3 stopped, 1 port stalled".
// With nothing lost the reason ends up empty, whatever it held before.
AuditRow withReport(AuditRow row, const link::PlanReport& report)
{
    row.sent = report.sent;
    row.notSent = report.dropped + report.skipped + report.stalled;
    QStringList why;
    for (const auto& [count, reason] : {std::pair{report.dropped, "stopped"}, std::pair{report.skipped, "port closed"},
             std::pair{report.stalled, "port stalled"}}) {
        if (count > 0)
            why << QStringLiteral("%1 %2").arg(count).arg(QLatin1String(reason));
    }
    row.result = row.notSent == 0 ? Result::Done : Result::Incomplete;
    row.reason = why.join(QStringLiteral(", "));
    return row;
}

AuditRow settingsRow(const files::SettingsWrite& write)
{
    // User and channel keep their defaults (empty, Window), so the caller has to fill them in.
    AuditRow row;
    row.request = QStringLiteral("change settings %1").arg(write.keys.join(QStringLiteral(", ")));
    row.result = write.written ? Result::Done : Result::Failed;
    row.reason = write.error;
    return row;
}

AuditLimits auditLimits(const files::Settings& settings)
{
    // Widened before the shift: 4096 MiB is 4294967296 bytes, too many for a 32-bit int.
    return {qint64{settings.integer(files::Setting::AuditMaxMiB)} << 20, settings.flag(files::Setting::AuditRequired)};
}

QString desktopUser()
{
    // The account of the effective uid comes first. USER, which whoever starts the program can set
    // freely, counts only when that uid has no entry, and the bare number is the last resort.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name != nullptr)
        return QString::fromLocal8Bit(entry->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? QStringLiteral("uid %1").arg(::geteuid()) : fromEnvironment;
}

AuditLog::AuditLog(Database& database, AuditLimits limits, WallClock clock)
    : m_database(database)
    , m_limits(limits)
    , m_clock(std::move(clock))
{
    // Rows may have passed their age while the program was not running, so they are removed before
    // the first append.
    if (m_database.isOpen())
        keepWithinLimits();
}

// Must run inside a transaction of the caller. The row's own id and atMs are ignored: SQLite gives
// the id, the clock the time.
bool AuditLog::insert(const AuditRow& row)
{
    QSqlQuery q = m_database.query();
    if (!q.prepare(QStringLiteral("INSERT INTO audit (at_ms, user, channel, request, result, reason, sent, not_sent, "
                                  "ticket) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    // In the order of the columns named above. The ticket is stored as a signed number because
    // SQLite has no unsigned 64-bit integer; rows() casts it back.
    for (const QVariant& value : {QVariant(m_clock()), textValue(row.user), QVariant(channelName(row.channel)),
             textValue(row.request), QVariant(resultName(row.result)), textValue(row.reason), QVariant(row.sent),
             QVariant(row.notSent), QVariant(static_cast<qint64>(row.ticket))})
        q.addBindValue(value);
    return m_database.run(q);
}

bool AuditLog::append(AuditRow row)
{
    if (!m_database.isOpen())
        return false;
    Transaction write(m_database);
    // A failed insert is rolled back when the transaction goes out of scope, a failed commit by
    // Database::commit() itself.
    if (!write.isActive() || !insert(row) || !write.commit())
        return false;
    // Only after the commit, as SQLite does not nest BEGIN. The outcome is left out of the answer,
    // since the row is already stored.
    keepWithinLimits();
    return true;
}

qint64 AuditLog::usedBytes() const
{
    qint64 pages = 0;
    qint64 free = 0;
    qint64 pageSize = 0;
    for (auto [statement, value] : {std::pair{"PRAGMA page_count", &pages}, std::pair{"PRAGMA freelist_count", &free},
             std::pair{"PRAGMA page_size", &pageSize}}) {
        QSqlQuery q = m_database.query();
        if (!q.exec(QString::fromLatin1(statement)) || !q.next())
            return 0;
        *value = q.value(0).toLongLong();
    }
    return (pages - free) * pageSize;
}

// The removal and the row that tells of it are one transaction: either both are there or neither.
bool AuditLog::keepWithinLimits()
{
    // Read once, so that the count and the deletion use the same cut-off.
    const qint64 now = m_clock();
    QSqlQuery old = m_database.query();
    old.prepare(QStringLiteral("SELECT COUNT(*) FROM audit WHERE at_ms < ?"));
    old.addBindValue(now - AuditLimits::kKeepDays * kDayMs);
    const qint64 tooOld = m_database.read(old) && old.next() ? old.value(0).toLongLong() : 0;
    // The usual way out after an append, taken without asking for the write lock.
    if (tooOld == 0 && usedBytes() <= m_limits.maxBytes)
        return true;
    Transaction removal(m_database);
    if (!removal.isActive())
        return false;
    QStringList removed;
    bool ok = true;
    if (tooOld > 0) {
        QSqlQuery q = m_database.query();
        q.prepare(QStringLiteral("DELETE FROM audit WHERE at_ms < ?"));
        q.addBindValue(now - AuditLimits::kKeepDays * kDayMs);
        ok = m_database.run(q);
        // The number comes from the deletion itself, as another program may have changed the table
        // since the count above.
        removed << QStringLiteral("%1 rows older than %2 days").arg(q.numRowsAffected()).arg(AuditLimits::kKeepDays);
    }
    qint64 oldest = 0;
    // Sizes are measured again each round, because a page becomes free only when all its rows are
    // gone and rows differ in length.
    for (int round = 0; ok && round < kMaxRemovalRounds; ++round) {
        const qint64 used = usedBytes();
        QSqlQuery count = m_database.query();
        count.prepare(QStringLiteral("SELECT COUNT(*) FROM audit"));
        const qint64 rows = m_database.read(count) && count.next() ? count.value(0).toLongLong() : 0;
        if (used <= m_limits.maxBytes || rows == 0)
            break;
        // Rounded up to whole rows. With a limit of 1000 bytes, 1100 in use and 110 rows, the
        // target is 900, the excess 200 and a row takes 10, so the 20 oldest go.
        const qint64 excess = used - m_limits.maxBytes * kRefillPercent / 100;
        const qint64 perRow = std::max<qint64>(1, used / rows);
        QSqlQuery q = m_database.query();
        q.prepare(QStringLiteral("DELETE FROM audit WHERE id IN (SELECT id FROM audit ORDER BY id LIMIT ?)"));
        q.addBindValue(std::clamp<qint64>((excess + perRow - 1) / perRow, 1, rows));
        ok = m_database.run(q);
        oldest += q.numRowsAffected();
    }
    if (oldest > 0)
        removed << QStringLiteral("the %1 oldest rows to stay within %2 KiB").arg(oldest).arg(m_limits.maxBytes >> 10);
    AuditRow note;
    note.user = kProgramUser;
    note.channel = Channel::Program;
    note.request = QStringLiteral("keep the audit log within %1 days and %2 KiB")
                       .arg(AuditLimits::kKeepDays)
                       .arg(m_limits.maxBytes >> 10);
    // Reads, for example, "removed 12 rows older than 400 days and the 20 oldest rows to stay
    // within 65536 KiB".
    note.reason = QStringLiteral("removed ") + removed.join(QStringLiteral(" and "));
    // Uses insert(), not append(), which would begin a second transaction and call this method
    // again. Each early return here undoes the removals, so no row disappears without its note.
    if (!ok || removed.isEmpty() || !insert(note) || !removal.commit())
        return false;
    qCInfo(lcUsers).noquote() << "audit log:" << note.reason;
    return true;
}

// An empty answer can mean no match or a failed query.
std::vector<AuditRow> AuditLog::rows(const AuditFilter& filter) const
{
    QStringList where;
    QVariantList values;
    // Adds condition and value together, so that the placeholders and the bound values stay in
    // step.
    const auto add = [&](const QString& condition, const QVariant& value) {
        where << condition;
        values << value;
    };
    if (filter.sinceMs)
        add(QStringLiteral("at_ms >= ?"), *filter.sinceMs);
    if (filter.untilMs)
        add(QStringLiteral("at_ms < ?"), *filter.untilMs);
    // The audit table's user column compares by case, unlike the names in users and tokens, so the
    // query itself asks for NOCASE.
    if (!filter.user.isEmpty())
        add(QStringLiteral("user = ? COLLATE NOCASE"), filter.user);
    if (filter.channel)
        add(QStringLiteral("channel = ?"), channelName(*filter.channel));
    if (filter.result)
        add(QStringLiteral("result = ?"), resultName(*filter.result));
    QString statement = QStringLiteral("SELECT %1 FROM audit").arg(kColumns);
    if (!where.isEmpty())
        statement += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // By id rather than time, so the order of writing holds even when the clock was set back.
    statement += QStringLiteral(" ORDER BY id");
    std::vector<AuditRow> found;
    QSqlQuery q = m_database.query();
    if (!q.prepare(statement))
        return found;
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!m_database.read(q))
        return found;
    while (q.next()) {
        // A stored word the tables do not know still gives a row, shown as Program or Failed,
        // rather than hiding the entry.
        found.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
            channelFromName(q.value(3).toString()).value_or(Channel::Program), q.value(4).toString(),
            resultFromName(q.value(5).toString()).value_or(Result::Failed), q.value(6).toString(), q.value(7).toInt(),
            q.value(8).toInt(), static_cast<quint64>(q.value(9).toLongLong())});
    }
    return found;
}

QByteArray auditCsv(const std::vector<AuditRow>& rows)
{
    QString text = QStringLiteral("id,time,user,channel,request,result,reason,sent,not_sent,ticket\r\n");
    for (const AuditRow& row : rows) {
        // Same order as the header line. Numbers, times and result names hold nothing that needs
        // quoting.
        const QStringList fields{QString::number(row.id), utcText(row.atMs), csvField(row.user),
            csvField(channelName(row.channel)), csvField(row.request), resultName(row.result), csvField(row.reason),
            QString::number(row.sent), QString::number(row.notSent), QString::number(row.ticket)};
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QByteArray auditJson(const std::vector<AuditRow>& rows)
{
    QJsonArray array;
    for (const AuditRow& row : rows) {
        // Text goes out unchanged, without the apostrophe of the CSV. QJsonObject sorts its keys,
        // so the order here is not that of the output.
        array.append(QJsonObject{{QStringLiteral("id"), row.id}, {QStringLiteral("time"), utcText(row.atMs)},
            {QStringLiteral("user"), row.user}, {QStringLiteral("channel"), channelName(row.channel)},
            {QStringLiteral("request"), row.request}, {QStringLiteral("result"), resultName(row.result)},
            {QStringLiteral("reason"), row.reason}, {QStringLiteral("sent"), row.sent},
            {QStringLiteral("notSent"), row.notSent}, {QStringLiteral("ticket"), static_cast<qint64>(row.ticket)}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QString auditLine(const AuditRow& row)
{
    // One arg() call fills all five places at once, so a "%1" typed in a request stays as it is.
    // With everything set, a line ends like "incomplete: 2 stopped (5 sent, 2 not sent) [ticket
    // 7]".
    QString line
        = QStringLiteral("%1  %2  %3  %4  %5")
              .arg(QDateTime::fromMSecsSinceEpoch(row.atMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                  row.user, channelName(row.channel), row.request, resultName(row.result));
    if (!row.reason.isEmpty())
        line += QStringLiteral(": ") + row.reason;
    if (row.sent > 0 || row.notSent > 0)
        line += QStringLiteral(" (%1 sent, %2 not sent)").arg(row.sent).arg(row.notSent);
    if (row.ticket != 0)
        line += QStringLiteral(" [ticket %1]").arg(row.ticket);
    return line;
}

} // namespace tessara::users
