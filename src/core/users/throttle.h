#pragma once

// Wrong passwords and tokens, counted per source (an address, "window", "local"): after
// kFreeTries failures in a row, each further try from that source waits kWait. The throttle
// says how long; the caller enforces it. A source that stays quiet for kForgetAfter starts
// afresh, and at most kMaxSources are remembered (the longest quiet go first), so a flood of
// addresses cannot grow it without bound.

#include "core/system/adminpassword.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>

namespace tessara::users {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

class FailureThrottle {
public:
    static constexpr int kFreeTries = system::FailedLogins::kFreeTries;
    static constexpr std::chrono::milliseconds kWait = system::FailedLogins::kLoginWait;
    static constexpr std::chrono::minutes kForgetAfter{15};
    static constexpr std::size_t kMaxSources = 4096;

    explicit FailureThrottle(SteadyClock clock = &std::chrono::steady_clock::now);

    // How long the source must still wait before its next try may be checked; zero: now.
    [[nodiscard]] std::chrono::milliseconds waitFor(const QString& source) const;
    // Counts a failure; returns how long the source waits before its next try.
    std::chrono::milliseconds failed(const QString& source);
    void succeeded(const QString& source);

    [[nodiscard]] int failuresInRow(const QString& source) const;
    // Every failure counted since start, of every source.
    [[nodiscard]] quint64 totalFailures() const { return m_total; }

private:
    struct Record {
        int inRow = 0;
        std::chrono::steady_clock::time_point last;
    };
    [[nodiscard]] const Record* recordOf(const QString& source) const;
    void forgetQuietest();

    SteadyClock m_clock;
    std::map<QString, Record> m_sources;
    quint64 m_total = 0;
};

} // namespace tessara::users
