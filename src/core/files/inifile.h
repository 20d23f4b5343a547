#pragma once

// A Windows profile file (INI), kept as the bytes it was read from. Reading follows the
// Windows profile functions: section and key names match without regard to case, spaces
// around names and values do not count, the first of duplicate keys wins, and matching
// quotation marks around a value are dropped.
//
// The file's text is in the Windows code page (GBK, whose two-byte characters are taken whole,
// so a second byte that looks like ']' or a letter is neither) unless a mark at its start says
// Unicode: UTF-8, UTF-16 LE or UTF-16 BE. Names and values go in and out in the document's text
// form: the file's own bytes for GBK and UTF-8 files, UTF-8 for UTF-16 files.
//
// Reading and writing share one line model, so a write can never read a file otherwise than
// the reader does: it edits only the value bytes of the lines it changes, adds missing keys
// at the end of their section and missing sections at the end of the file, and keeps every
// other byte, whatever the file holds (broken lines, NULs, bytes that are not text).

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tessara::files {

enum class TextEncoding : std::uint8_t { Gbk, Utf8, Utf16Le, Utf16Be };

struct IniChange {
    QByteArray section;
    QByteArray key;
    QByteArray value; // one line: line breaks and NULs become spaces, outer blanks are dropped
};

class IniDocument {
public:
    IniDocument();
    explicit IniDocument(QByteArray bytes);

    [[nodiscard]] const QByteArray& bytes() const { return m_bytes; }
    [[nodiscard]] TextEncoding encoding() const { return m_encoding; }
    // Why the file's encoding cannot be told (UTF-16 without its mark, UTF-32, UTF-16 that
    // ends in half a character); empty when it can. Such a file is read as well as it can be
    // (as GBK unless its mark says UTF-16) and never written over.
    [[nodiscard]] const QString& encodingProblem() const { return m_problem; }

    // Nothing when the section or key is absent.
    [[nodiscard]] std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    using NameKey = std::pair<QByteArray, QByteArray>; // folded section and key
    struct NameKeyHash {
        std::size_t operator()(const NameKey& name) const { return qHash(name); }
    };
    using KeyLines = std::unordered_map<NameKey, std::size_t, NameKeyHash>;
    // Every readable key, by folded names (ASCII letters without case), with the place of its
    // line for valueAt().
    [[nodiscard]] const KeyLines& keys() const { return m_keyLine; }
    [[nodiscard]] QByteArray valueAt(std::size_t line) const;

    // The file's bytes with these values set, in the file's encoding. Later changes of the
    // same key win. A file whose encoding cannot be told comes back as it is.
    [[nodiscard]] QByteArray withValues(const std::vector<IniChange>& changes) const;

    enum class LineKind : std::uint8_t { Other, Section, Key };
    // Places are counted in characters of the text (a GBK character counts as its bytes).
    struct Line {
        qsizetype begin = 0;
        qsizetype end = 0;  // before the line break
        qsizetype next = 0; // after the line break
        LineKind kind = LineKind::Other;
        QByteArray name; // folded section or key name
        qsizetype valueBegin = 0;
        qsizetype valueEnd = 0;
    };

private:
    void scan();
    void classify(Line& line) const;
    [[nodiscard]] QByteArray textOf(qsizetype begin, qsizetype end) const;
    [[nodiscard]] QByteArray fileForm(QByteArrayView text) const;
    [[nodiscard]] QByteArray folded(QByteArray name) const;
    [[nodiscard]] qsizetype byteAt(qsizetype place) const;

    QByteArray m_bytes;
    TextEncoding m_encoding = TextEncoding::Gbk;
    QString m_problem;
    qsizetype m_markSize = 0;
    // One byte for each character unit of the text: the ASCII ones as they are, every other
    // one (a GBK second byte, a UTF-16 unit beyond ASCII) as 0x80, which is no line break,
    // blank or mark of the line model.
    QByteArray m_shape;
    std::vector<Line> m_lines;
    KeyLines m_keyLine; // where each readable key stands
    // After which line a section's new keys go: its first block's last key, so comments and
    // blank lines in front of the next section stay with that one.
    std::unordered_map<QByteArray, std::size_t> m_sectionEnd;
};

} // namespace tessara::files
