#pragma once

// Keeps a burst of changes from flooding the broker: at most one publication per interval.
// The first change after a quiet spell goes out at once, later ones wait for the interval's
// end and go out together. The clock is given so that tests can move it.

#include <QtGlobal>

#include <functional>

namespace tessara::mqtt {

class PublishThrottle {
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back

    explicit PublishThrottle(qint64 intervalMs, Clock clock = {});

    // How long to wait before publishing what changed now: 0 for at once.
    [[nodiscard]] qint64 delayBeforeNext() const;
    // Call when the publication went out.
    void published();

private:
    qint64 m_interval;
    Clock m_clock;
    qint64 m_last = 0;
    bool m_any = false;
};

} // namespace tessara::mqtt
