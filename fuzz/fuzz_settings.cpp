// The settings file reader on any bytes: every key read as its type, every key the file holds
// written back, and every number read again as it was.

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
    const std::vector<SettingKey> keys = everyKey();
    std::vector<int> numbers;
    Settings::Batch batch = settings.edit();
    for (const SettingKey& key : keys) {
        const bool text = entryOf(key.setting).type == SettingType::Text;
        numbers.push_back(text ? 0 : settings.integer(key));
        if (settings.isDefault(key))
            continue; // what the file holds is written back; a default stays unwritten
        if (text)
            batch.set(key, settings.text(key));
        else
            batch.set(key, numbers.back());
    }
    if (!batch.commit())
        std::abort(); // the folder is writable: a refused write is a fault
    Settings again(path);
    if (!again.load())
        std::abort();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (entryOf(keys[i].setting).type != SettingType::Text && again.integer(keys[i]) != numbers[i])
            std::abort(); // a number written back reads back
    }
    return 0;
}
