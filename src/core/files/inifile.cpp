#include "core/files/inifile.h"

#include <SimpleIni.h>

#include <map>
#include <string>

namespace tessara::files {

namespace {

using NameKey = std::pair<QByteArray, QByteArray>; // lower-case section and key
using ValueMap = std::map<NameKey, QByteArray>;

// Names compare as SimpleIni compares them: ASCII letters without case, other bytes as they are.
QByteArray folded(QByteArrayView name)
{
    return name.toByteArray().toLower();
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::unique_ptr<CSimpleIniA> parse(const QByteArray& bytes)
{
    auto ini = std::make_unique<CSimpleIniA>();
    ini->SetMultiKey(true); // keeps duplicates, so a lookup finds the first as Windows does
    ini->LoadData(bytes.constData(), static_cast<size_t>(bytes.size()));
    return ini;
}

ValueMap allValues(const CSimpleIniA& ini)
{
    ValueMap values;
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& section : sections) {
        if (const auto* keys = ini.GetSection(section.pItem)) {
            for (const auto& [key, value] : *keys)
                values.try_emplace({folded(section.pItem), folded(key.pItem)}, QByteArray(value));
        }
    }
    return values;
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

// ---- The line editor -------------------------------------------------------------------
// It reads lines by SimpleIni's rules: a line whose first non-blank byte is ';' or '#' is a
// comment; '[' starts a section name that ends at the first ']' (without one the line is
// broken and the keys after it belong to no section anyone can name); otherwise a line with
// a non-empty name before its first '=' is a key; anything else is ignored. Line breaks are
// CR LF, LF or a lone CR.

enum class LineKind { Other, Section, BrokenSection, Key };

struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;  // before the line break
    qsizetype next = 0; // after the line break
    LineKind kind = LineKind::Other;
    QByteArray name; // folded section or key name
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
};

// The bytes a line editor must leave alone around the text: a UTF-8 signature in front
// (SimpleIni skips it) and everything from the first NUL on (SimpleIni stops reading there).
struct Layout {
    QByteArrayView head;
    QByteArrayView text;
    QByteArrayView tail;
};

Layout layoutOf(QByteArrayView bytes)
{
    const QByteArrayView signature("\xEF\xBB\xBF");
    const qsizetype start = bytes.startsWith(signature) ? signature.size() : 0;
    qsizetype nul = bytes.indexOf('\0', start);
    if (nul < 0)
        nul = bytes.size();
    return {bytes.first(start), bytes.sliced(start, nul - start), bytes.sliced(nul)};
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
        line.kind = close < 0 ? LineKind::BrokenSection : LineKind::Section;
        if (close >= 0)
            line.name = folded(text.sliced(nameBegin, trimBlanks(text, nameBegin, close) - nameBegin));
        return line;
    }
    const qsizetype equals = find(text, '=', first, end);
    if (equals <= first) // no '=', or nothing before it
        return line;
    line.kind = LineKind::Key;
    line.name = folded(text.sliced(first, trimBlanks(text, first, equals) - first));
    line.valueBegin = skipBlanks(text, equals + 1, end);
    line.valueEnd = trimBlanks(text, line.valueBegin, end);
    return line;
}

std::vector<Line> scanLines(QByteArrayView text)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        Line line = classify(text, pos, end);
        line.next = text.sliced(end).startsWith("\r\n") ? end + 2 : std::min(end + 1, text.size());
        pos = line.next;
        lines.push_back(std::move(line));
    }
    return lines;
}

// New lines take the file's own line break; a new file gets the Windows one.
QByteArray lineBreakOf(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            return "\n";
        if (text[i] == '\r')
            return text.sliced(i).startsWith("\r\n") ? "\r\n" : "\r";
    }
    return "\r\n";
}

// Where existing keys stand, and after which line a section's new keys go: its first block's
// last entry, so comments and blank lines in front of the next section stay with it.
struct LineIndex {
    std::map<NameKey, std::size_t> keyLine;
    std::map<QByteArray, std::size_t> sectionEnd;
};

LineIndex indexLines(const std::vector<Line>& lines)
{
    LineIndex index;
    QByteArray section;
    bool named = false;      // inside a section with a readable name
    bool firstBlock = false; // ... and in its first block
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        switch (line.kind) {
        case LineKind::Section:
            section = line.name;
            named = true;
            firstBlock = index.sectionEnd.try_emplace(section, i).second;
            break;
        case LineKind::BrokenSection:
            named = firstBlock = false;
            break;
        case LineKind::Key:
            if (named) {
                index.keyLine.try_emplace({section, line.name}, i);
                if (firstBlock)
                    index.sectionEnd[section] = i;
            }
            break;
        case LineKind::Other:
            break;
        }
    }
    return index;
}

QByteArray editLines(QByteArrayView bytes, const std::vector<IniChange>& changes)
{
    const Layout layout = layoutOf(bytes);
    const QByteArrayView text = layout.text;
    const std::vector<Line> lines = scanLines(text);
    const LineIndex index = indexLines(lines);

    std::map<std::size_t, const IniChange*> replaced;
    std::map<std::size_t, std::vector<const IniChange*>> added;
    std::vector<std::vector<const IniChange*>> newSections;
    std::map<QByteArray, std::size_t> newSectionAt;
    for (const IniChange& change : changes) {
        const QByteArray section = folded(change.section);
        if (const auto key = index.keyLine.find({section, folded(change.key)}); key != index.keyLine.end())
            replaced[key->second] = &change;
        else if (const auto end = index.sectionEnd.find(section); end != index.sectionEnd.end())
            added[end->second].push_back(&change);
        else {
            const auto [at, fresh] = newSectionAt.try_emplace(section, newSections.size());
            if (fresh)
                newSections.emplace_back();
            newSections[at->second].push_back(&change);
        }
    }

    const QByteArray lineBreak = lineBreakOf(text);
    QByteArray out;
    out.reserve(bytes.size() + static_cast<qsizetype>(changes.size()) * 32);
    const auto appendKey = [&](const IniChange& change) { out += change.key + '=' + change.value + lineBreak; };
    out.append(layout.head);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (const auto r = replaced.find(i); r != replaced.end()) {
            out.append(text.sliced(line.begin, line.valueBegin - line.begin));
            out.append(r->second->value);
            out.append(text.sliced(line.valueEnd, line.next - line.valueEnd));
        } else {
            out.append(text.sliced(line.begin, line.next - line.begin));
        }
        if (const auto a = added.find(i); a != added.end()) {
            if (line.next == line.end)
                out += lineBreak; // the file's last line had none
            for (const IniChange* change : a->second)
                appendKey(*change);
        }
    }
    for (const auto& section : newSections) {
        if (!out.endsWith('\n') && !out.endsWith('\r') && out.size() > layout.head.size())
            out += lineBreak;
        if (out.size() > layout.head.size())
            out += lineBreak; // a blank line between sections
        out += '[' + section.front()->section + ']' + lineBreak;
        for (const IniChange* change : section)
            appendKey(*change);
    }
    out.append(layout.tail);
    return out;
}

// SimpleIni's own rewrite: every value right, the layout its own (LF turned into the file's
// line break). Only used when the line editor's result does not read back as intended.
QByteArray rewriteWholly(const QByteArray& bytes, const std::vector<IniChange>& changes)
{
    const auto ini = parse(bytes);
    ini->SetSpaces(false);
    for (const IniChange& change : changes)
        ini->SetValue(change.section.constData(), change.key.constData(), change.value.constData(), nullptr, true);
    std::string text;
    ini->Save(text);
    const Layout layout = layoutOf(bytes);
    return layout.head.toByteArray() + QByteArray::fromStdString(text).replace('\n', lineBreakOf(layout.text));
}

} // namespace

struct IniDocument::Parsed {
    std::unique_ptr<CSimpleIniA> ini;
};

IniDocument::IniDocument()
    : IniDocument(QByteArray())
{
}

IniDocument::IniDocument(QByteArray bytes)
    : m_bytes(std::move(bytes))
    , m_parsed(std::make_unique<Parsed>(Parsed{parse(m_bytes)}))
{
}

IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;
IniDocument::~IniDocument() = default;

std::optional<QByteArray> IniDocument::value(QByteArrayView section, QByteArrayView key) const
{
    const char* found = m_parsed->ini->GetValue(section.toByteArray().constData(), key.toByteArray().constData());
    if (!found)
        return std::nullopt;
    return QByteArray(found);
}

QByteArray IniDocument::withValues(const std::vector<IniChange>& changes) const
{
    const std::vector<IniChange> wanted = normalized(changes);
    QByteArray edited = editLines(m_bytes, wanted);

    ValueMap expected = allValues(*m_parsed->ini);
    for (const IniChange& change : wanted)
        expected[{folded(change.section), folded(change.key)}] = change.value;
    if (allValues(*parse(edited)) == expected)
        return edited;
    return rewriteWholly(m_bytes, wanted);
}

} // namespace tessara::files
