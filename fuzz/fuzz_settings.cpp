// The settings file reader on any bytes: every key read as its type, every key written back,
// and the numbers read again as they were.

#include "core/files/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace tessara::files;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QTemporaryDir dir;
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
        if (entryOf(key.setting).type == SettingType::Text) {
            batch.set(key, settings.text(key));
            numbers.push_back(0);
        } else {
            numbers.push_back(settings.integer(key));
            batch.set(key, numbers.back());
        }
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
