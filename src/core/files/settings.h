#pragma once

// The process-wide settings: the settings file read once at start-up and then read through
// typed accessors keyed by the settings index; changes go out in batches, each batch one
// atomic replace of the file that changes only the keys it writes.
//
//     files::Settings settings(dataDir.settingsFile());
//     settings.load();
//     const int port = settings.integer(files::Setting::Port);
//     const QString name = settings.text({files::Setting::MatrixInputName, 4});
//     if (!settings.edit().set(files::Setting::SceneId, 5).set(files::Setting::MatrixEnabled, 1).commit())
//         report(settings.error()); // the file is as it was; the error names it and why

#include "core/files/inifile.h"
#include "core/files/settingsindex.h"
#include "core/link/porttable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace tessara::files {

// One write of the settings file as its observer hears of it: the names of the keys whose
// values it changed ("[Section] Key"), never the values, for a secret may be among them.
struct SettingsWrite {
    QStringList keys;
    bool written = false;
    QString error; // why not, when not written
};

class Settings {
public:
    explicit Settings(QString filePath);

    // Reads the file. A missing file is no error: every key has its default. A file that
    // exists but cannot be read returns false and also leaves every key at its default.
    // A file that is not a regular one, or larger than files::kMaxFileSize, is refused so.
    bool load();
    [[nodiscard]] const QString& filePath() const { return m_path; }
    // Why the last load() or commit() failed, one line naming the file ("...: No space left on
    // device"); empty when it succeeded. Kept until the next load or successful commit.
    [[nodiscard]] const QString& error() const { return m_error; }

    // The key's decimal value; its default when the key is absent, not a decimal number, or a
    // number the key cannot take (see the index for which are clamped instead).
    [[nodiscard]] int integer(SettingKey key) const;
    [[nodiscard]] bool flag(SettingKey key) const { return integer(key) != 0; }
    // The key's text, decoded from the file's encoding (GBK unless the file is Unicode); its
    // default when absent.
    [[nodiscard]] QString text(SettingKey key) const;
    // True when the key's default is in use rather than a value from the file.
    [[nodiscard]] bool isDefault(SettingKey key) const;
    // The keys of the index that the file names, whatever their values, in start-up order.
    [[nodiscard]] std::vector<SettingKey> keysInFile() const;

    // The Ports section: COM number -> device path, for link::PortTable::setExplicitMap.
    [[nodiscard]] link::PortTable::ExplicitMap portMap() const;
    // The PortNumbers section: the numbers adapters were given, for link::PortTable::setRemembered.
    [[nodiscard]] link::PortTable::Remembered rememberedPorts() const;

    // The keys one action writes. commit() sends them as one replace of the file, in the
    // file's own encoding, and returns false when that fails (error() says why), the file's
    // encoding cannot be told, or a key lies outside its family; the file and these settings
    // are then as they were.
    class Batch {
    public:
        Batch& set(SettingKey key, int value);
        Batch& set(SettingKey key, const QString& text);
        bool commit();

    private:
        friend class Settings;
        explicit Batch(Settings& settings)
            : m_settings(settings)
        {
        }
        struct Change {
            SettingKey key;
            KeyName name;
            QString value; // encoded when the file's encoding is known
        };

        Settings& m_settings;
        std::vector<Change> m_changes;
        bool m_valid = true;
    };
    [[nodiscard]] Batch edit() { return Batch(*this); }
    // Told of every commit that would change a value, written or not (the audit log's rows of
    // settings changes); one observer at a time, none to stop.
    using WriteObserver = std::function<void(const SettingsWrite&)>;
    void setWriteObserver(WriteObserver observer) { m_observer = std::move(observer); }
    // Writes the numbers adapters were given when they differ from the remembered ones; false
    // when that write failed.
    bool rememberPorts(const link::PortTable::Remembered& numbers);

private:
    [[nodiscard]] std::optional<std::size_t> lineOf(SettingKey key) const; // none: the default is in use
    [[nodiscard]] std::optional<QByteArray> stored(SettingKey key) const;
    [[nodiscard]] std::optional<int> storedInteger(SettingKey key) const;
    void take(IniDocument file);
    bool told(QStringList keys, bool written) const;

    QString m_path;
    IniDocument m_file;
    // The keys m_file names: their places in the index, in order, and their lines.
    std::vector<std::pair<std::size_t, std::size_t>> m_held;
    QString m_error;
    std::vector<char> m_heldAtDefault; // per setting: the start-up reading ignores the file
    WriteObserver m_observer;
};

} // namespace tessara::files
