#pragma once

// Bytes written as the documentation writes them: "E0 10 07 02".

#include "core/link/frames.h"

#include <QByteArray>
#include <QList>

namespace tessara::test {

inline link::Bytes hexBytes(const char* text)
{
    link::Bytes bytes;
    for (const QByteArray& part : QByteArray(text).split(' '))
        bytes.push_back(static_cast<std::uint8_t>(part.toUInt(nullptr, 16)));
    return bytes;
}

} // namespace tessara::test
