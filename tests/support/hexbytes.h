#pragma once

// Bytes written as the documentation writes them, "E0 10 07 02" or "E0100702", read by the
// program's own hex parser, and bytes written back that way so that a failed comparison
// shows them readably.

#include "core/link/decoder.h"

#include <QByteArray>
#include <QtGlobal>

#include <span>
#include <string_view>

namespace tessara::test {

// A literal that is no hex is the test's own fault: it stops the test at once.
inline link::Bytes hexBytes(std::string_view text)
{
    const std::optional<link::Bytes> bytes = link::parseHex(text);
    if (!bytes)
        qFatal("not hex bytes: \"%.*s\"", static_cast<int>(text.size()), text.data());
    return *bytes;
}

// The same, to compare with what a port or a peer received.
inline QByteArray hexArray(std::string_view text)
{
    const link::Bytes bytes = hexBytes(text);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// "50 56 30 33".
inline QByteArray hexText(std::span<const std::uint8_t> bytes)
{
    return QByteArray::fromStdString(link::hexText(bytes));
}

} // namespace tessara::test
