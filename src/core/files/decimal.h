#pragma once

// Decimal numbers as the settings file and the edit boxes hold them: an optional sign and
// digits, nothing else, within 32 bits. Hex, fractions and trailing text are not numbers.

#include <QByteArrayView>
#include <QStringView>

#include <optional>

namespace tessara::files {

std::optional<int> parseDecimal(QByteArrayView text);
// The same, with blanks around the number allowed (edit boxes).
std::optional<int> parseDecimal(QStringView text);

} // namespace tessara::files
