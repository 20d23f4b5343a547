#pragma once

// A Windows profile file (INI), kept as the bytes it was read from. Reading follows the
// Windows profile functions: section and key names match without regard to case, spaces
// around names and values do not count, the first of duplicate keys wins, and matching
// quotation marks around a value are dropped. Values are the file's raw bytes (the settings
// layer decodes GBK).
//
// Reading and writing share one line model, so a write can never read a file otherwise than
// the reader does: it edits only the value bytes of the lines it changes, adds missing keys
// at the end of their section and missing sections at the end of the file, and keeps every
// other byte, whatever the file holds (broken lines, NULs, bytes that are not text).

#include <QByteArray>
#include <QByteArrayView>

#include <map>
#include <optional>
#include <vector>

namespace tessara::files {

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

    // Nothing when the section or key is absent.
    [[nodiscard]] std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    // The file's bytes with these values set. Later changes of the same key win.
    [[nodiscard]] QByteArray withValues(const std::vector<IniChange>& changes) const;

    enum class LineKind { Other, Section, Key };
    struct Line {
        qsizetype begin = 0;
        qsizetype end = 0;  // before the line break
        qsizetype next = 0; // after the line break
        LineKind kind = LineKind::Other;
        QByteArray name; // folded section or key name
        qsizetype valueBegin = 0;
        qsizetype valueEnd = 0;
    };
    using NameKey = std::pair<QByteArray, QByteArray>; // folded section and key

private:
    struct Lines {
        qsizetype textBegin = 0; // after a UTF-8 signature
        std::vector<Line> lines;
        std::map<NameKey, std::size_t> keyLine; // where each readable key stands
        // After which line a section's new keys go: its first block's last key, so comments
        // and blank lines in front of the next section stay with that one.
        std::map<QByteArray, std::size_t> sectionEnd;
    };
    static Lines scan(QByteArrayView bytes);

    QByteArray m_bytes;
    Lines m_lines;
};

} // namespace tessara::files
