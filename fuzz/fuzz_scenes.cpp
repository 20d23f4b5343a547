// The scene store reader on any bytes, slot by slot (and the numbers around them); a slot read
// and written again reads back the same.

#include "core/files/sceneslot.h"
#include "core/scenes/scenestore.h"

#include <cstdint>
#include <cstdlib>

using namespace tessara;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray store(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (int n = -1; n <= scenes::kSlotCount + 1; ++n) {
        const auto slot = scenes::slotInStore(store, n);
        if (slot.has_value() != (n >= 1 && n <= scenes::kSlotCount))
            std::abort();
        if (slot && files::decodeSceneSlot(files::encodeSceneSlot(*slot)) != *slot)
            std::abort();
    }
    return 0;
}
