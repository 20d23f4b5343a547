/*
 * Answers each read by going from a key to its place in the index, from there to a line of the
 * parsed file, and from that line to a value or the index's fallback. load() and a successful
 * commit() both hand a new document to take(), which rebuilds the sorted list that links places to
 * lines. A batch collects changes, and commit() applies them to a fresh reading of the file, so
 * the values in memory change only after the file has been replaced.
 */
#include "core/files/settings.h"

#include "core/link/logging.h"

#include "core/files/atomicfile.h"
#include "core/files/decimal.h"
#include "core/files/gbk.h"

#include <QDir>

#include <algorithm>
#include <cstdint>

namespace tessara::files {

namespace {

std::size_t indexOf(Setting setting)
{
    return static_cast<std::size_t>(setting);
}

int fallbackInteger(Setting setting)
{
    // Parsed once, on first use. Text rows whose fallback is no number get a 0 all the same, so
    // that positions here stay equal to enum values.
    static const std::vector<int> numbers = [] {
        std::vector<int> parsed;
        for (const SettingEntry& entry : settingsIndex()) {
            const QByteArrayView text(entry.fallback.data(), static_cast<qsizetype>(entry.fallback.size()));
            parsed.push_back(parseDecimal(text).value_or(0));
        }
        return parsed;
    }();
    return numbers[indexOf(setting)];
}

std::vector<char> heldAtStart()
{
    std::vector<char> held;
    for (const SettingEntry& entry : settingsIndex())
        held.push_back(entry.defaultAtStart ? 1 : 0);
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
    take(IniDocument(std::move(read.bytes)));
    // Set again on each load, because commit() clears the mark of a setting it writes: a
    // Timer_Enabled saved as 1 reads as 0 again after a reload.
    m_heldAtDefault = heldAtStart();
    m_error = read.error;
    if (!m_error.isEmpty())
        qCDebug(lcFiles).noquote() << "cannot read" << m_error; // the caller reports it
    else if (!m_file.encodingProblem().isEmpty())
        qCWarning(lcFiles).noquote() << m_path << "is read as well as it can be and will not be written:"
                                     << m_file.encodingProblem();
    else
        qCDebug(lcFiles).noquote() << "read the settings file" << m_path;
    return m_error.isEmpty();
}

// Reading walks the keys the file holds, once: each is found among the known keys by name.
void Settings::take(IniDocument file)
{
    m_file = std::move(file);
    m_held.clear();
    for (const auto& [name, line] : m_file.keys()) {
        if (const std::optional<std::size_t> place = placeOfName(name))
            m_held.emplace_back(*place, line);
    }
    // lineOf() does a binary search on this list, and keysInFile() passes its order on.
    std::sort(m_held.begin(), m_held.end());
}

std::vector<SettingKey> Settings::keysInFile() const
{
    std::vector<SettingKey> keys;
    keys.reserve(m_held.size());
    for (const auto& held : m_held)
        keys.push_back(keyAt(held.first));
    return keys;
}

std::optional<std::size_t> Settings::lineOf(SettingKey key) const
{
    // Tested before the search, so that a held setting reads as absent even when the file names
    // it.
    if (m_heldAtDefault[indexOf(key.setting)] != 0)
        return std::nullopt;
    const std::optional<std::size_t> place = placeOf(key);
    if (!place)
        return std::nullopt;
    const auto held = std::lower_bound(
        m_held.begin(), m_held.end(), *place, [](const auto& entry, std::size_t at) { return entry.first < at; });
    // lower_bound stops at the first place not below the wanted one: with places 3 and 8 held, a
    // search for 5 stops at 8, which is another key.
    if (held == m_held.end() || held->first != *place)
        return std::nullopt;
    return held->second;
}

std::optional<QByteArray> Settings::stored(SettingKey key) const
{
    const std::optional<std::size_t> line = lineOf(key);
    if (!line)
        return std::nullopt;
    return m_file.valueAt(*line);
}

std::optional<int> Settings::storedInteger(SettingKey key) const
{
    const std::optional<std::size_t> line = lineOf(key);
    if (!line)
        return std::nullopt;
    const std::optional<int> value = parseDecimal(m_file.valueAt(*line));
    if (!value)
        return std::nullopt;
    const SettingEntry& entry = entryOf(key.setting);
    const bool isShort = entry.type == SettingType::Short;
    const int min = isShort ? std::max(entry.min, int{INT16_MIN}) : entry.min;
    const int max = isShort ? std::min(entry.max, int{INT16_MAX}) : entry.max;
    if (*value >= min && *value <= max)
        return value;
    // SceneID takes 1 ... 16 and clamps, so a stored 17 reads as 16 and counts as stored. A row
    // that does not clamp gives none, so integer() takes the fallback and isDefault() is true.
    if (entry.outOfRange == OutOfRange::Clamp)
        return std::clamp(*value, min, max);
    return std::nullopt;
}

int Settings::integer(SettingKey key) const
{
    return storedInteger(key).value_or(fallbackInteger(key.setting));
}

QString Settings::text(SettingKey key) const
{
    // A key present with an empty value gives empty text, not the fallback.
    if (const std::optional<QByteArray> raw = stored(key))
        return m_file.encoding() == TextEncoding::Gbk ? fromGbk(*raw) : QString::fromUtf8(*raw);
    const std::string_view fallback = entryOf(key.setting).fallback;
    return QString::fromUtf8(fallback.data(), static_cast<qsizetype>(fallback.size()));
}

bool Settings::isDefault(SettingKey key) const
{
    return entryOf(key.setting).type == SettingType::Text ? !lineOf(key) : !storedInteger(key);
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
    // rememberPorts() forgets a number by storing empty text, so an empty value has to count as no
    // entry.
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
    // If COM5 was adapter A and the new numbers hold only COM6 for A, COM5 is written empty and
    // COM6 gets A, both in one replace of the file.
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
    return set(key, QString::number(value));
}

Settings::Batch& Settings::Batch::set(SettingKey key, const QString& text)
{
    // A member number outside its family, such as COM0, has no name. It spoils the whole batch
    // instead of being skipped, so that no part of an action is written alone.
    std::optional<KeyName> name = keyName(key);
    if (!name)
        m_valid = false;
    else
        m_changes.push_back({key, std::move(*name), text});
    return *this;
}

namespace {

QString nameText(const KeyName& name)
{
    return QStringLiteral("[%1] %2").arg(fromGbk(name.section), fromGbk(name.key));
}

} // namespace

// The observer hears of a write whichever way it ends, when it would change a value.
bool Settings::told(QStringList keys, bool written) const
{
    // One batch may set a key twice. m_error must be set before this call, since a failed write
    // passes it on.
    keys.removeDuplicates();
    if (m_observer && !keys.isEmpty())
        m_observer({keys, written, written ? QString() : m_error});
    return written;
}

bool Settings::Batch::commit()
{
    // Emptied before anything can fail, so the batch can be used again, but the changes of a
    // failed commit must be set anew.
    const auto changes = std::exchange(m_changes, {});
    if (!std::exchange(m_valid, true))
        return false; // a programming error, not the file's: the last error stays
    if (changes.empty())
        return true;
    // The early failures leave no old values to compare with, so they report every key of the
    // batch.
    QStringList every;
    for (const Change& change : changes)
        every << nameText(change.name);
    // Edit the file as it is now, so that keys changed outside the program since start-up
    // are not put back.
    ReadResult current = readFile(m_settings.m_path);
    if (!current) {
        m_settings.m_error = current.error;
        return m_settings.told(every, false);
    }
    const IniDocument file(std::move(current.bytes));
    if (!file.encodingProblem().isEmpty()) {
        m_settings.m_error
            = QDir::toNativeSeparators(m_settings.m_path) + QStringLiteral(": not written, ") + file.encodingProblem();
        qCDebug(lcFiles).noquote() << "cannot write" << m_settings.m_error; // the caller reports it
        return m_settings.told(every, false);
    }
    std::vector<IniChange> edits;
    QStringList changed;
    for (const Change& change : changes) {
        // Encoded first, so that the comparison below is between bytes in the file's own encoding.
        // A value equal to the stored one is still written but not reported.
        const QByteArray value = file.encoding() == TextEncoding::Gbk ? toGbk(change.value) : change.value.toUtf8();
        edits.push_back({change.name.section, change.name.key, value});
        if (file.value(change.name.section, change.name.key) != std::optional(value))
            changed << nameText(change.name);
    }
    QByteArray bytes = file.withValues(edits);
    // Looks at the keys being written, not at what the file already holds: a batch with Password
    // asks for owner-only access, one with just SceneID does not.
    const bool secret = std::any_of(
        changes.begin(), changes.end(), [](const Change& change) { return entryOf(change.key.setting).secret; });
    const WriteResult written = replaceFile(m_settings.m_path, bytes, secret ? Readers::OwnerOnly : Readers::AsBefore);
    if (!written) {
        m_settings.m_error = written.error;
        qCDebug(lcFiles).noquote() << "cannot write" << written.error; // the caller reports it
        return m_settings.told(changed, false);
    }
    if (written.madePrivate)
        qCWarning(lcFiles).noquote() << m_settings.m_path << "now holds a secret: made readable by its owner only";
    // The keys only: a value may be a secret.
    qCDebug(lcFiles).noquote() << "wrote" << changes.size() << "keys to" << m_settings.m_path;
    m_settings.m_error.clear();
    // Parsed from the very bytes written, so edits made outside the program come in too. The old
    // line numbers belong to the old document and cannot be kept.
    m_settings.take(IniDocument(std::move(bytes)));
    // From now on the file's value counts for these settings. A batch that writes only SceneID
    // leaves Timer_Enabled at its default, even when the file stores 1.
    for (const Change& change : changes)
        m_settings.m_heldAtDefault[indexOf(change.key.setting)] = 0;
    return m_settings.told(changed, true);
}

} // namespace tessara::files
