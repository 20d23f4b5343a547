#pragma once

// Whole-file replacement that a crash, a power cut or a full disk cannot tear: the new bytes
// go to a temporary file beside the target, every count is checked, the file is flushed to
// the disk and only then renamed over the target, so the target is always either the old or
// the new file. Reads take regular files only and at most kMaxFileSize bytes, so a FIFO, a
// device or a runaway file cannot hang the program or fill its memory.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tessara::files {

// Far above any real file of the program (the scene store is 61 488 bytes, a settings file
// with every key set stays below a megabyte).
inline constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// How a write went: empty error when it succeeded; otherwise one line for the operator that
// names the file and the reason ("/data/MWS_Cfg.ini: No space left on device").
struct WriteResult {
    QString error;
    bool madePrivate = false; // the group and others lost their access (Readers::OwnerOnly)
    explicit operator bool() const { return error.isEmpty(); }
};

// Who may read the replaced file: as before, or its owner only, for bytes that hold a secret.
enum class Readers { AsBefore, OwnerOnly };

struct ReadResult {
    QByteArray bytes; // empty when the file does not exist
    bool exists = false;
    QString error; // as in WriteResult; set when the file exists but cannot be read or is refused
    explicit operator bool() const { return error.isEmpty(); }
};

// Replaces (or creates) the file; a symbolic link is followed and its target replaced, the
// link kept. Creates its folder when missing (the data directory on first use). A replaced
// file keeps its mode and, where the writer may set it, its owner; a new file is created with
// mode 0600; with Readers::OwnerOnly the group and others lose every access bit. On failure
// the old file is as it was and no temporary file is left.
[[nodiscard]] WriteResult replaceFile(
    const QString& path, const QByteArray& bytes, Readers readers = Readers::AsBefore);

// Removes what replaceFile(path) left beside the file when it was killed during a write: the
// regular files of this user named ".NAME.XXXXXX" (six letters or digits) last changed before
// `before`. Nothing else is touched. Returns the paths removed.
QStringList removeStaleTemporaries(const QString& path, const QDateTime& before);

// The whole file, refused when it is not a regular file (after following symbolic links) or
// larger than kMaxFileSize.
[[nodiscard]] ReadResult readFile(const QString& path);

// Why replaceFile(path) would be refused without trying: a write-protected file or folder,
// a read-only file system, or something there that is not a regular file. Empty when nothing
// stands in the way (a missing file whose nearest existing folder is writable).
[[nodiscard]] QString whyNotWritable(const QString& path);

} // namespace tessara::files
