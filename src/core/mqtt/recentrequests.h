#pragma once

// The request ids a wall has seen lately and their replies, so that a command that arrives
// twice (a client that sent again because it missed the reply, a broker that delivered
// twice) runs once and the repeat gets the first reply again.

#include <QByteArray>
#include <QString>

#include <deque>
#include <optional>

namespace tessara::mqtt {

class RecentRequests {
public:
    explicit RecentRequests(std::size_t capacity = 256);

    enum class Seen { New, Running, Answered };
    // New: remembered as running from now on; the oldest id is forgotten when full.
    Seen arrive(const QString& id);
    void answer(const QString& id, const QByteArray& reply);
    // The stored reply of an answered id.
    [[nodiscard]] std::optional<QByteArray> replyOf(const QString& id) const;

private:
    struct Entry {
        QString id;
        std::optional<QByteArray> reply;
    };
    [[nodiscard]] const Entry* find(const QString& id) const;

    std::size_t m_capacity;
    std::deque<Entry> m_entries;
};

} // namespace tessara::mqtt
