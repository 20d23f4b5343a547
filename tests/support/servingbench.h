#pragma once

// What the benches of the ways in from outside share: serving while clients on other threads
// measure, requests a second of many clients, and the time from a request to its first byte
// on the bus.

#include "support/ptypair.h"

#include <QEventLoop>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace tessara::test {

// Runs work on a thread of its own while this thread's event loop serves.
inline void whileServing(const std::function<void()>& work)
{
    QEventLoop loop;
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

// One client's connection: asks one request and reads its answer, false when that failed.
using RoundTrip = std::function<bool()>;

// Requests a second that `clients` clients at once get answered, `total` requests all told
// (each on its own thread, connecting with connect(), which gives nothing when it cannot);
// -1 when one failed. Run from the serving thread.
inline double requestsPerSecond(int clients, int total, const std::function<RoundTrip()>& connect)
{
    std::atomic<bool> failed = false;
    double seconds = 0;
    const int each = total / clients;
    whileServing([&] {
        std::vector<std::thread> threads;
        const auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&] {
                const RoundTrip trip = connect();
                for (int i = 0; trip && i < each && !failed; ++i)
                    failed = failed || !trip();
                if (!trip)
                    failed = true;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    return failed ? -1 : each * clients / seconds;
}

// Milliseconds from trigger() to the first of frameBytes at the far end of the bus, the median
// of `samples` tries `between` apart (what is left of a frame is read away); -1 when a frame did
// not arrive.
inline double firstByteMs(
    PtyPair& bus, int frameBytes, int samples, std::chrono::milliseconds between, const std::function<void()>& trigger)
{
    std::vector<double> taken;
    for (int i = 0; i < samples; ++i) {
        const auto start = std::chrono::steady_clock::now();
        trigger();
        const std::vector<PtyPair::Chunk> chunks = bus.readTimed(frameBytes, std::chrono::milliseconds(3000));
        if (chunks.empty())
            return -1;
        taken.push_back(std::chrono::duration<double, std::milli>(chunks.front().at - start).count());
        std::this_thread::sleep_for(between);
        bus.readAll(std::chrono::milliseconds(20));
    }
    std::sort(taken.begin(), taken.end());
    return taken[taken.size() / 2];
}

} // namespace tessara::test
