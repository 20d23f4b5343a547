#pragma once

// A disk that is full after N bytes, for as long as the object lives: the kernel refuses every
// write of this process that would make a file longer than N bytes (the superuser included),
// with a short count and then "File too large", as a nearly full file system would.

#include <csignal>

#include <sys/resource.h>

namespace tessara::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN); // the refused write returns an error instead of ending the test
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_before); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    [[nodiscard]] bool isActive() const { return m_active; }

private:
    rlimit m_before{};
    bool m_active = false;
};

} // namespace tessara::test
