// The schedule reader on any bytes: a refusal names a line of the input, and a schedule that is
// taken expands a year in time order, inside the window, without a hang.

#include "core/schedule/schedule.h"

#include <cstdint>
#include <cstdlib>

using namespace tessara::schedule;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const LoadResult loaded = load(bytes);
    if (!loaded) {
        if (loaded.line < 0 || loaded.line > bytes.count('\n') + 1 || loaded.reason.isEmpty())
            std::abort();
        return 0;
    }
    const QDateTime from(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to = from.addDays(366);
    QDateTime previous = from;
    for (const Firing& firing : loaded.schedule->firings(from, to)) {
        if (firing.utc < previous || firing.utc >= to || firing.local != firing.utc)
            std::abort();
        previous = firing.utc;
    }
    if (loaded.schedule->catchUp(from, from.addDays(2), 48).size() > 2)
        std::abort();
    return 0;
}
