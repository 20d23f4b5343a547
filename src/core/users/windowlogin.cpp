/*
 * Checks logins and password changes at the window and turns each result into an Answer. Both
 * paths open the database on first use, ask Accounts to authenticate, and leave through
 * answered(), which writes the audit row before the caller gets the result. The settings are
 * loaded again at each login, while the database, accounts and audit log are created once and
 * kept.
 */
#include "core/users/windowlogin.h"

#include "core/link/logging.h"

namespace tessara::users {

WindowLogin::WindowLogin(const files::DataDir& dataDir)
    : m_databasePath(Database::pathIn(dataDir))
    , m_stored(dataDir.settingsFile())
{
}

// Members go in reverse order of declaration: the audit log and the accounts before the database
// and settings they were built on.
WindowLogin::~WindowLogin() = default;

void WindowLogin::open()
{
    if (m_database)
        return;
    m_stored.load();
    m_database = std::make_unique<Database>(m_databasePath);
    m_accounts = std::make_unique<Accounts>(*m_database, m_stored);
    m_audit = std::make_unique<AuditLog>(*m_database, auditLimits(m_stored));
}

bool WindowLogin::hasUsers()
{
    open();
    return m_accounts->hasUsers();
}

WindowLogin::Answer WindowLogin::login(const QString& name, const QString& password)
{
    open();
    // Decided once, so that the audited name, the request text and the returned user agree even if
    // a user is added during the login.
    const bool byName = m_accounts->hasUsers();
    const QString user = byName ? auditedName(name) : desktopUser();
    const QString request = byName ? QStringLiteral("login") : QStringLiteral("login as administrator");
    // Settings that cannot be loaded refuse the login before authenticate() is called, for named
    // users too.
    if (!m_stored.load())
        return answered({Outcome::Refused, m_stored.error(), {}, {}}, user, request);
    if (!byName && m_stored.text(files::Setting::Password).isEmpty())
        return answered(
            {Outcome::NoPasswordSet, QStringLiteral("no administrator password is set"), {}, {}}, user, request);
    const Check check = m_accounts->authenticate(name, password, QString::fromLatin1(kSource));
    if (!check.accepted())
        return answered({Outcome::Refused, check.refusal, check.wait, {}}, user, request);
    const QString loggedIn = byName ? check.identity->name : QString();
    switch (check.identity->role) {
    case Role::Administrator:
        return answered({Outcome::Administrator, {}, {}, loggedIn}, user, request);
    case Role::Operator:
        return answered({Outcome::Operator, {}, {}, loggedIn}, user, request);
    case Role::Viewer:
        // The password was right, but ViewerOnly carries no user name and answered() records it as
        // refused.
        break;
    }
    return answered({Outcome::ViewerOnly, QStringLiteral("a viewer may only look"), {}, {}}, user, request);
}

WindowLogin::Answer WindowLogin::changePassword(
    const QString& name, const QString& oldPassword, const QString& newPassword)
{
    open();
    const QString user = auditedName(name);
    const QString request = QStringLiteral("user passwd %1").arg(user);
    // The new password is judged first, so an unacceptable one is turned down without the old one
    // being tried.
    if (const QString problem = Accounts::passwordProblem(newPassword); !problem.isEmpty())
        return answered({Outcome::Refused, problem, {}, {}}, user, request);
    const Check check = m_accounts->authenticate(name, oldPassword, QString::fromLatin1(kSource));
    if (!check.accepted())
        return answered({Outcome::Refused, check.refusal, check.wait, {}}, user, request);
    QString problem;
    if (!m_accounts->setPassword(check.identity->name, newPassword, &problem))
        return answered({Outcome::Refused, problem, {}, {}}, user, request);
    const Outcome role = check.identity->role == Role::Administrator ? Outcome::Administrator : Outcome::Operator;
    return answered({role, {}, {}, check.identity->name}, user, request);
}

// A name that is no user's is not written down: it may be a password typed into the name box.
QString WindowLogin::auditedName(const QString& name) const
{
    // The comparison is exact, so a name typed in another case than the stored one is audited as
    // unknown.
    for (const UserInfo& known : m_accounts->users()) {
        if (known.name == name)
            return name;
    }
    return QStringLiteral("(unknown name)");
}

QString WindowLogin::storedPassword()
{
    // Needs no open(): only the settings file is read, not the database.
    m_stored.load();
    return m_stored.text(files::Setting::Password);
}

WindowLogin::Answer WindowLogin::answered(Answer answer, const QString& user, const QString& request)
{
    // NoPasswordSet and ViewerOnly also count as refused in the log, with the answer's reason
    // telling them apart.
    const bool done = answer.outcome == Outcome::Administrator || answer.outcome == Outcome::Operator;
    AuditRow row;
    row.user = user;
    row.channel = Channel::Window;
    row.request = request;
    row.result = done ? Result::Done : Result::Refused;
    row.reason = answer.reason;
    // Only the first failure is kept and logged. The answer is returned either way, so a failing
    // audit log does not block a login.
    if (!m_audit->append(row) && m_auditOff.isEmpty()) {
        m_auditOff = m_audit->error();
        qCWarning(lcUsers).noquote() << "the audit log is off:" << m_auditOff;
    }
    return answer;
}

QString WindowLogin::auditOffNotice()
{
    // Asking before any failure does not use up the notice; it is given at the first call after
    // one.
    if (m_auditOff.isEmpty() || m_auditOffSaid)
        return {};
    m_auditOffSaid = true;
    return m_auditOff;
}

} // namespace tessara::users
