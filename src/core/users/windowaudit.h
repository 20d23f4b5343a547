#pragma once

// The audit rows of what the window itself does. Every plan the window submits (outside a
// remote request, whose way in writes its own row) leaves one row when it has finished: who
// (the user logged in at the window, else the desktop user), the operation as its cause names
// it, done or incomplete with the commands sent and not sent and why, and the plan's ticket.
// A plan whose commands were all left out (their port closed) has its row at once, ticket 0.
// Every write of the settings file the window makes leaves a row naming the keys changed, never
// a value. A row that cannot be written is said once on the log; the window keeps working,
// unless [Audit] Required is 1: then its plans are refused while the log cannot be written.

#include "core/files/settings.h"
#include "core/link/planrunner.h"
#include "core/session/session.h"
#include "core/users/auditlog.h"

#include <QObject>

#include <map>

namespace tessara::users {

class WindowAudit : public QObject {
    Q_OBJECT
public:
    WindowAudit(session::Session& session, AuditLog& audit, QObject* parent = nullptr);
    // Rows for the plans still running say so: their counts are not known.
    ~WindowAudit() override;
    WindowAudit(const WindowAudit&) = delete;
    WindowAudit& operator=(const WindowAudit&) = delete;

private:
    struct Pending {
        AuditRow row;
        int closed = 0; // left out when planned: their port was closed
    };
    [[nodiscard]] AuditRow rowOf(const QString& request) const;
    void planSubmitted(quint64 ticket, int closed, const QString& cause);
    void planFinished(quint64 ticket, const link::PlanReport& report);
    void settingsWritten(const files::SettingsWrite& write);
    void append(const AuditRow& row);

    session::Session& m_session;
    AuditLog& m_audit;
    std::map<quint64, Pending> m_pending;
    bool m_failureSaid = false;
};

} // namespace tessara::users
