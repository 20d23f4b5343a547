/*
 * Reads and writes single scene slots of a store that is handled whole: a read loads all of it and
 * cuts one slot out, a write rebuilds the full image in memory and replaces the file. Slot numbers
 * count from 1 and pass isSlotNumber before slotOffset turns them into a position. storeScene
 * chains link capture, store write and settings keys, and stops at the first step that fails.
 */
#include "core/scenes/scenestore.h"

#include "core/files/atomicfile.h"
#include "core/files/bytefields.h"

#include <algorithm>

namespace tessara::scenes {

namespace {

constexpr std::uint8_t kFormatVersion = 1;

bool isSlotNumber(int n)
{
    return n >= 1 && n <= kSlotCount;
}

qint64 slotOffset(int n)
{
    // Slot 1 starts at 16, slot 2 at 16 + 3616 = 3632 and slot 17 at 57872.
    return static_cast<qint64>(kStoreHeaderSize + static_cast<std::size_t>(n - 1) * kSceneSlotSize);
}

std::array<std::uint8_t, kStoreHeaderSize> storeHeader()
{
    std::array<std::uint8_t, kStoreHeaderSize> header{'D', 'M', 'Q', 'X'};
    files::putLe32(header, 4, static_cast<std::int32_t>(kStoreHeaderSize));
    header[8] = kFormatVersion;
    header[9] = kSlotCount;
    return header;
}

void place(QByteArray& image, qint64 offset, std::span<const std::uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
}

} // namespace

files::ReadResult readSceneStore(const files::DataDir& dataDir)
{
    return files::readFile(dataDir.sceneStore());
}

std::optional<SceneSlot> slotInStore(const QByteArray& store, int n)
{
    if (!isSlotNumber(n))
        return std::nullopt;
    SceneSlotBytes bytes{};
    const qint64 offset = slotOffset(n);
    // The slot's bytes that the store really has. With a store of 5000 bytes, slot 2 gets 5000 -
    // 3632 = 1368 and the rest stay zero; for slot 3 the difference is negative and becomes 0.
    const qint64 present = std::clamp<qint64>(store.size() - offset, 0, static_cast<qint64>(bytes.size()));
    std::copy_n(store.constData() + std::min<qint64>(offset, store.size()), present, bytes.begin());
    return decodeSceneSlot(bytes);
}

std::optional<SceneSlot> readSceneSlot(const files::DataDir& dataDir, int n)
{
    const files::ReadResult store = readSceneStore(dataDir);
    if (!store || !store.exists)
        return std::nullopt;
    return slotInStore(store.bytes, n);
}

bool isNeverSaved(const files::DataDir& dataDir, int n)
{
    const std::optional<SceneSlot> slot = readSceneSlot(dataDir, n);
    return slot && files::isEmpty(slot->scene);
}

files::WriteResult writeSceneSlot(const files::DataDir& dataDir, int n, const SceneSlot& slot)
{
    if (!isSlotNumber(n))
        return {QStringLiteral("no scene slot %1").arg(n)};
    const files::ReadResult current = readSceneStore(dataDir);
    if (!current)
        return {current.error};
    QByteArray image(static_cast<qsizetype>(kStoreSize), '\0');
    const qsizetype kept = std::min(current.bytes.size(), image.size());
    // A file no longer than the header has no slot bytes to keep, and a shorter one would put the
    // end of the copied range before its start.
    if (kept > static_cast<qsizetype>(kStoreHeaderSize))
        std::copy(
            current.bytes.begin() + kStoreHeaderSize, current.bytes.begin() + kept, image.begin() + kStoreHeaderSize);
    place(image, 0, storeHeader());
    place(image, slotOffset(n), encodeSceneSlot(slot));
    // Adds nothing for a short file, and the tail past the last slot for a longer one.
    image += current.bytes.sliced(kept);
    return files::replaceFile(dataDir.sceneStore(), image);
}

bool writeSceneKeys(files::Settings& settings, int sceneNumber, const MatrixSettings& matrixSettings)
{
    // The keys take the full numbers: an address of 300 stays 300 here while the slot holds 44.
    std::array<int, MatrixFamilyCount> ids{};
    for (std::size_t family = 0; family < MatrixFamilyCount; ++family) {
        const std::optional<int> id = matrixId(matrixSettings.idTexts[family]);
        if (!id)
            return false;
        ids[family] = *id;
    }
    files::Settings::Batch batch = settings.edit();
    batch.set(files::Setting::SceneId, sceneNumber);
    matrix::addSceneKeys(batch, matrixSettings, ids);
    return batch.commit();
}

SaveResult storeScene(const files::DataDir& dataDir, files::Settings& settings, int n, SceneSlot& live,
    const MatrixSettings& matrixSettings, DelayIndex delay, QString* reason)
{
    // From here on live holds the new link, even when a later step fails.
    if (!captureMatrixLink(matrixSettings, delay, live.link))
        return SaveResult::NotADecimalId;
    if (const files::WriteResult stored = writeSceneSlot(dataDir, n, live); !stored) {
        if (reason)
            *reason = stored.error;
        return SaveResult::StoreFailed;
    }
    // The addresses have already been parsed by the capture above, so false here means that the
    // commit failed.
    if (!writeSceneKeys(settings, n, matrixSettings)) {
        if (reason)
            *reason = settings.error();
        return SaveResult::SettingsFailed;
    }
    return SaveResult::Saved;
}

} // namespace tessara::scenes
