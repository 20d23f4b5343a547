/*
 * Keeps named users and access tokens in the database and decides whom a login or a token belongs
 * to. Changes check their input and make any hash first, then read and write inside a transaction
 * that is committed last. Logins and token checks share one throttle keyed by source: it is asked
 * for a wait before a secret is compared, and told the outcome afterwards. While no user is
 * stored, the settings password admits an administrator; the settings file can also hold a token
 * beside those in the table. Failures come back as text through the problem pointer, which must
 * not be null.
 */
#include "core/users/accounts.h"

#include "core/link/logging.h"
#include "core/system/adminpassword.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>

namespace tessara::users {

namespace {

const QString kTokenPrefix = QStringLiteral("tsr_");
// The first characters after the prefix find the token's row; the rest stay secret.
constexpr qsizetype kLookupLength = 8;
// Four characters of prefix, then base64's four characters for every three bytes: 24 bytes would
// give 4 + 32 = 36. The sum is exact without padding only for a byte count divisible by three.
constexpr qsizetype kTokenLength = 4 + (Accounts::kTokenRandomBytes * 4) / 3;
// A token's last use is written at most this often, so checks do not each cost a write.
constexpr qint64 kLastUsedStepMs = 60'000;

QString newToken()
{
    // Filled as 32-bit words because fillRange() writes those, then read as bytes; the byte count
    // must therefore be a multiple of four as well.
    std::array<quint32, Accounts::kTokenRandomBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), Accounts::kTokenRandomBytes);
    return kTokenPrefix
        + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The user of that name (names compare in any case), or all.end().
std::vector<UserInfo>::const_iterator findUser(const std::vector<UserInfo>& all, const QString& name)
{
    return std::find_if(
        all.begin(), all.end(), [&](const UserInfo& u) { return u.name.compare(name, Qt::CaseInsensitive) == 0; });
}

// The list must be the one the user was found in and must be read in the transaction that makes
// the change, or the count may be out of date.
bool isLastAdministrator(const std::vector<UserInfo>& all, const UserInfo& user)
{
    return user.role == Role::Administrator
        && std::count_if(all.begin(), all.end(), [](const UserInfo& u) { return u.role == Role::Administrator; }) == 1;
}

QString lookupOf(const QString& token)
{
    return token.mid(kTokenPrefix.size(), kLookupLength);
}

// A hash to compare against when the name is unknown, so that an unknown name takes as long to
// refuse as a wrong password.
const QString& standInHash()
{
    static const QString hash = system::hashPassword(QStringLiteral("no such user"));
    return hash;
}

// Returns false so that a caller can set the reason and leave in one expression, as in
// "change.commit() || refuse(...)".
bool refuse(QString* problem, const QString& reason)
{
    *problem = reason;
    return false;
}

// Values fill the question marks by position, so their order must follow the statement's. Nothing
// is executed here: the caller picks m_database.read() or run().
bool bindAll(QSqlQuery& query, const QString& statement, const std::vector<QVariant>& values)
{
    if (!query.prepare(statement))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return true;
}

} // namespace

Accounts::Accounts(Database& database, const files::Settings& settings, SteadyClock steady, WallClock wall)
    : m_database(database)
    , m_settings(settings)
    , m_wall(std::move(wall))
    , m_throttle(std::move(steady))
{
}

// An empty result means the name is acceptable. The length counts UTF-16 units.
QString Accounts::nameProblem(QStringView name)
{
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return QStringLiteral("a name is 1 to %1 characters").arg(kMaxNameLength);
    for (const QChar c : name) {
        // Letters and digits of any script pass, but a character stored as a surrogate pair is
        // refused, since neither half is a letter by itself.
        if (!c.isLetterOrNumber() && !QStringView(u"._-@").contains(c))
            return QStringLiteral("a name is made of letters, digits, '.', '_', '-' and '@'");
    }
    return {};
}

QString Accounts::passwordProblem(QStringView password)
{
    if (password.size() < kMinPasswordLength || password.size() > kMaxPasswordLength)
        return QStringLiteral("a password is %1 to %2 characters").arg(kMinPasswordLength).arg(kMaxPasswordLength);
    return {};
}

// True means the caller must stop, with the reason already in problem; problem is left alone when
// the database is open.
bool Accounts::databaseMissing(QString* problem) const
{
    if (m_database.isOpen())
        return false;
    *problem = m_database.error();
    return true;
}

std::vector<UserInfo> Accounts::users() const
{
    std::vector<UserInfo> found;
    QSqlQuery q = m_database.query();
    if (!q.prepare(QStringLiteral("SELECT name, role, created_ms, changed_ms FROM users ORDER BY name"))
        || !m_database.read(q))
        return found;
    while (q.next()) {
        // A role name that is not recognised is listed as Viewer here, while storedUser() refuses
        // such a row, so that user is shown but cannot log in.
        const std::optional<Role> role = roleFromName(q.value(1).toString());
        found.push_back(
            {q.value(0).toString(), role.value_or(Role::Viewer), q.value(2).toLongLong(), q.value(3).toLongLong()});
    }
    return found;
}

bool Accounts::hasUsers() const
{
    QSqlQuery q = m_database.query();
    return q.prepare(QStringLiteral("SELECT 1 FROM users LIMIT 1")) && m_database.read(q) && q.next();
}

// The hash is made before the transaction opens, so the transaction does not last through the
// hashing. The checks and the insert then share it, and an early return leaves without a commit.
bool Accounts::addUser(const QString& name, Role role, const QString& password, QString* problem)
{
    const std::optional<QString> hash = hashOf(password, nameProblem(name), problem);
    if (!hash)
        return false;
    Transaction change(m_database);
    if (!change.isActive())
        return refuse(problem, m_database.error());
    // Once a user exists, authenticate() no longer tries the settings password, so that first user
    // has to be one who can manage the rest.
    if (!hasUsers() && role != Role::Administrator)
        return refuse(
            problem, QStringLiteral("the first user must be an administrator, or no one could manage the others"));
    if (storedUser(name))
        return refuse(problem, QStringLiteral("the user %1 exists already").arg(name));
    const qint64 now = m_wall();
    QSqlQuery q = m_database.query();
    if (!execute(q,
            QStringLiteral("INSERT INTO users (name, role, hash, created_ms, changed_ms) VALUES (?, ?, ?, ?, ?)"),
            {name, roleName(role), *hash, now, now})
        || !change.commit())
        return refuse(problem, m_database.error());
    return true;
}

bool Accounts::removeUser(const QString& name, QString* problem)
{
    if (databaseMissing(problem))
        return false;
    Transaction change(m_database);
    if (!change.isActive())
        return refuse(problem, m_database.error());
    // target points into this list, so the list has to stay unchanged until the last use of
    // target.
    const std::vector<UserInfo> all = users();
    const auto target = findUser(all, name);
    if (target == all.end())
        return refuse(problem, QStringLiteral("there is no user %1").arg(name));
    // A sole administrator may go when nobody else is left, because the empty table brings the
    // settings password back into use. With one administrator and one viewer the viewer has to go
    // first.
    if (isLastAdministrator(all, *target) && all.size() > 1)
        return refuse(
            problem, QStringLiteral("%1 is the last administrator; remove the other users first").arg(target->name));
    QSqlQuery q = m_database.query();
    if (!execute(q, QStringLiteral("DELETE FROM users WHERE name = ?"), {name}) || !change.commit())
        return refuse(problem, m_database.error());
    return true;
}

bool Accounts::setPassword(const QString& name, const QString& password, QString* problem)
{
    // There is no new name to judge, so the earlier problem is empty and only the password rules
    // and the database can refuse.
    const std::optional<QString> hash = hashOf(password, {}, problem);
    if (!hash)
        return false;
    Transaction change(m_database);
    QSqlQuery q = m_database.query();
    if (!change.isActive()
        || !execute(
            q, QStringLiteral("UPDATE users SET hash = ?, changed_ms = ? WHERE name = ?"), {*hash, m_wall(), name}))
        return refuse(problem, m_database.error());
    // An UPDATE that finds no row still succeeds, so the row count is what tells an unknown name
    // from a changed password.
    if (q.numRowsAffected() != 1)
        return refuse(problem, QStringLiteral("there is no user %1").arg(name));
    return change.commit() || refuse(problem, m_database.error());
}

bool Accounts::setRole(const QString& name, Role role, QString* problem)
{
    if (databaseMissing(problem))
        return false;
    Transaction change(m_database);
    if (!change.isActive())
        return refuse(problem, m_database.error());
    const std::vector<UserInfo> all = users();
    const auto target = findUser(all, name);
    if (target == all.end())
        return refuse(problem, QStringLiteral("there is no user %1").arg(name));
    // Stricter than removeUser(): even a lone administrator cannot be demoted, because the table
    // would still hold a user, the settings password would stay out of use and nobody could manage
    // accounts.
    if (role != Role::Administrator && isLastAdministrator(all, *target))
        return refuse(problem,
            QStringLiteral("%1 is the last administrator; make another user an administrator first").arg(target->name));
    QSqlQuery q = m_database.query();
    if (!execute(q, QStringLiteral("UPDATE users SET role = ? WHERE name = ?"), {roleName(role), name})
        || !change.commit())
        return refuse(problem, m_database.error());
    return true;
}

// Reports the first problem in a fixed order: the caller's earlier one, the secret's length, a
// closed database, then a failed hash. On success problem is left empty. The database is tested
// before hashing, so no hash is made that could not be stored.
std::optional<QString> Accounts::hashOf(const QString& secret, const QString& earlierProblem, QString* problem) const
{
    *problem = earlierProblem.isEmpty() ? passwordProblem(secret) : earlierProblem;
    if (!problem->isEmpty() || databaseMissing(problem))
        return std::nullopt;
    QString hash = system::hashPassword(secret);
    if (hash.isEmpty()) {
        *problem = QStringLiteral("the crypt library cannot make a hash");
        return std::nullopt;
    }
    return hash;
}

// False covers both a statement that cannot be prepared and one that fails to run; callers take
// the reason from m_database.error().
bool Accounts::execute(QSqlQuery& query, const QString& statement, const std::vector<QVariant>& values)
{
    return bindAll(query, statement, values) && m_database.run(query);
}

// Nothing comes back for an unknown name, a failed read or an unrecognised role alike. The
// identity carries the name as the table spells it, not as the caller typed it.
std::optional<std::pair<Identity, QString>> Accounts::storedUser(const QString& name) const
{
    QSqlQuery q = m_database.query();
    if (!bindAll(q, QStringLiteral("SELECT name, role, hash FROM users WHERE name = ?"), {name}) || !m_database.read(q)
        || !q.next())
        return std::nullopt;
    const std::optional<Role> role = roleFromName(q.value(1).toString());
    if (!role)
        return std::nullopt;
    return std::pair{Identity{q.value(0).toString(), *role}, q.value(2).toString()};
}

// The shared end of a failed login or token check. An empty name stands for a token, whose text is
// never passed in and so does not reach the log.
Check Accounts::refused(const QString& what, const QString& name, const QString& source)
{
    Check check;
    // The throttle is told first: its answer becomes the wait handed to the caller, and the log
    // line below asks for the counts after this failure.
    check.wait = m_throttle.failed(source);
    check.refusal = what;
    qCWarning(lcUsers).noquote() << QStringLiteral("refused %1%2 from %3 (%4 in a row, %5 in all)")
                                        .arg(name.isEmpty() ? QStringLiteral("a token")
                                                            : QStringLiteral("the login of "),
                                            name.left(kMaxNameLength), source)
                                        .arg(m_throttle.failuresInRow(source))
                                        .arg(m_throttle.totalFailures());
    return check;
}

Check Accounts::authenticate(const QString& name, const QString& password, const QString& source)
{
    // A source that has to wait is turned away before any hashing, and the try is not reported as
    // a failure. The seconds are rounded up so that the message never says 0: 1 ms gives 1 s and
    // 1500 ms gives 2 s.
    if (const auto wait = m_throttle.waitFor(source); wait.count() > 0)
        return {std::nullopt,
            QStringLiteral("too many wrong tries; try again in %1 s").arg((wait.count() + 999) / 1000), wait};
    std::optional<Identity> identity;
    // Only a known name is logged: an unknown one may be a password typed in the wrong box.
    QString logged = QStringLiteral("an unknown name");
    if (hasUsers()) {
        const auto stored = storedUser(name);
        // The comparison runs whether or not the name was found; testing stored first would skip
        // the hashing for unknown names and make them quicker to refuse.
        const bool matches = system::matchesHash(password, stored ? stored->second : standInHash());
        if (stored)
            logged = stored->first.name;
        if (stored && matches)
            identity = stored->first;
    } else if (system::CheckAdminPassword(password, m_settings.text(files::Setting::Password))) {
        // With no users stored only the password counts: whatever name was typed, the identity is
        // the fixed administrator name.
        identity = Identity{QString::fromLatin1(kAdministratorName), Role::Administrator};
    } else {
        logged = QString::fromLatin1(kAdministratorName);
    }
    // Both causes get the same words, so the answer does not tell whether the name exists.
    if (!identity)
        return refused(QStringLiteral("wrong name or password"), logged, source);
    m_throttle.succeeded(source);
    return {identity, {}, {}};
}

// Returns the token's plain text, and this is the one time it can be had: the table keeps only its
// lookup part and its hash.
std::optional<QString> Accounts::addToken(const QString& name, Role role, QString* problem)
{
    QString earlier = nameProblem(name);
    // The name is reserved because tokens() lists the settings token under it and stillIssued()
    // recognises that token by name alone.
    if (earlier.isEmpty() && name.compare(QLatin1String(kControlTokenName), Qt::CaseInsensitive) == 0)
        earlier = QStringLiteral("\"control\" is the settings file's token (tessara-ctl set-token)");
    const QString token = newToken();
    // The token goes through the password rules too, so kTokenLength has to lie between
    // kMinPasswordLength and kMaxPasswordLength, or no token could be issued.
    const std::optional<QString> hash = hashOf(token, earlier, problem);
    if (!hash)
        return std::nullopt;
    Transaction change(m_database);
    const std::vector<TokenInfo> existing = tokens();
    // Names that differ only in case count as the same, so "Panel" and "panel" cannot both be
    // issued.
    if (std::any_of(existing.begin(), existing.end(),
            [&](const TokenInfo& t) { return t.name.compare(name, Qt::CaseInsensitive) == 0; })) {
        *problem = QStringLiteral("the token %1 exists already").arg(name);
        return std::nullopt;
    }
    QSqlQuery q = m_database.query();
    if (!change.isActive()
        || !execute(q,
            QStringLiteral("INSERT INTO tokens (name, role, lookup, hash, created_ms) VALUES (?, ?, ?, ?, ?)"),
            {name, roleName(role), lookupOf(token), *hash, m_wall()})
        || !change.commit()) {
        *problem = m_database.error();
        return std::nullopt;
    }
    return token;
}

std::vector<TokenInfo> Accounts::tokens() const
{
    std::vector<TokenInfo> found;
    // The settings token has no row, so it is listed first with a creation time of 0 and no last
    // use. A failed read of the table still returns this entry.
    if (!m_settings.text(files::Setting::ControlToken).isEmpty())
        found.push_back({QString::fromLatin1(kControlTokenName), Role::Operator, 0, std::nullopt, true});
    QSqlQuery q = m_database.query();
    if (!q.prepare(QStringLiteral("SELECT name, role, created_ms, last_used_ms FROM tokens ORDER BY name"))
        || !m_database.read(q))
        return found;
    while (q.next()) {
        TokenInfo token{q.value(0).toString(), roleFromName(q.value(1).toString()).value_or(Role::Viewer),
            q.value(2).toLongLong(), std::nullopt, false};
        // A null column means the token has not been used; lastUsedMs then stays empty instead of
        // turning into time 0.
        if (!q.value(3).isNull())
            token.lastUsedMs = q.value(3).toLongLong();
        found.push_back(std::move(token));
    }
    return found;
}

// Deleting the row is enough to end the token: tokenOwner() and stillIssued() both look the row up
// anew on each call.
bool Accounts::revokeToken(const QString& name, QString* problem)
{
    if (name.compare(QLatin1String(kControlTokenName), Qt::CaseInsensitive) == 0)
        return refuse(
            problem, QStringLiteral("\"control\" is the settings file's token; change it with tessara-ctl set-token"));
    if (databaseMissing(problem))
        return false;
    Transaction change(m_database);
    QSqlQuery q = m_database.query();
    if (!change.isActive() || !execute(q, QStringLiteral("DELETE FROM tokens WHERE name = ?"), {name}))
        return refuse(problem, m_database.error());
    if (q.numRowsAffected() != 1)
        return refuse(problem, QStringLiteral("there is no token %1").arg(name));
    return change.commit() || refuse(problem, m_database.error());
}

std::optional<Identity> Accounts::tokenOwner(const QString& token)
{
    // Prefix and length are tested before the table is asked. The lookup part only finds the row;
    // the hash of the whole token decides.
    if (token.startsWith(kTokenPrefix) && token.size() == kTokenLength) {
        QSqlQuery q = m_database.query();
        if (bindAll(q, QStringLiteral("SELECT name, role, hash, last_used_ms FROM tokens WHERE lookup = ?"),
                {lookupOf(token)})
            && m_database.read(q) && q.next() && system::matchesHash(token, q.value(2).toString())) {
            const Identity owner{q.value(0).toString(), roleFromName(q.value(1).toString()).value_or(Role::Viewer)};
            const qint64 now = m_wall();
            // With a last use stored as 100000, a check at 159999 writes nothing and one at 160000
            // writes. A failed write is ignored, since the token has already proved itself.
            if (q.value(3).isNull() || now - q.value(3).toLongLong() >= kLastUsedStepMs) {
                Transaction touch(m_database);
                QSqlQuery update = m_database.query();
                if (touch.isActive()
                    && execute(
                        update, QStringLiteral("UPDATE tokens SET last_used_ms = ? WHERE name = ?"), {now, owner.name}))
                    touch.commit();
            }
            return owner;
        }
    }
    // Reached by text of another form as well as by a token the table did not accept, so the
    // settings token need not look like an issued one.
    if (system::matchesHash(token, m_settings.text(files::Setting::ControlToken)))
        return Identity{QString::fromLatin1(kControlTokenName), Role::Operator};
    return std::nullopt;
}

// For a token that checkToken() has already accepted: it compares no hash and does not touch the
// throttle. A revoked token gives false, and so does one whose stored role no longer equals the
// role in who.
bool Accounts::stillIssued(const QString& token, const Identity& who) const
{
    if (who.name == QLatin1String(kControlTokenName))
        return true; // the settings file's token, read once for the run
    QSqlQuery q = m_database.query();
    return bindAll(q, QStringLiteral("SELECT name, role FROM tokens WHERE lookup = ?"), {lookupOf(token)})
        && m_database.read(q) && q.next() && q.value(0).toString() == who.name
        && roleFromName(q.value(1).toString()) == who.role;
}

// Follows the same steps as authenticate() with the same throttle, so wrong tokens and wrong
// passwords from one source are reported to it together. The owner comes back with an empty
// refusal and no wait.
Check Accounts::checkToken(const QString& token, const QString& source)
{
    if (const auto wait = m_throttle.waitFor(source); wait.count() > 0)
        return {std::nullopt,
            QStringLiteral("too many wrong tokens; try again in %1 s").arg((wait.count() + 999) / 1000), wait};
    std::optional<Identity> owner = tokenOwner(token);
    if (!owner)
        return refused(QStringLiteral("wrong token"), {}, source);
    m_throttle.succeeded(source);
    return {owner, {}, {}};
}

} // namespace tessara::users
