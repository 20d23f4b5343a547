#pragma once

// Tokens the HTTP interface has given out or accepted, kept in memory only and by their
// SHA-256 hash: a login's token (given once, good for its lifetime, gone when the program
// ends), and a program token recently checked against the database, so that a client asking
// many times a second costs one slow hash a while, not one per request.
//
// At most kMaxTokens are kept; the one that expires first makes room.

#include "core/users/accounts.h"
#include "core/users/throttle.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <map>
#include <optional>

namespace tessara::http {

class TokenTable {
public:
    static constexpr std::size_t kMaxTokens = 4096;

    explicit TokenTable(users::SteadyClock clock = &std::chrono::steady_clock::now);

    // A new random token for who, good for lifetime; printable, to be given once.
    QString issue(const users::Identity& who, std::chrono::milliseconds lifetime);
    // Keeps a token checked elsewhere, for lifetime.
    void remember(const QString& token, const users::Identity& who, std::chrono::milliseconds lifetime);
    // Who the token is, while it has not expired.
    [[nodiscard]] std::optional<users::Identity> find(const QString& token);

private:
    struct Entry {
        users::Identity who;
        std::chrono::steady_clock::time_point expires;
    };
    void makeRoom();

    users::SteadyClock m_clock;
    std::map<QByteArray, Entry> m_entries; // SHA-256 of the token -> who
};

} // namespace tessara::http
