/*
 * Unfolds calendar bytes into content lines and cuts out their names and values. Names are taken
 * in a second pass, since a fold may fall inside a name.
 */
#include "core/schedule/icslines.h"

#include <QList>

namespace tessara::schedule {

QByteArray ContentLine::rawValue() const
{
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each quote flips the state, so X;P="a:b":c gives c, not b":c. A line without such a
        // colon gives an empty value.
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ':' && !quoted)
            return text.mid(i + 1);
    }
    return {};
}

std::vector<ContentLine> contentLines(const QByteArray& bytes)
{
    std::vector<ContentLine> lines;
    int number = 0;
    for (QByteArray physical : bytes.split('\n')) {
        ++number;
        if (physical.endsWith('\r'))
            physical.chop(1);
        // A line that starts with a space or a tab continues the one before it.
        if (!lines.empty() && !physical.isEmpty() && (physical[0] == ' ' || physical[0] == '\t')) {
            lines.back().text += physical.mid(1);
            continue;
        }
        // Dropped lines have been counted already, so later line numbers still match the file.
        if (physical.trimmed().isEmpty())
            continue;
        lines.push_back({number, physical, {}});
    }
    for (ContentLine& line : lines) {
        qsizetype end = 0;
        while (end < line.text.size() && line.text[end] != ';' && line.text[end] != ':')
            ++end;
        line.name = line.text.left(end).trimmed().toUpper();
    }
    return lines;
}

} // namespace tessara::schedule
