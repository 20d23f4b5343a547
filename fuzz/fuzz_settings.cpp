// The settings file reader on any bytes: every key read as its type, every key the file holds
// written back (unless the file's encoding cannot be told: then it stays as it was), every
// number read again as it was and every other key still at its default.

#include "core/files/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace tessara::files;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // In memory where the system has it: each write back is flushed to disk, which would
    // otherwise be most of the time an input takes.
    static const QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
            ? QStringLiteral("/dev/shm/tessara-fuzz-XXXXXX")
            : QString());
    const QString path = dir.filePath(QStringLiteral("MWS_Cfg.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();

    Settings settings(path);
    if (!settings.load())
        return 0;
    // A key the file does not name reads as its default whatever the file holds: the keys it
    // names are the ones to read. Each is written back as it was read, unless at its default.
    const std::vector<SettingKey> keys = settings.keysInFile();
    enum class Read : std::uint8_t { Default, Text, Number };
    struct Seen {
        Read read = Read::Default;
        int number = 0;
    };
    std::vector<Seen> seen(keys.size());
    Settings::Batch batch = settings.edit();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (settings.isDefault(keys[i]))
            continue;
        if (entryOf(keys[i].setting).type == SettingType::Text) {
            seen[i].read = Read::Text;
            batch.set(keys[i], settings.text(keys[i]));
        } else {
            seen[i] = {Read::Number, settings.integer(keys[i])};
            batch.set(keys[i], seen[i].number);
        }
    }
    if (!batch.commit()) {
        // The folder is writable: only a file whose encoding cannot be told is refused, and
        // it stays as it was.
        const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        if (IniDocument(input).encodingProblem().isEmpty() || !file.open(QIODevice::ReadOnly)
            || file.readAll() != input)
            std::abort();
        return 0;
    }
    Settings again(path);
    if (!again.load())
        std::abort();
    if (again.keysInFile() != keys)
        std::abort(); // the write added or dropped a key
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (seen[i].read == Read::Default && !again.isDefault(keys[i]))
            std::abort(); // the write changed a key it did not write
        if (seen[i].read == Read::Number && again.integer(keys[i]) != seen[i].number)
            std::abort(); // a number written back reads back
    }
    return 0;
}
