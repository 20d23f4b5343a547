// Holds the data directory lock of its argument until it is killed, as a running program does.

#include "core/files/datadirlock.h"

#include <QString>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    tessara::files::DataDirLock lock(QString::fromLocal8Bit(argv[1]));
    if (!lock.acquire()) {
        std::printf("refused %lld\n", static_cast<long long>(lock.holderPid()));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
