#pragma once

// When each command of a plan runner left, as the runner stamped it: the pauses as the
// program kept them. A pseudo-terminal's reader on a loaded machine can wake late for one
// chunk and on time for the next, so gaps stamped there read shorter than the pause that
// was kept; the runner's own stamps are never closer than the pause.

#include "core/link/planrunner.h"

#include <QObject>
#include <QTest>

#include <chrono>
#include <vector>

namespace tessara::test {

class LeaveTimes {
public:
    explicit LeaveTimes(link::PlanRunner& runner)
    {
        QObject::connect(
            &runner, &link::PlanRunner::commandDone, &m_context, [this](quint64, const link::CommandDone& done) {
                if (!done.notSent)
                    m_sent.push_back(done.atMs);
            });
    }

    // Serves events until `count` commands have left or the time is up.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        return QTest::qWaitFor([&] { return m_sent.size() >= count; }, int(timeout.count()));
    }
    [[nodiscard]] std::size_t size() const { return m_sent.size(); }
    // From command i leaving to command i + 1 leaving, in whole ms.
    [[nodiscard]] qint64 gapMs(std::size_t i) const { return m_sent.at(i + 1) - m_sent.at(i); }

private:
    QObject m_context; // the connection ends with this object
    std::vector<qint64> m_sent;
};

} // namespace tessara::test
