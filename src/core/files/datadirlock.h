#pragma once

// One program per data directory: the holder keeps an open file description locked (an open
// file description lock, fcntl F_OFD_SETLK) on tessara.lock in the folder and writes its
// process ID there, so that a second program can say who holds it. The kernel drops the lock
// when the holder exits in any way, a crash or SIGKILL included; what stays behind is an
// unlocked file with an old number in it, which the next holder simply overwrites, never a
// stale lock to delete by hand.
//
//     files::DataDirLock lock(dataDir.path());
//     if (!lock.acquire()) {
//         std::fprintf(stderr, "%s\n", qPrintable(lock.error())); // "... is in use by process 1234"
//         return 1;
//     }

#include <QString>

namespace tessara::files {

class DataDirLock {
public:
    explicit DataDirLock(QString folder);
    ~DataDirLock(); // releases the lock
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // Takes the lock, creating the folder and the file when missing; false when another open
    // holds it (holderPid() says which process) or the file cannot be used (error() says why).
    // A process ID that cannot be written (a full disk) keeps the lock: the holder is then unnamed.
    bool acquire();
    [[nodiscard]] bool isHeld() const { return m_fd >= 0; }
    // After a refused acquire(): the process that holds the lock, 0 when it cannot be told.
    [[nodiscard]] qint64 holderPid() const { return m_holder; }
    // After a refused acquire(): one line for the operator naming the folder and the reason.
    [[nodiscard]] const QString& error() const { return m_error; }
    [[nodiscard]] QString filePath() const;

private:
    QString m_folder;
    int m_fd = -1;
    qint64 m_holder = 0;
    QString m_error;
};

} // namespace tessara::files
