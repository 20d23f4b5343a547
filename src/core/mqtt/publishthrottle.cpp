/*
 * Measures the wait from the last publication, so published() belongs after each send. With
 * interval 500, last 1000 and now 1200 the wait is 300.
 */
#include "core/mqtt/publishthrottle.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace tessara::mqtt {

PublishThrottle::PublishThrottle(qint64 intervalMs, Clock clock)
    : m_interval(intervalMs)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDeadlineTimer::current().deadline(); }))
{
}

qint64 PublishThrottle::delayBeforeNext() const
{
    if (!m_any)
        return 0;
    return std::max<qint64>(0, m_last + m_interval - m_clock());
}

void PublishThrottle::published()
{
    m_last = m_clock();
    m_any = true;
}

} // namespace tessara::mqtt
