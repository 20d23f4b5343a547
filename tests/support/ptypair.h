#pragma once

// A pseudo-terminal pair standing in for a serial line: the program opens the device end
// (devicePath()), the test reads and writes the other end.

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tessara::test {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    [[nodiscard]] bool isValid() const { return m_master >= 0; }
    [[nodiscard]] const std::string& devicePath() const { return m_device; }

    // Reads what has arrived until `count` bytes are in or the time is up.
    QByteArray read(int count, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // Everything that arrives within the time.
    QByteArray readAll(std::chrono::milliseconds within);
    bool write(const QByteArray& bytes);
    // Holds the line, as a far end that stopped reading does: the device end takes no more
    // bytes, also after the program reopens it, until startLine().
    void stopLine();
    void startLine();
    // Closes the test's end: the device end then behaves like a pulled adapter.
    void closeMaster();

    // Arrival times of chunks as a reader thread would see them: each element is one read.
    struct Chunk {
        std::chrono::steady_clock::time_point at;
        QByteArray bytes;
    };
    // Reads until `count` bytes have arrived or the time is up, stamping each chunk on arrival.
    std::vector<Chunk> readTimed(int count, std::chrono::milliseconds timeout);

private:
    int m_master = -1;
    int m_keepOpen = -1; // keeps the device end alive between the program's opens
    std::string m_device;
};

// Reads and drops whatever arrives at the pair, until it goes out of scope: the other end of
// a line that must not fill up.
class PtyDrain {
public:
    explicit PtyDrain(PtyPair& pty)
        : m_thread([this, &pty] {
            while (m_reading)
                pty.readAll(std::chrono::milliseconds(20));
        })
    {
    }
    ~PtyDrain()
    {
        m_reading = false;
        m_thread.join();
    }
    PtyDrain(const PtyDrain&) = delete;
    PtyDrain& operator=(const PtyDrain&) = delete;

private:
    std::atomic<bool> m_reading = true;
    std::thread m_thread;
};

} // namespace tessara::test
