/*
 * Turns the session's plan signals and settings writes into audit rows. A submitted plan waits in
 * m_pending under its ticket until the runner reports it finished, and only then is its row
 * completed and appended; ticket 0 and settings writes are appended at once. The session and the
 * audit log are held by reference and used in the destructor, so both must outlive this object.
 */
#include "core/users/windowaudit.h"

#include "core/link/logging.h"

namespace tessara::users {

WindowAudit::WindowAudit(session::Session& session, AuditLog& audit, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_audit(audit)
{
    connect(&session, &session::Session::windowPlanSubmitted, this, &WindowAudit::planSubmitted);
    connect(&session.runner(), &link::PlanRunner::finished, this, &WindowAudit::planFinished);
    session.settings().setWriteObserver([this](const files::SettingsWrite& write) { settingsWritten(write); });
    session.setWindowPlanCheck([this] {
        return m_audit.refusesUnlogged()
            ? QStringLiteral("the audit log cannot be written and is required: ") + m_audit.error()
            : QString();
    });
}

WindowAudit::~WindowAudit()
{
    // Both callbacks capture this, so they are taken out of the session before the members they
    // use are destroyed.
    m_session.settings().setWriteObserver({});
    m_session.setWindowPlanCheck({});
    for (auto& [ticket, pending] : m_pending) {
        pending.row.result = Result::Incomplete;
        pending.row.reason = QStringLiteral("the program ended before the plan had finished; counts not known");
        append(pending.row);
    }
}

AuditRow WindowAudit::rowOf(const QString& request) const
{
    AuditRow row;
    row.user = m_session.windowUser().isEmpty() ? desktopUser() : m_session.windowUser();
    row.channel = Channel::Window;
    row.request = request;
    return row;
}

void WindowAudit::planSubmitted(quint64 ticket, int closed, const QString& cause)
{
    AuditRow row = rowOf(cause);
    row.ticket = ticket;
    if (ticket == 0) {
        link::PlanReport leftOut;
        leftOut.skipped = closed;
        append(withReport(row, leftOut));
        return;
    }
    // The row already holds the user at the moment of submission, so a login or logout while the
    // plan runs does not change whom it names.
    m_pending[ticket] = {row, closed};
}

void WindowAudit::planFinished(quint64 ticket, const link::PlanReport& report)
{
    const auto found = m_pending.find(ticket);
    if (found == m_pending.end())
        return;
    link::PlanReport all = report;
    // Commands left out at planning are added to those the runner skipped: 2 closed and 3 skipped
    // give 5.
    all.skipped += found->second.closed;
    const AuditRow row = withReport(found->second.row, all);
    m_pending.erase(found);
    append(row);
}

void WindowAudit::settingsWritten(const files::SettingsWrite& write)
{
    if (m_session.servesRemoteRequest())
        return;
    AuditRow row = settingsRow(write);
    const AuditRow who = rowOf({});
    row.user = who.user;
    row.channel = who.channel;
    append(row);
}

void WindowAudit::append(const AuditRow& row)
{
    // Each row is still tried after a failure. The flag is not reset, so the warning appears once
    // in the object's lifetime, even if the log recovers and fails again.
    if (m_audit.append(row) || m_failureSaid)
        return;
    m_failureSaid = true;
    qCWarning(lcUsers).noquote() << "the audit log cannot be written:" << m_audit.error();
}

} // namespace tessara::users
