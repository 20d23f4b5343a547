#pragma once

// Expected switcher commands written as the catalogue writes them: quoted ASCII text and
// two-digit hexadecimal bytes, separated by blanks: "\"PV03SW0712NT\"", "FF 7F 2C 55",
// "\"cir 1b\" 0D 0A". An empty text means that nothing is sent.

#include "core/link/frames.h"

#include <QByteArray>

#include <string>
#include <string_view>

namespace tessara::test {

inline link::Bytes wire(std::string_view notation)
{
    link::Bytes bytes;
    for (std::size_t i = 0; i < notation.size();) {
        if (notation[i] == ' ') {
            ++i;
        } else if (notation[i] == '"') {
            const std::size_t end = notation.find('"', i + 1);
            bytes.insert(bytes.end(), notation.begin() + static_cast<std::ptrdiff_t>(i + 1),
                notation.begin() + static_cast<std::ptrdiff_t>(end));
            i = end + 1;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(notation.substr(i, 2)), nullptr, 16)));
            i += 2;
        }
    }
    return bytes;
}

// For readable failures: "50 56 30 33".
inline QByteArray hexText(const link::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toHex(' ')
        .toUpper();
}

} // namespace tessara::test
