#include "core/files/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessara::files {

namespace {

QString failure(const QString& path, const QString& reason)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

QString systemFailure(const QString& path, int error)
{
    return failure(path, QString::fromLocal8Bit(std::strerror(error)));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A link is replaced through, as editors do: the target gets the new bytes, the link stays.
// Relative link targets count from the link's folder; a loop ends where the system would.
QString linkTarget(const QString& path)
{
    constexpr int kMaxLinks = 40;
    QString current = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < kMaxLinks && QFileInfo(current).isSymLink(); ++i)
        current = QFileInfo(current).symLinkTarget();
    return current;
}

// Permission bits are checked by hand because the superuser's writes are not stopped by
// them, yet a settings file or folder that its owner marked read-only (as Windows users do
// to protect a finished set-up) must stay as it is whoever runs the program.
bool isWriteProtected(const struct stat& info)
{
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The folder that will hold the file: the nearest one that exists, since the write makes
// the missing ones.
QString nearestFolder(const QString& file)
{
    QString folder = QFileInfo(file).absolutePath();
    while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

QString whyNotWritableFolder(const QString& folder)
{
    struct stat info { };
    if (::stat(encoded(folder).constData(), &info) != 0)
        return systemFailure(folder, errno);
    if (!S_ISDIR(info.st_mode))
        return failure(folder, QStringLiteral("not a folder"));
    if (isWriteProtected(info))
        return failure(folder, QStringLiteral("the folder is read-only"));
    if (::access(encoded(folder).constData(), W_OK) != 0)
        return systemFailure(folder, errno); // a read-only file system, or not ours
    return {};
}

// The file is named as the caller named it, a link rather than its target.
QString whyNotWritableTarget(const QString& path, const QString& target)
{
    struct stat info { };
    if (::stat(encoded(target).constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return failure(path, QStringLiteral("not a regular file"));
        if (isWriteProtected(info))
            return failure(path, QStringLiteral("the file is read-only"));
    } else if (errno != ENOENT) {
        return systemFailure(path, errno);
    }
    return whyNotWritableFolder(nearestFolder(target));
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* next = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC; // no progress and no reason given: the disk took nothing
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// The temporary file takes the mode of the file it replaces (0600 for a new one, the owner's
// bits only for a secret) and, when
// this process may set it, its owner, so that the rename changes nothing but the bytes.
void takeOver(int fd, const struct stat* old, Readers readers)
{
    const mode_t others = readers == Readers::OwnerOnly ? mode_t(S_IRWXG | S_IRWXO) : mode_t(0);
    ::fchmod(fd, old ? (old->st_mode & 07777 & ~others) : (S_IRUSR | S_IWUSR));
    if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
        (void)!::fchown(fd, old->st_uid, old->st_gid); // not allowed for others: ours it stays
}

// The rename changed a folder entry, which needs its own flush to survive a power cut.
void flushFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// ".NAME." in front of mkostemp's six characters.
QString temporaryPrefix(const QString& target)
{
    return QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName() + u'.';
}

WriteResult writeThenRename(const QString& target, const QByteArray& bytes, Readers readers)
{
    struct stat old { };
    const bool exists = ::stat(encoded(target).constData(), &old) == 0;
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray temporary = encoded(temporaryPrefix(target) + QStringLiteral("XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return {systemFailure(folder, errno)};
    takeOver(fd, exists ? &old : nullptr, readers);
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.constData());
        return {systemFailure(target, written ? errno : writeError)};
    }
    if (::rename(temporary.constData(), encoded(target).constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.constData());
        return {systemFailure(target, renameError)};
    }
    flushFolder(folder);
    return {{}, readers == Readers::OwnerOnly && exists && (old.st_mode & (S_IRWXG | S_IRWXO)) != 0};
}

} // namespace

QString whyNotWritable(const QString& path)
{
    return whyNotWritableTarget(path, linkTarget(path));
}

WriteResult replaceFile(const QString& path, const QByteArray& bytes, Readers readers)
{
    const QString target = linkTarget(path);
    const QString folder = QFileInfo(target).absolutePath();
    if (QString why = whyNotWritableTarget(path, target); !why.isEmpty())
        return {why};
    if (!QDir().mkpath(folder))
        return {failure(folder, QStringLiteral("the folder cannot be created"))};
    return writeThenRename(target, bytes, readers);
}

QStringList removeStaleTemporaries(const QString& path, const QDateTime& before)
{
    const QString prefix = temporaryPrefix(linkTarget(path));
    const QDir folder = QFileInfo(prefix).absoluteDir();
    const QString namePrefix = QFileInfo(prefix).fileName();
    QStringList removed;
    constexpr qsizetype kRandomPart = 6; // mkostemp's XXXXXX
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
        const QString suffix = name.mid(namePrefix.size());
        const bool ours = name.startsWith(namePrefix) && suffix.size() == kRandomPart
            && std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isDigit() || isAsciiLetter(c); });
        const QByteArray file = encoded(folder.filePath(name));
        struct stat info { };
        // lstat: a link of that name is not ours, whatever it points at.
        if (!ours || ::lstat(file.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || info.st_mtime >= before.toSecsSinceEpoch())
            continue;
        if (::unlink(file.constData()) == 0)
            removed << folder.filePath(name);
    }
    return removed;
}

ReadResult readFile(const QString& path)
{
    // Opened without waiting, so a FIFO with no writer cannot hold the program; it is then
    // refused like every other file that is not a regular one.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        return {{}, true, systemFailure(path, errno)};
    }
    ReadResult result{{}, true, {}};
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        result.error = systemFailure(path, errno);
    else if (!S_ISREG(info.st_mode))
        result.error = failure(path, QStringLiteral("not a regular file"));
    else if (info.st_size > kMaxFileSize)
        result.error = failure(path, QStringLiteral("larger than %1 bytes").arg(kMaxFileSize));
    // The size given is not trusted (some files report 0): reading stops one byte past the bound.
    while (result.error.isEmpty()) {
        char chunk[65536];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result.error = systemFailure(path, errno);
        if (got <= 0)
            break;
        result.bytes.append(chunk, got);
        if (result.bytes.size() > kMaxFileSize)
            result.error = failure(path, QStringLiteral("larger than %1 bytes").arg(kMaxFileSize));
    }
    ::close(fd);
    if (!result.error.isEmpty())
        result.bytes.clear();
    return result;
}

} // namespace tessara::files
