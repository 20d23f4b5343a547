#pragma once

// The scene store tessara.senses in the data directory: a 16-byte header and 17 slots of
// 3616 bytes (61 488 bytes in all), little-endian. Slots 1 ... 16 are the user's scenes, slot
// 17 the wall as it was at the last exit. Header: "DMQX", header length 16 (32-bit), format
// version 1, slot count 17, six zero bytes; it is written anew on every write and not checked
// on reading, so a damaged header is repaired by the next save.
//
//     const std::optional<SceneSlot> slot = scenes::readSceneSlot(dataDir, 5);
//     if (slot && !files::isEmpty(slot->scene)) ... show it
//     scenes::storeScene(dataDir, settings, 5, live, matrixSettings, scenes::DelayIndex::Keep);

#include "core/files/atomicfile.h"
#include "core/files/datadir.h"
#include "core/files/settings.h"
#include "core/scenes/sceneslot.h"

#include <optional>

namespace tessara::scenes {

inline constexpr int kSlotCount = 17;
inline constexpr int kLastStateSlot = 17;
inline constexpr std::size_t kStoreHeaderSize = 16;
inline constexpr std::size_t kStoreSize = kStoreHeaderSize + kSlotCount * kSceneSlotSize; // 61 488

// The whole store as it stands; refused like every file that is not a regular one or too
// large (files::readFile).
files::ReadResult readSceneStore(const files::DataDir& dataDir);

// Slot n, 1 ... 17, of a store's bytes; nothing for another n. Bytes past the end of a short
// store read as zeros, so a slot cut off there is empty.
std::optional<SceneSlot> slotInStore(const QByteArray& store, int n);

// Slot n of the store in the data directory. Nothing when the store does not exist or cannot
// be read (readSceneStore says why), or for another n.
std::optional<SceneSlot> readSceneSlot(const files::DataDir& dataDir, int n);
// True when the store holds slot n but nothing was ever saved in it (a recall gives the empty
// scene's defaults); false for a saved slot and when there is no store to read.
bool isNeverSaved(const files::DataDir& dataDir, int n);

// Puts the slot in place n (1 ... 17) by one atomic replace of the whole store: the header
// anew, the other slots byte for byte, a short file padded with zeros, any bytes after the 17
// slots kept. Creates the store when there is none. On failure (the store cannot be read or
// replaced, or another n) the file is as it was and the result says why.
files::WriteResult writeSceneSlot(const files::DataDir& dataDir, int n, const SceneSlot& slot);

// The settings a successful scene save writes, in one batch: SceneID, MATRIX_ENABLED,
// MUX_MATRIX_ENABLED, MATRIX_INPUT_NO, the three matrix addresses (full values) and types.
// False when an address box is not a decimal integer or the file cannot be written.
bool writeSceneKeys(files::Settings& settings, int sceneNumber, const MatrixSettings& matrixSettings);

enum class SaveResult {
    Saved,
    NotADecimalId,  // an address box is not a decimal integer: nothing was written
    StoreFailed,    // the store could not be written: the settings were not written either
    SettingsFailed, // the scene is stored, but its settings keys could not be written
};

// The save sequence of every scene save: capture the matrix settings into the live state,
// store it as slot n, then write the scene keys. When the store or the keys cannot be
// written, *reason (if given) says which file and why.
SaveResult storeScene(const files::DataDir& dataDir, files::Settings& settings, int n, SceneSlot& live,
    const MatrixSettings& matrixSettings, DelayIndex delay, QString* reason = nullptr);

} // namespace tessara::scenes
