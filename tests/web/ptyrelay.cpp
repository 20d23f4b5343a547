// The far end of the bus for the web page's tests, which run in node and cannot open a
// pseudo-terminal themselves: prints the device path the program is to open on its first line,
// then each chunk of bytes that arrives there as one line of hex, until its input closes.

#include "support/ptypair.h"

#include <chrono>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

bool inputClosed()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 0) <= 0)
        return false;
    char byte = 0;
    return (in.revents & (POLLHUP | POLLERR)) || ::read(STDIN_FILENO, &byte, 1) <= 0;
}

} // namespace

int main()
{
    tessara::test::PtyPair pty;
    if (!pty.isValid()) {
        std::fprintf(stderr, "tessara-pty-relay: no pseudo-terminal could be opened\n");
        return 1;
    }
    std::printf("%s\n", pty.devicePath().c_str());
    std::fflush(stdout);
    while (!inputClosed()) {
        const QByteArray bytes = pty.readAll(std::chrono::milliseconds(20));
        if (bytes.isEmpty())
            continue;
        std::printf("%s\n", bytes.toHex(' ').toUpper().constData());
        std::fflush(stdout);
    }
    return 0;
}
