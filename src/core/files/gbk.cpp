#include "core/files/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tessara::files {

namespace {
constexpr char kCodePage[] = "GBK";
}

QString fromGbk(QByteArrayView bytes)
{
    // Qt's ICU decoder holds back an unfinished two-byte character waiting for more input,
    // even when asked to be stateless, so a lone first byte at the end would vanish. A final
    // NUL (which no text here contains) makes it give the replacement character instead.
    QByteArray terminated = bytes.toByteArray();
    terminated.append('\0');
    QStringDecoder decoder(kCodePage);
    QString text = decoder.decode(terminated);
    if (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

QByteArray toGbk(QStringView text)
{
    QStringEncoder encoder(kCodePage);
    return encoder.encode(text);
}

QByteArray gbkPrefix(QStringView text, qsizetype maxBytes)
{
    QStringEncoder encoder(kCodePage);
    QByteArray prefix;
    for (qsizetype at = 0; at < text.size();) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const QByteArray character = encoder.encode(text.sliced(at, pair ? 2 : 1));
        if (prefix.size() + character.size() > maxBytes)
            break;
        prefix += character;
        at += pair ? 2 : 1;
    }
    return prefix;
}

} // namespace tessara::files
