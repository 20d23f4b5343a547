#include "core/files/datadirlock.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessara::files {

namespace {

// Plenty for a decimal process ID and its line end.
constexpr std::size_t kPidBytes = 32;

bool lockWhole(int fd)
{
    struct flock whole { };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET; // start 0, length 0: the whole file, however long
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

qint64 recordedPid(int fd)
{
    char text[kPidBytes] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, n).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool recordPid(int fd)
{
    const QByteArray line = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    return ::ftruncate(fd, 0) == 0
        && ::pwrite(fd, line.constData(), static_cast<std::size_t>(line.size()), 0) == line.size();
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

DataDirLock::DataDirLock(QString folder)
    : m_folder(std::move(folder))
{
}

DataDirLock::~DataDirLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString DataDirLock::filePath() const
{
    return QDir(m_folder).filePath(QStringLiteral("tessara.lock"));
}

bool DataDirLock::acquire()
{
    if (m_fd >= 0)
        return true;
    m_holder = 0;
    m_error.clear();
    if (!QDir().mkpath(m_folder)) {
        m_error = m_folder + QStringLiteral(": cannot create the folder");
        return false;
    }
    const QByteArray path = QFile::encodeName(filePath());
    // Not inherited by the programs this one starts, which would hold the lock past its exit;
    // never through a symbolic link, which could point the truncation at another file.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = filePath() + QStringLiteral(": ") + systemError();
        return false;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = filePath() + QStringLiteral(": not a regular file");
        ::close(fd);
        return false;
    }
    if (!lockWhole(fd)) {
        const bool taken = errno == EAGAIN || errno == EACCES;
        m_holder = taken ? recordedPid(fd) : 0;
        if (!taken)
            m_error = filePath() + QStringLiteral(": cannot lock: ") + systemError();
        else if (m_holder > 0)
            m_error = QStringLiteral("%1 is in use by process %2").arg(m_folder).arg(m_holder);
        else
            m_error = QStringLiteral("%1 is in use by another process").arg(m_folder);
        ::close(fd);
        return false;
    }
    // The lock is what counts; the number only helps the message of a second program. A full
    // disk must not keep the program from starting (and from saying at exit what it could not keep).
    if (!recordPid(fd))
        qWarning().noquote() << filePath() + QStringLiteral(": cannot write the process ID:") << systemError();
    m_fd = fd;
    return true;
}

} // namespace tessara::files
