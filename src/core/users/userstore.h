#pragma once

// tessara.db for one program: the database, its accounts and its audit log, opened from the
// data directory with the limits of the loaded settings. The program (or a tool) owns one and
// hands its parts to the ways in from outside; the settings must outlive it.

#include "core/files/datadir.h"
#include "core/files/settings.h"
#include "core/users/accounts.h"
#include "core/users/auditlog.h"
#include "core/users/database.h"

namespace tessara::users {

class UserStore {
public:
    UserStore(const files::DataDir& data, const files::Settings& settings);
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    [[nodiscard]] Database& database() { return m_database; }
    [[nodiscard]] Accounts& accounts() { return m_accounts; }
    [[nodiscard]] AuditLog& audit() { return m_audit; }

private:
    Database m_database;
    Accounts m_accounts;
    AuditLog m_audit;
};

} // namespace tessara::users
