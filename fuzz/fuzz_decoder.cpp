// The command reader on any bytes: the first byte picks the port, the rest is what was written
// to it. Every byte comes back in exactly one decoded piece, in order, and the virtual wall
// takes the pieces without failing; hex text of the bytes reads back as the same bytes.

#include "core/link/decoder.h"
#include "core/matrix/switcherdecode.h"
#include "core/matrix/virtualwall.h"

#include <cstdint>
#include <cstdlib>

using namespace tessara;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto role = static_cast<link::PortRole>(data[0] % link::kPortRoleCount);
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    link::Bytes covered;
    matrix::VirtualWall wall;
    for (const auto& piece : matrix::decodeStep(role, stream)) {
        covered.insert(covered.end(), piece.bytes.begin(), piece.bytes.end());
        wall.apply(piece);
    }
    if (!std::equal(covered.begin(), covered.end(), stream.begin(), stream.end()))
        std::abort();
    if (link::parseHex(link::hexText(stream)) != link::Bytes(stream.begin(), stream.end()))
        std::abort();
    return 0;
}
