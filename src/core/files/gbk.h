#pragma once

// Texts in the settings file and the scene store are in the Windows Chinese code page 936
// (GBK). The program works in QString; these are the only crossings.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tessara::files {

// Bytes that are not valid GBK (also a lone first byte at the end) become U+FFFD; nothing
// throws or stops.
QString fromGbk(QByteArrayView bytes);

// Characters GBK cannot write become '?', as Windows writes them.
QByteArray toGbk(QStringView text);

// The longest start of the text whose GBK form fits in maxBytes, ending on a character
// boundary: a two-byte character that does not fit is left out whole.
QByteArray gbkPrefix(QStringView text, qsizetype maxBytes);

} // namespace tessara::files
