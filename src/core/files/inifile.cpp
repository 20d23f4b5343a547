#include "core/files/inifile.h"

#include <QStringView>

#include <map>

namespace tessara::files {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A GBK character of two bytes: a first byte 0x81-0xFE and a second byte 0x40-0xFE (not
// 0x7F). The second byte may look like an ASCII letter, '[' or ']', never like a line break,
// a blank, '=', a quotation mark or a NUL.
bool isGbkLead(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

bool isGbkTrail(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

constexpr char kNotAscii = '\x80';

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

// The end a C-string reader sees: the first NUL of the range, if any.
qsizetype untilNul(QByteArrayView text, qsizetype begin, qsizetype end)
{
    const qsizetype nul = find(text, '\0', begin, end);
    return nul < 0 ? end : nul;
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

// ---- Telling the encoding --------------------------------------------------------------
// As the Windows profile functions tell it: a mark at the start says Unicode, anything else
// is the code page. A file that looks like Unicode without its mark, or is UTF-32, is read
// as the code page (its keys are then mostly not found) and never written over, since a
// write in the wrong encoding would leave a file nobody reads.

struct Form {
    TextEncoding encoding = TextEncoding::Gbk;
    qsizetype markSize = 0;
    QString problem;
};

// UTF-16 without a mark: the ASCII text of a settings file leaves one byte of every pair 0,
// beginning with its first character ('[', ';' or a key name).
bool looksLikeBareUtf16(QByteArrayView bytes)
{
    if (bytes.size() < 2 || (bytes[0] != '\0' && bytes[1] != '\0'))
        return false;
    constexpr qsizetype kSample = 4096;
    const QByteArrayView sample = bytes.first(std::min(bytes.size(), kSample) & ~qsizetype{1});
    std::array<qsizetype, 2> nuls{};
    for (qsizetype i = 0; i < sample.size(); ++i)
        nuls[static_cast<std::size_t>(i % 2)] += sample[i] == '\0';
    const qsizetype pairs = sample.size() / 2;
    const auto [many, few] = std::minmax(nuls[0], nuls[1], std::greater<>());
    return pairs >= 2 && many * 3 >= pairs && few * 20 <= many;
}

Form formOf(QByteArrayView bytes)
{
    using enum TextEncoding;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {Utf8, 3, {}};
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) || bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return {Gbk, 0, QStringLiteral("the file is UTF-32, which is not read")};
    const bool little = bytes.startsWith("\xFF\xFE");
    if (little || bytes.startsWith("\xFE\xFF")) {
        if (bytes.size() % 2 != 0)
            return {little ? Utf16Le : Utf16Be, 2, QStringLiteral("the file ends in half a UTF-16 character")};
        return {little ? Utf16Le : Utf16Be, 2, {}};
    }
    if (looksLikeBareUtf16(bytes))
        return {Gbk, 0, QStringLiteral("the file looks like UTF-16 without its byte-order mark")};
    return {};
}

bool isUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
}

char16_t unitAt(QByteArrayView bytes, qsizetype at, TextEncoding encoding)
{
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return encoding == TextEncoding::Utf16Le ? char16_t(first | second << 8) : char16_t(second | first << 8);
}

// The line model's view of the text: one byte for each character unit (see m_shape).
QByteArray shapeOf(QByteArrayView text, TextEncoding encoding)
{
    if (isUtf16(encoding)) {
        QByteArray shape(text.size() / 2, Qt::Uninitialized);
        char* out = shape.data();
        for (qsizetype i = 0; i < shape.size(); ++i) {
            const char16_t unit = unitAt(text, 2 * i, encoding);
            out[i] = unit < 0x80 ? static_cast<char>(unit) : kNotAscii;
        }
        return shape;
    }
    QByteArray shape = text.toByteArray();
    char* out = shape.data();
    for (qsizetype i = 0; i < shape.size(); ++i) {
        if (static_cast<unsigned char>(out[i]) < 0x80)
            continue;
        const bool pair
            = encoding == TextEncoding::Gbk && isGbkLead(out[i]) && i + 1 < shape.size() && isGbkTrail(out[i + 1]);
        out[i] = kNotAscii;
        if (pair)
            out[++i] = kNotAscii; // the second byte goes with its character
    }
    return shape;
}

} // namespace

// ---- The line model -------------------------------------------------------------------
// Lines end at CR LF, LF or a lone CR; blanks are spaces and tabs. A line whose first
// non-blank character is ';' or '#' is a comment. '[' starts a section whose name ends at the
// first ']' of the line; a line with '[' but no ']' starts nothing and leaves its keys where
// they are. Any other line with a name before its first '=' is a key. A NUL ends a name or a
// value as the C-string functions see it, yet stays in the file like every other byte.

void IniDocument::classify(Line& line) const
{
    const QByteArrayView text(m_shape);
    const qsizetype end = line.end;
    const qsizetype first = skipBlanks(text, line.begin, end);
    if (first == end || text[first] == ';' || text[first] == '#')
        return;
    const auto nameOf = [&](qsizetype begin, qsizetype close) {
        return folded(textOf(begin, untilNul(text, begin, trimBlanks(text, begin, close))));
    };
    if (text[first] == '[') {
        const qsizetype nameBegin = skipBlanks(text, first + 1, end);
        const qsizetype close = find(text, ']', nameBegin, end);
        if (close >= 0) {
            line.kind = LineKind::Section;
            line.name = nameOf(nameBegin, close);
        }
        return; // without ']' no section starts: the line is one more of the section it is in
    }
    const qsizetype equals = find(text, '=', first, end);
    if (equals < 0)
        return;
    line.name = nameOf(first, equals);
    if (line.name.isEmpty())
        return;
    line.kind = LineKind::Key;
    line.valueBegin = skipBlanks(text, equals + 1, end);
    line.valueEnd = trimBlanks(text, line.valueBegin, end);
}

void IniDocument::scan()
{
    Form form = formOf(m_bytes);
    m_encoding = form.encoding;
    m_markSize = form.markSize;
    m_problem = std::move(form.problem);
    m_shape = shapeOf(QByteArrayView(m_bytes).sliced(m_markSize), m_encoding);
    const QByteArrayView text(m_shape);
    for (qsizetype pos = 0; pos < text.size();) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        Line line;
        line.begin = pos;
        line.end = line.next = end;
        classify(line);
        line.next = text.sliced(end).startsWith("\r\n") ? end + 2 : std::min(end + 1, text.size());
        pos = line.next;
        m_lines.push_back(std::move(line));
    }
    QByteArray section;
    bool named = false;      // inside a section (keys before the first one belong to none)
    bool firstBlock = false; // ... and in its first block
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == LineKind::Section) {
            section = line.name;
            named = true;
            firstBlock = m_sectionEnd.try_emplace(section, i).second;
        } else if (line.kind == LineKind::Key && named) {
            m_keyLine.try_emplace({section, line.name}, i);
            if (firstBlock)
                m_sectionEnd[section] = i;
        }
    }
}

qsizetype IniDocument::byteAt(qsizetype place) const
{
    return m_markSize + (isUtf16(m_encoding) ? 2 * place : place);
}

QByteArray IniDocument::textOf(qsizetype begin, qsizetype end) const
{
    const QByteArrayView bytes = QByteArrayView(m_bytes).sliced(byteAt(begin), byteAt(end) - byteAt(begin));
    if (!isUtf16(m_encoding))
        return bytes.toByteArray();
    const QByteArrayView shape = QByteArrayView(m_shape).sliced(begin, end - begin);
    if (!shape.contains(kNotAscii))
        return shape.toByteArray(); // ASCII, as most names and numbers are: the same in UTF-8
    QString text(end - begin, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(unitAt(bytes, 2 * i, m_encoding));
    return text.toUtf8();
}

QByteArray IniDocument::fileForm(QByteArrayView text) const
{
    if (!isUtf16(m_encoding))
        return text.toByteArray();
    const QString units = QString::fromUtf8(text);
    QByteArray bytes(2 * units.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i].unicode();
        const auto low = static_cast<char>(unit & 0xFF);
        const auto high = static_cast<char>(unit >> 8);
        bytes[2 * i] = m_encoding == TextEncoding::Utf16Le ? low : high;
        bytes[2 * i + 1] = m_encoding == TextEncoding::Utf16Le ? high : low;
    }
    return bytes;
}

// Names compare as the Windows profile functions compare them: ASCII letters without case,
// other characters as they are, and the second byte of a GBK character is no letter.
QByteArray IniDocument::folded(QByteArray name) const
{
    QByteArray result = std::move(name);
    char* c = result.data();
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (m_encoding == TextEncoding::Gbk && isGbkLead(c[i]) && i + 1 < result.size() && isGbkTrail(c[i + 1]))
            ++i;
        else if (c[i] >= 'A' && c[i] <= 'Z')
            c[i] = static_cast<char>(c[i] - 'A' + 'a');
    }
    return result;
}

IniDocument::IniDocument() = default;

IniDocument::IniDocument(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    scan();
}

std::optional<QByteArray> IniDocument::value(QByteArrayView section, QByteArrayView key) const
{
    const auto found = m_keyLine.find({folded(section.toByteArray()), folded(key.toByteArray())});
    if (found == m_keyLine.end())
        return std::nullopt;
    return valueAt(found->second);
}

QByteArray IniDocument::valueAt(std::size_t line) const
{
    const Line& at = m_lines.at(line);
    QByteArray value = textOf(at.valueBegin, untilNul(m_shape, at.valueBegin, at.valueEnd));
    // Matching quotation marks around a value are dropped, as the profile functions drop them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

QByteArray IniDocument::withValues(const std::vector<IniChange>& changes) const
{
    if (!m_problem.isEmpty())
        return m_bytes;
    // One entry per key (the last value given, at the place of the first), values on one line.
    std::vector<IniChange> wanted;
    std::map<NameKey, std::size_t> position;
    for (const IniChange& change : changes) {
        const auto [it, fresh] = position.try_emplace({folded(change.section), folded(change.key)}, wanted.size());
        if (fresh)
            wanted.push_back({change.section, change.key, oneLine(change.value)});
        else
            wanted[it->second].value = oneLine(change.value);
    }
    std::map<std::size_t, const IniChange*> replaced;
    std::map<std::size_t, std::vector<const IniChange*>> added;
    std::vector<std::vector<const IniChange*>> newSections;
    std::map<QByteArray, std::size_t> newSectionAt;
    for (const IniChange& change : wanted) {
        const QByteArray section = folded(change.section);
        if (const auto key = m_keyLine.find({section, folded(change.key)}); key != m_keyLine.end())
            replaced[key->second] = &change;
        else if (const auto end = m_sectionEnd.find(section); end != m_sectionEnd.end())
            added[end->second].push_back(&change);
        else {
            const auto [at, fresh] = newSectionAt.try_emplace(section, newSections.size());
            if (fresh)
                newSections.emplace_back();
            newSections[at->second].push_back(&change);
        }
    }

    const QByteArrayView bytes(m_bytes);
    const QByteArray lineBreak = lineBreakOf(m_shape);
    QByteArray out;
    out.reserve(bytes.size() + static_cast<qsizetype>(wanted.size()) * 32);
    const auto copy
        = [&](qsizetype from, qsizetype to) { out.append(bytes.sliced(byteAt(from), byteAt(to) - byteAt(from))); };
    const auto put = [&](const QByteArray& text) { out += fileForm(text); };
    const auto putKey = [&](const IniChange& change) { put(change.key + '=' + change.value + lineBreak); };
    out.append(bytes.first(m_markSize));
    bool wroteText = false;
    bool endsWithBreak = true;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (const auto r = replaced.find(i); r != replaced.end()) {
            copy(line.begin, line.valueBegin);
            put(r->second->value);
            copy(line.valueEnd, line.next);
        } else {
            copy(line.begin, line.next);
        }
        wroteText = true;
        endsWithBreak = line.next != line.end;
        if (const auto a = added.find(i); a != added.end()) {
            if (!endsWithBreak)
                put(lineBreak); // the file's last line had none
            for (const IniChange* change : a->second)
                putKey(*change);
            endsWithBreak = true;
        }
    }
    for (const auto& section : newSections) {
        if (wroteText)
            put(endsWithBreak ? lineBreak : lineBreak + lineBreak); // a blank line between sections
        put('[' + section.front()->section + ']' + lineBreak);
        for (const IniChange* change : section)
            putKey(*change);
        wroteText = endsWithBreak = true;
    }
    return out;
}

} // namespace tessara::files
