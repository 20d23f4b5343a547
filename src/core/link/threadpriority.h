#pragma once

// How the threads that keep the wire's time are scheduled beside those that only follow it.
// The runner's thread asks for more than its share of the processor, so that its pauses keep
// their length on a busy machine; the threads that read back what was sent take less, and
// catch up when the machine is idle again.

#include <cstdint>

namespace tessara::link {

enum class ThreadPriority : std::uint8_t {
    RealTime, // the real-time FIFO class
    Raised,   // a lower nice value for this thread alone
    Normal,   // the system permits neither
};

// Raises the calling thread as far as the system permits it and says in the log which it got;
// `what` names the thread there.
ThreadPriority raiseCurrentThread(const char* what);

// Lowers the calling thread (a higher nice value), for work that may fall behind for a while.
void lowerCurrentThread();

} // namespace tessara::link
