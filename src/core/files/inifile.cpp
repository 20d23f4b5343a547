#include "core/files/inifile.h"

#include <map>

namespace tessara::files {

namespace {

// Names compare as the Windows profile functions compare them: ASCII letters without case,
// other bytes as they are.
QByteArray folded(QByteArrayView name)
{
    return name.toByteArray().toLower();
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The text a C-string reader gets from the bytes: everything before the first NUL.
QByteArrayView untilNul(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.first(nul);
}

QByteArray oneLine(QByteArray value)
{
    for (char& c : value) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    }
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && isBlank(value[begin]))
        ++begin;
    while (end > begin && isBlank(value[end - 1]))
        --end;
    return value.sliced(begin, end - begin);
}

using NameKey = IniDocument::NameKey;

// One entry per key (the last value given, at the place of the first), values on one line.
std::vector<IniChange> normalized(const std::vector<IniChange>& changes)
{
    std::vector<IniChange> result;
    std::map<NameKey, std::size_t> position;
    for (const IniChange& change : changes) {
        const auto [it, fresh] = position.try_emplace({folded(change.section), folded(change.key)}, result.size());
        if (fresh)
            result.push_back({change.section, change.key, oneLine(change.value)});
        else
            result[it->second].value = oneLine(change.value);
    }
    return result;
}

qsizetype skipBlanks(QByteArrayView text, qsizetype i, qsizetype end)
{
    while (i < end && isBlank(text[i]))
        ++i;
    return i;
}

qsizetype trimBlanks(QByteArrayView text, qsizetype begin, qsizetype end)
{
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return end;
}

qsizetype find(QByteArrayView text, char c, qsizetype from, qsizetype end)
{
    return text.first(end).indexOf(c, from);
}

QByteArray nameOf(QByteArrayView text, qsizetype begin, qsizetype end)
{
    return folded(untilNul(text.sliced(begin, trimBlanks(text, begin, end) - begin)));
}

using Line = IniDocument::Line;
using LineKind = IniDocument::LineKind;

Line classify(QByteArrayView text, qsizetype begin, qsizetype end)
{
    Line line;
    line.begin = begin;
    line.end = line.next = end;
    const qsizetype first = skipBlanks(text, begin, end);
    if (first == end || text[first] == ';' || text[first] == '#')
        return line;
    if (text[first] == '[') {
        const qsizetype nameBegin = skipBlanks(text, first + 1, end);
        const qsizetype close = find(text, ']', nameBegin, end);
        if (close >= 0) {
            line.kind = LineKind::Section;
            line.name = nameOf(text, nameBegin, close);
        }
        return line; // without ']' no section starts: the line is one more of the section it is in
    }
    const qsizetype equals = find(text, '=', first, end);
    if (equals < 0)
        return line;
    line.name = nameOf(text, first, equals);
    if (line.name.isEmpty())
        return line;
    line.kind = LineKind::Key;
    line.valueBegin = skipBlanks(text, equals + 1, end);
    line.valueEnd = trimBlanks(text, line.valueBegin, end);
    return line;
}

// New lines take the file's own line break, the one most of its lines end with (a stray CR
// in a hand-edited or damaged line does not decide it); a new file gets the Windows one.
QByteArray lineBreakOf(QByteArrayView text)
{
    qsizetype crlf = 0;
    qsizetype lf = 0;
    qsizetype cr = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            ++lf;
        else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++crlf, ++i;
        else if (text[i] == '\r')
            ++cr;
    }
    if (crlf >= lf && crlf >= cr)
        return "\r\n";
    return lf >= cr ? "\n" : "\r";
}

const QByteArrayView kSignature("\xEF\xBB\xBF");

} // namespace

// ---- The line model -------------------------------------------------------------------
// Lines end at CR LF, LF or a lone CR; blanks are spaces and tabs. A line whose first
// non-blank byte is ';' or '#' is a comment. '[' starts a section whose name ends at the
// first ']' of the line; a line with '[' but no ']' starts nothing and leaves its keys where
// they are. Any other line with a name before its first '=' is a key. A NUL ends a name or a
// value as the C-string functions see it, yet stays in the file like every other byte.

IniDocument::Lines IniDocument::scan(QByteArrayView bytes)
{
    Lines lines;
    lines.textBegin = bytes.startsWith(kSignature) ? kSignature.size() : 0;
    qsizetype pos = lines.textBegin;
    while (pos < bytes.size()) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        Line line = classify(bytes, pos, end);
        line.next = bytes.sliced(end).startsWith("\r\n") ? end + 2 : std::min(end + 1, bytes.size());
        pos = line.next;
        lines.lines.push_back(std::move(line));
    }
    QByteArray section;
    bool named = false;      // inside a section (keys before the first one belong to none)
    bool firstBlock = false; // ... and in its first block
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        const Line& line = lines.lines[i];
        if (line.kind == LineKind::Section) {
            section = line.name;
            named = true;
            firstBlock = lines.sectionEnd.try_emplace(section, i).second;
        } else if (line.kind == LineKind::Key && named) {
            lines.keyLine.try_emplace({section, line.name}, i);
            if (firstBlock)
                lines.sectionEnd[section] = i;
        }
    }
    return lines;
}

IniDocument::IniDocument() = default;

IniDocument::IniDocument(QByteArray bytes)
    : m_bytes(std::move(bytes))
    , m_lines(scan(m_bytes))
{
}

std::optional<QByteArray> IniDocument::value(QByteArrayView section, QByteArrayView key) const
{
    const auto found = m_lines.keyLine.find({folded(section), folded(key)});
    if (found == m_lines.keyLine.end())
        return std::nullopt;
    const Line& line = m_lines.lines[found->second];
    QByteArrayView value = untilNul(QByteArrayView(m_bytes).sliced(line.valueBegin, line.valueEnd - line.valueBegin));
    // Matching quotation marks around a value are dropped, as the profile functions drop them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toByteArray();
}

QByteArray IniDocument::withValues(const std::vector<IniChange>& changes) const
{
    const std::vector<IniChange> wanted = normalized(changes);
    std::map<std::size_t, const IniChange*> replaced;
    std::map<std::size_t, std::vector<const IniChange*>> added;
    std::vector<std::vector<const IniChange*>> newSections;
    std::map<QByteArray, std::size_t> newSectionAt;
    for (const IniChange& change : wanted) {
        const QByteArray section = folded(change.section);
        if (const auto key = m_lines.keyLine.find({section, folded(change.key)}); key != m_lines.keyLine.end())
            replaced[key->second] = &change;
        else if (const auto end = m_lines.sectionEnd.find(section); end != m_lines.sectionEnd.end())
            added[end->second].push_back(&change);
        else {
            const auto [at, fresh] = newSectionAt.try_emplace(section, newSections.size());
            if (fresh)
                newSections.emplace_back();
            newSections[at->second].push_back(&change);
        }
    }

    const QByteArrayView bytes(m_bytes);
    const QByteArray lineBreak = lineBreakOf(bytes.sliced(m_lines.textBegin));
    QByteArray out;
    out.reserve(bytes.size() + static_cast<qsizetype>(wanted.size()) * 32);
    const auto appendKey = [&](const IniChange& change) { out += change.key + '=' + change.value + lineBreak; };
    out.append(bytes.first(m_lines.textBegin));
    for (std::size_t i = 0; i < m_lines.lines.size(); ++i) {
        const Line& line = m_lines.lines[i];
        if (const auto r = replaced.find(i); r != replaced.end()) {
            out.append(bytes.sliced(line.begin, line.valueBegin - line.begin));
            out.append(r->second->value);
            out.append(bytes.sliced(line.valueEnd, line.next - line.valueEnd));
        } else {
            out.append(bytes.sliced(line.begin, line.next - line.begin));
        }
        if (const auto a = added.find(i); a != added.end()) {
            if (line.next == line.end)
                out += lineBreak; // the file's last line had none
            for (const IniChange* change : a->second)
                appendKey(*change);
        }
    }
    for (const auto& section : newSections) {
        if (out.size() > m_lines.textBegin) {
            if (!out.endsWith('\n') && !out.endsWith('\r'))
                out += lineBreak;
            out += lineBreak; // a blank line between sections
        }
        out += '[' + section.front()->section + ']' + lineBreak;
        for (const IniChange* change : section)
            appendKey(*change);
    }
    return out;
}

} // namespace tessara::files
