#pragma once

// Expected switcher commands written as the catalogue writes them: quoted ASCII text and
// two-digit hexadecimal bytes, separated by blanks: "\"PV03SW0712NT\"", "FF 7F 2C 55",
// "\"cir 1b\" 0D 0A". An empty text means that nothing is sent.

#include "support/hexbytes.h"

#include <algorithm>
#include <string_view>

namespace tessara::test {

inline link::Bytes wire(std::string_view notation)
{
    link::Bytes bytes;
    while (!notation.empty()) {
        const std::size_t quote = notation.find('"');
        const link::Bytes hex = hexBytes(notation.substr(0, quote));
        bytes.insert(bytes.end(), hex.begin(), hex.end());
        if (quote == std::string_view::npos)
            break;
        notation.remove_prefix(quote + 1);
        const std::size_t end = std::min(notation.find('"'), notation.size());
        bytes.insert(bytes.end(), notation.begin(), notation.begin() + static_cast<std::ptrdiff_t>(end));
        notation.remove_prefix(std::min(end + 1, notation.size()));
    }
    return bytes;
}

} // namespace tessara::test
