/*
 * Turns text into an int only when std::from_chars consumes all of it.
 */
#include "core/files/decimal.h"

#include <QString>

#include <charconv>

namespace tessara::files {

std::optional<int> parseDecimal(QByteArrayView text)
{
    // from_chars takes '-' but not '+', so "+5" is passed on as "5", while "+-5" keeps its plus
    // and is refused.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-')
        text = text.sliced(1);
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (text.isEmpty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<int> parseDecimal(QStringView text)
{
    return parseDecimal(QByteArrayView(text.trimmed().toLatin1()));
}

} // namespace tessara::files
