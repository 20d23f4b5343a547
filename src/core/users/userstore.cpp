/*
 * Builds the database first, then the accounts and the audit log that both use it.
 */
#include "core/users/userstore.h"

namespace tessara::users {

UserStore::UserStore(const files::DataDir& data, const files::Settings& settings)
    : m_database(Database::pathIn(data))
    , m_accounts(m_database, settings)
    , m_audit(m_database, auditLimits(settings))
{
}

} // namespace tessara::users
