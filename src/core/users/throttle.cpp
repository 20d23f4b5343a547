/*
 * Keeps one record per source, its failures in a row and the time of the latest, and works out
 * waits from it on demand. No timer runs: recordOf() judges expiry at each reading, so an expired
 * entry stays in the map until that source succeeds or fails again, or is evicted.
 */
#include "core/users/throttle.h"

#include <algorithm>

namespace tessara::users {

using std::chrono::milliseconds;

FailureThrottle::FailureThrottle(SteadyClock clock)
    : m_clock(std::move(clock))
{
}

const FailureThrottle::Record* FailureThrottle::recordOf(const QString& source) const
{
    const auto found = m_sources.find(source);
    if (found == m_sources.end() || m_clock() - found->second.last >= kForgetAfter)
        return nullptr;
    return &found->second;
}

milliseconds FailureThrottle::waitFor(const QString& source) const
{
    const Record* record = recordOf(source);
    // The failure that brings inRow up to kFreeTries is the first to cause a wait.
    if (record == nullptr || record->inRow < kFreeTries)
        return milliseconds{0};
    const auto passed = std::chrono::duration_cast<milliseconds>(m_clock() - record->last);
    return std::max(milliseconds{0}, kWait - passed);
}

milliseconds FailureThrottle::failed(const QString& source)
{
    ++m_total;
    // An expired record counts as none, so this failure becomes number 1 although the old entry
    // still exists.
    const int before = recordOf(source) != nullptr ? m_sources[source].inRow : 0;
    if (!m_sources.contains(source) && m_sources.size() >= kMaxSources)
        forgetQuietest();
    m_sources[source] = {before + 1, m_clock()};
    return waitFor(source);
}

void FailureThrottle::succeeded(const QString& source)
{
    m_sources.erase(source);
}

int FailureThrottle::failuresInRow(const QString& source) const
{
    const Record* record = recordOf(source);
    return record != nullptr ? record->inRow : 0;
}

void FailureThrottle::forgetQuietest()
{
    // The map cannot be empty here: failed() calls this only at kMaxSources entries.
    const auto quietest = std::min_element(
        m_sources.begin(), m_sources.end(), [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    m_sources.erase(quietest);
}

} // namespace tessara::users
