#include "core/files/settings.h"

#include "core/link/logging.h"

#include "core/files/atomicfile.h"
#include "core/files/decimal.h"
#include "core/files/gbk.h"

#include <algorithm>
#include <cstdint>

namespace tessara::files {

namespace {

std::size_t indexOf(Setting setting)
{
    return static_cast<std::size_t>(setting);
}

int fallbackInteger(const SettingEntry& entry)
{
    return parseDecimal(QByteArrayView(entry.fallback.data(), static_cast<qsizetype>(entry.fallback.size())))
        .value_or(0);
}

std::vector<bool> heldAtStart()
{
    std::vector<bool> held;
    for (const SettingEntry& entry : settingsIndex())
        held.push_back(entry.defaultAtStart);
    return held;
}

} // namespace

Settings::Settings(QString filePath)
    : m_path(std::move(filePath))
    , m_heldAtDefault(heldAtStart())
{
}

bool Settings::load()
{
    ReadResult read = readFile(m_path);
    m_file = IniDocument(std::move(read.bytes));
    m_heldAtDefault = heldAtStart();
    m_error = read.error;
    if (m_error.isEmpty())
        qCDebug(lcFiles).noquote() << "read the settings file" << m_path;
    else
        qCDebug(lcFiles).noquote() << "cannot read" << m_error; // the caller reports it
    return m_error.isEmpty();
}

std::optional<QByteArray> Settings::stored(SettingKey key) const
{
    if (m_heldAtDefault[indexOf(key.setting)])
        return std::nullopt;
    const std::optional<KeyName> name = keyName(key);
    if (!name)
        return std::nullopt;
    return m_file.value(name->section, name->key);
}

std::optional<int> Settings::storedInteger(SettingKey key) const
{
    const std::optional<QByteArray> raw = stored(key);
    const std::optional<int> value = raw ? parseDecimal(*raw) : std::nullopt;
    if (!value)
        return std::nullopt;
    const SettingEntry& entry = entryOf(key.setting);
    const bool isShort = entry.type == SettingType::Short;
    const int min = isShort ? std::max(entry.min, int{INT16_MIN}) : entry.min;
    const int max = isShort ? std::min(entry.max, int{INT16_MAX}) : entry.max;
    if (*value >= min && *value <= max)
        return value;
    if (entry.outOfRange == OutOfRange::Clamp)
        return std::clamp(*value, min, max);
    return std::nullopt;
}

int Settings::integer(SettingKey key) const
{
    return storedInteger(key).value_or(fallbackInteger(entryOf(key.setting)));
}

QString Settings::text(SettingKey key) const
{
    if (const std::optional<QByteArray> raw = stored(key))
        return fromGbk(*raw);
    const std::string_view fallback = entryOf(key.setting).fallback;
    return QString::fromUtf8(fallback.data(), static_cast<qsizetype>(fallback.size()));
}

bool Settings::isDefault(SettingKey key) const
{
    return entryOf(key.setting).type == SettingType::Text ? !stored(key) : !storedInteger(key);
}

namespace {

// The non-empty values of a key with one member per COM number.
std::map<int, std::string> comValues(const Settings& settings, Setting id)
{
    std::map<int, std::string> values;
    for (int com = 1; com <= link::kMaxComNumber; ++com) {
        if (!settings.isDefault({id, com}))
            values.emplace(com, settings.text({id, com}).toStdString());
    }
    std::erase_if(values, [](const auto& item) { return item.second.empty(); });
    return values;
}

} // namespace

link::PortTable::ExplicitMap Settings::portMap() const
{
    return comValues(*this, Setting::PortDevice);
}

link::PortTable::Remembered Settings::rememberedPorts() const
{
    return comValues(*this, Setting::RememberedPort);
}

bool Settings::rememberPorts(const link::PortTable::Remembered& numbers)
{
    const auto before = rememberedPorts();
    if (numbers == before)
        return true;
    Batch batch = edit();
    for (const auto& [com, name] : before) {
        if (!numbers.contains(com))
            batch.set({Setting::RememberedPort, com}, QString()); // forgotten: that adapter moved
    }
    for (const auto& [com, name] : numbers)
        batch.set({Setting::RememberedPort, com}, QString::fromStdString(name));
    return batch.commit();
}

Settings::Batch& Settings::Batch::set(SettingKey key, int value)
{
    return setBytes(key, QByteArray::number(value));
}

Settings::Batch& Settings::Batch::set(SettingKey key, const QString& text)
{
    return setBytes(key, toGbk(text));
}

Settings::Batch& Settings::Batch::setBytes(SettingKey key, QByteArray value)
{
    std::optional<KeyName> name = keyName(key);
    if (!name)
        m_valid = false;
    else
        m_changes.emplace_back(key, IniChange{std::move(name->section), std::move(name->key), std::move(value)});
    return *this;
}

bool Settings::Batch::commit()
{
    const auto changes = std::exchange(m_changes, {});
    if (!std::exchange(m_valid, true))
        return false; // a programming error, not the file's: the last error stays
    if (changes.empty())
        return true;
    // Edit the file as it is now, so that keys changed outside the program since start-up
    // are not put back.
    ReadResult current = readFile(m_settings.m_path);
    if (!current) {
        m_settings.m_error = current.error;
        return false;
    }
    std::vector<IniChange> edits;
    for (const auto& item : changes)
        edits.push_back(item.second);
    QByteArray bytes = IniDocument(std::move(current.bytes)).withValues(edits);
    const bool secret = std::any_of(
        changes.begin(), changes.end(), [](const auto& item) { return entryOf(item.first.setting).secret; });
    const WriteResult written = replaceFile(m_settings.m_path, bytes, secret ? Readers::OwnerOnly : Readers::AsBefore);
    if (!written) {
        m_settings.m_error = written.error;
        qCDebug(lcFiles).noquote() << "cannot write" << written.error; // the caller reports it
        return false;
    }
    if (written.madePrivate)
        qCWarning(lcFiles).noquote() << m_settings.m_path << "now holds a secret: made readable by its owner only";
    // The keys only: a value may be a secret.
    qCDebug(lcFiles).noquote() << "wrote" << changes.size() << "keys to" << m_settings.m_path;
    m_settings.m_error.clear();
    m_settings.m_file = IniDocument(std::move(bytes));
    for (const auto& item : changes)
        m_settings.m_heldAtDefault[indexOf(item.first.setting)] = false;
    return true;
}

} // namespace tessara::files
