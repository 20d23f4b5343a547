#pragma once

// The audit log: one row for each operation that can send, each login and failed login and each
// change of users, tokens or settings, written (one INSERT in its own transaction) before the
// caller answers. Rows are only ever added; the oldest go when they are older than kKeepDays
// or the database outgrows [Audit] MaxMiB, and the log says so in a row of its own.
//
// When the database cannot be written, isLogging() is false and error() says why; a caller
// refuses the operations that would go unlogged only when required() ([Audit] Required=1).

#include "core/files/settings.h"
#include "core/link/planrunner.h"
#include "core/users/database.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tessara::users {

// Which way a request came. The names are stored, so they never change.
enum class Channel {
    Window,
    ControlSocket,
    Tcp,
    CommandLine,
    Schedule,
    Http,
    Mqtt,
    Program, // the program itself: the log's own retention rows
};
[[nodiscard]] QString channelName(Channel channel);
[[nodiscard]] std::optional<Channel> channelFromName(QStringView name);

enum class Result {
    Done,       // everything done and sent
    Refused,    // not done: not allowed, wrong password, bad request (the reason says which)
    Incomplete, // some commands not sent (stopped, port closed); the counts and the reason say
    Failed,     // tried and failed (a file that cannot be written ...)
};
[[nodiscard]] QString resultName(Result result);
[[nodiscard]] std::optional<Result> resultFromName(QStringView name);

struct AuditRow {
    qint64 id = 0;   // given by the log, rising
    qint64 atMs = 0; // given by the log: ms since the epoch, UTC
    QString user;    // user, token name, "schedule", or the desktop user at the window
    Channel channel = Channel::Window;
    QString request; // in words, as typed or as the button says
    Result result = Result::Done;
    QString reason; // why refused, what failed, why commands were not sent
    int sent = 0;
    int notSent = 0;
    quint64 ticket = 0; // the plan's ticket in the command monitor; 0 when nothing was queued

    bool operator==(const AuditRow&) const = default;
};

// The row of a sending request whose plan has run: the counts from the runner's report, done
// when every command went out, else incomplete with why the others did not ("2 stopped, 1 port
// closed").
[[nodiscard]] AuditRow withReport(AuditRow row, const link::PlanReport& report);

// The row of a write of the settings file: the keys it changed (never a value), done or failed
// with the reason.
[[nodiscard]] AuditRow settingsRow(const files::SettingsWrite& write);

struct AuditFilter {
    std::optional<qint64> sinceMs = {}; // at or after
    std::optional<qint64> untilMs = {}; // before
    QString user = {};                  // empty: everyone
    std::optional<Channel> channel = {};
    std::optional<Result> result = {};
};

struct AuditLimits {
    static constexpr int kKeepDays = 400;
    qint64 maxBytes = qint64{64} << 20;
    bool required = false;
};
// [Audit] MaxMiB and Required.
[[nodiscard]] AuditLimits auditLimits(const files::Settings& settings);

// The name the desktop session runs under, for rows of the window and the command line.
[[nodiscard]] QString desktopUser();

class AuditLog {
public:
    AuditLog(Database& database, AuditLimits limits, WallClock clock = &systemMs);

    // Writes the row (its id and time given here) and then, when due, removes the oldest.
    // False when it could not be written: error() says why.
    bool append(AuditRow row);
    // Oldest first.
    [[nodiscard]] std::vector<AuditRow> rows(const AuditFilter& filter = {}) const;

    [[nodiscard]] bool isLogging() { return m_database.isWritable(); }
    [[nodiscard]] bool required() const { return m_limits.required; }
    // What a caller asks before an operation: true when it must be refused for want of its row.
    [[nodiscard]] bool refusesUnlogged() { return required() && !isLogging(); }
    [[nodiscard]] const QString& error() const { return m_database.error(); }

private:
    bool keepWithinLimits();
    [[nodiscard]] qint64 usedBytes() const;
    bool insert(const AuditRow& row);

    Database& m_database;
    AuditLimits m_limits;
    WallClock m_clock;
};

// The rows as CSV (RFC 4180, a header line, times in UTC ISO 8601 with ms) and as a JSON array.
[[nodiscard]] QByteArray auditCsv(const std::vector<AuditRow>& rows);
[[nodiscard]] QByteArray auditJson(const std::vector<AuditRow>& rows);
// One line for a terminal: local time, user, channel, request, result.
[[nodiscard]] QString auditLine(const AuditRow& row);

} // namespace tessara::users
