#pragma once

// Audit rows whose every field follows from their number, so that a test can tell a whole row
// from a damaged one.

#include "core/users/auditlog.h"

namespace tessara::test {

inline users::AuditRow numberedRow(int n)
{
    users::AuditRow row;
    row.user = QStringLiteral("writer");
    row.channel = users::Channel::Schedule;
    row.request = QStringLiteral("row %1").arg(n);
    row.result = users::Result::Incomplete;
    row.reason = QString(100 + n % 900, QLatin1Char(static_cast<char>('a' + n % 26)));
    row.sent = n;
    row.notSent = n % 7;
    row.ticket = static_cast<quint64>(n) * 3;
    return row;
}

} // namespace tessara::test
