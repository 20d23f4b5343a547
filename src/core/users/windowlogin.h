#pragma once

// The login at the program's window: by name and password while users exist, else with the
// settings file's administrator password. The stored password is read from the file at each
// try, so one set from outside (tessara-ctl set-password) counts at once. Failures are slowed
// for the source "window" as every other way in is, and every try leaves an audit row under the
// name given, or under the desktop user while no users exist; never the password.
//
// The database is opened at the first use. When it cannot be, the login falls back as Accounts
// does and auditOffNotice() says so, once.

#include "core/files/datadir.h"
#include "core/files/settings.h"
#include "core/users/accounts.h"
#include "core/users/auditlog.h"
#include "core/users/database.h"

#include <QString>

#include <chrono>
#include <memory>

namespace tessara::users {

class WindowLogin {
public:
    static constexpr const char* kSource = "window";

    enum class Outcome {
        Administrator,
        Operator,
        Refused,       // wrong name or password, or too many tries (reason says which)
        NoPasswordSet, // no users and no administrator password: nothing could log in
        ViewerOnly,    // the user may only look: the window's role stays as it was lowered to
    };
    struct Answer {
        Outcome outcome = Outcome::Refused;
        QString reason;                    // for a refusal, in words
        std::chrono::milliseconds wait{0}; // before the window takes the next try
        QString user;                      // who logged in by name, as stored; empty otherwise
    };

    explicit WindowLogin(const files::DataDir& dataDir);
    ~WindowLogin();
    WindowLogin(const WindowLogin&) = delete;
    WindowLogin& operator=(const WindowLogin&) = delete;

    // Whether logins go by name; asks the database each time, so a user added from outside counts.
    [[nodiscard]] bool hasUsers();
    Answer login(const QString& name, const QString& password);
    // Changes the password of a user logged in by name, once the old one is checked as a login
    // checks it (wrong tries slow the next ones). The row names the user, never a password.
    Answer changePassword(const QString& name, const QString& oldPassword, const QString& newPassword);
    // The settings file's administrator password (its stored form) as the file holds it now.
    [[nodiscard]] QString storedPassword();
    // Why no audit row could be written ("PATH: reason"), the first time; empty after that.
    [[nodiscard]] QString auditOffNotice();

private:
    [[nodiscard]] QString auditedName(const QString& name) const;
    void open();
    [[nodiscard]] Answer answered(Answer answer, const QString& user, const QString& request);

    QString m_databasePath;
    files::Settings m_stored; // read again at each try
    std::unique_ptr<Database> m_database;
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<AuditLog> m_audit;
    QString m_auditOff;
    bool m_auditOffSaid = false;
};

} // namespace tessara::users
