/*
 * Makes random login tokens and keeps them under the SHA-256 of their text, so the map holds no
 * readable token. issue passes its new token to remember, which also takes tokens made elsewhere,
 * and find hashes its argument to reach the same key. Expired entries leave when find meets them
 * or when makeRoom clears space.
 */
#include "core/http/logintokens.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace tessara::http {

namespace {

constexpr std::size_t kTokenBytes = 32;

QByteArray hashOf(const QString& token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

TokenTable::TokenTable(users::SteadyClock clock)
    : m_clock(std::move(clock))
{
}

QString TokenTable::issue(const users::Identity& who, std::chrono::milliseconds lifetime)
{
    std::array<quint32, kTokenBytes / sizeof(quint32)> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    const QByteArray bytes(reinterpret_cast<const char*>(random.data()), kTokenBytes);
    // 32 bytes give 43 Base64 characters without padding, so a token is 47 characters long with
    // its prefix.
    const QString token = QStringLiteral("tsw_")
        + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    remember(token, who, lifetime);
    return token;
}

void TokenTable::remember(const QString& token, const users::Identity& who, std::chrono::milliseconds lifetime)
{
    const QByteArray key = hashOf(token);
    // Storing a known key again replaces its entry without growing the map, so nothing is evicted
    // for it.
    if (!m_entries.contains(key) && m_entries.size() >= kMaxTokens)
        makeRoom();
    m_entries[key] = {who, m_clock() + lifetime};
}

std::optional<users::Identity> TokenTable::find(const QString& token)
{
    const auto found = m_entries.find(hashOf(token));
    if (found == m_entries.end())
        return std::nullopt;
    // The expiry instant itself counts as expired, here and in makeRoom.
    if (m_clock() >= found->second.expires) {
        m_entries.erase(found);
        return std::nullopt;
    }
    return found->second.who;
}

void TokenTable::makeRoom()
{
    const auto now = m_clock();
    std::erase_if(m_entries, [now](const auto& entry) { return now >= entry.second.expires; });
    if (m_entries.size() < kMaxTokens)
        return;
    // The map is still full here, so min_element has an entry to return; removing one is enough
    // for the one remember adds.
    m_entries.erase(std::ranges::min_element(
        m_entries, [](const auto& a, const auto& b) { return a.second.expires < b.second.expires; }));
}

} // namespace tessara::http
