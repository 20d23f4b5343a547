#pragma once

// Whole-file replacement that a crash or a power cut cannot tear: the new bytes go to a
// temporary file beside the target, are flushed to the disk and then renamed over it, so the
// target is always either the old or the new file.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessara::files {

// Replaces (or creates) the file. Creates its folder when missing (the data directory on
// first use). Returns false, leaving the old file as it was, when the file or its folder is
// write-protected, or when writing, flushing or renaming fails.
bool replaceFile(const QString& path, const QByteArray& bytes);

// The whole file; an empty array when it does not exist, nothing when it exists but cannot
// be read.
std::optional<QByteArray> readWholeFile(const QString& path);

} // namespace tessara::files
