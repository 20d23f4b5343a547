/*
 * Holds request ids in a queue ordered by first arrival. arrive() enters an id or tells how far a
 * known one has got, and answer() attaches the reply that replyOf() gives to repeats.
 */
#include "core/mqtt/recentrequests.h"

#include <algorithm>

namespace tessara::mqtt {

RecentRequests::RecentRequests(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(1, capacity))
{
}

const RecentRequests::Entry* RecentRequests::find(const QString& id) const
{
    const auto it
        = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

RecentRequests::Seen RecentRequests::arrive(const QString& id)
{
    if (const Entry* entry = find(id))
        return entry->reply ? Seen::Answered : Seen::Running;
    // Oldest means first arrived: a repeat does not move its entry back. The capacity is at least
    // 1, so there is an entry to pop.
    if (m_entries.size() == m_capacity)
        m_entries.pop_front();
    m_entries.push_back({id, std::nullopt});
    return Seen::New;
}

void RecentRequests::answer(const QString& id, const QByteArray& reply)
{
    const auto it
        = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.id == id; });
    // An id already pushed out is ignored.
    if (it != m_entries.end())
        it->reply = reply;
}

std::optional<QByteArray> RecentRequests::replyOf(const QString& id) const
{
    const Entry* entry = find(id);
    return entry ? entry->reply : std::nullopt;
}

} // namespace tessara::mqtt
