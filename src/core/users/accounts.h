#pragma once

// The people and programs that may use the program: users (a name, a role, a password kept as
// a yescrypt hash) and program tokens (a name, a role, a random token kept as a salted hash
// only and shown once when made). Both live in tessara.db.
//
// Until the first user is added, the settings file's administrator password is the
// administrator's, and the [Control] token of the settings file is always an operator token
// named "control". Wrong passwords and tokens are counted per source and slowed (see
// FailureThrottle); each is logged on tessara.users without the secret.

#include "core/files/settings.h"
#include "core/users/database.h"
#include "core/users/roles.h"
#include "core/users/throttle.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <chrono>
#include <optional>
#include <vector>

namespace tessara::users {

struct UserInfo {
    QString name;
    Role role = Role::Viewer;
    qint64 createdMs = 0;
    qint64 changedMs = 0; // the last change of the password
};

struct TokenInfo {
    QString name;
    Role role = Role::Viewer;
    qint64 createdMs = 0;             // 0 for the settings file's token
    std::optional<qint64> lastUsedMs; // to the minute
    bool inSettingsFile = false;      // the [Control] token
};

struct Identity {
    QString name;
    Role role = Role::Viewer;
};

// The answer to a password or a token: who it is, or why not and how long the source waits.
struct Check {
    std::optional<Identity> identity;
    QString refusal;
    std::chrono::milliseconds wait{0}; // before this source's next try is checked

    [[nodiscard]] bool accepted() const { return identity.has_value(); }
};

class Accounts {
public:
    static constexpr qsizetype kMaxNameLength = 64;
    static constexpr qsizetype kMinPasswordLength = 8;
    static constexpr qsizetype kMaxPasswordLength = 128;
    static constexpr qsizetype kTokenRandomBytes = 24; // 192 bits, 144 of them secret
    static constexpr const char* kControlTokenName = "control";
    static constexpr const char* kAdministratorName = "administrator"; // before any user exists

    // settings gives the old administrator password and the [Control] token; both are read at
    // each check, so a reloaded file counts at once.
    Accounts(Database& database, const files::Settings& settings, SteadyClock steady = &std::chrono::steady_clock::now,
        WallClock wall = &systemMs);

    // Why a name or a password cannot be used, in words; empty when it can. Names are 1 to 64
    // letters, digits, '.', '_', '-' and '@'; passwords 8 to 128 characters.
    [[nodiscard]] static QString nameProblem(QStringView name);
    [[nodiscard]] static QString passwordProblem(QStringView password);

    [[nodiscard]] std::vector<UserInfo> users() const;
    [[nodiscard]] bool hasUsers() const;
    // While users exist, one of them is an administrator: the first must be one, and the last
    // administrator goes only with the last user.
    bool addUser(const QString& name, Role role, const QString& password, QString* problem);
    bool removeUser(const QString& name, QString* problem);
    bool setPassword(const QString& name, const QString& password, QString* problem);
    // Refused when it would leave no administrator.
    bool setRole(const QString& name, Role role, QString* problem);

    // A login: the user's role, or, while no user exists, the administrator's for the settings
    // file's administrator password (any name).
    [[nodiscard]] Check authenticate(const QString& name, const QString& password, const QString& source);

    // The new token, printable, to be shown once; nothing when it cannot be stored.
    std::optional<QString> addToken(const QString& name, Role role, QString* problem);
    [[nodiscard]] std::vector<TokenInfo> tokens() const;
    bool revokeToken(const QString& name, QString* problem);
    [[nodiscard]] Check checkToken(const QString& token, const QString& source);
    // Whether a token checked before still belongs to who it did: not revoked, not given again
    // to another name or role. A cheap look-up, for a caller that keeps its checks a while.
    [[nodiscard]] bool stillIssued(const QString& token, const Identity& who) const;

    [[nodiscard]] const FailureThrottle& throttle() const { return m_throttle; }

private:
    [[nodiscard]] std::optional<std::pair<Identity, QString>> storedUser(const QString& name) const;
    [[nodiscard]] std::optional<Identity> tokenOwner(const QString& token);
    [[nodiscard]] Check refused(const QString& what, const QString& name, const QString& source);
    [[nodiscard]] bool databaseMissing(QString* problem) const;
    // The hash of a new password or token, or nothing after saying why (earlierProblem first).
    [[nodiscard]] std::optional<QString> hashOf(
        const QString& secret, const QString& earlierProblem, QString* problem) const;
    bool execute(QSqlQuery& query, const QString& statement, const std::vector<QVariant>& values);

    Database& m_database;
    const files::Settings& m_settings;
    WallClock m_wall;
    FailureThrottle m_throttle;
};

} // namespace tessara::users
