#pragma once

// A Windows profile file (INI), kept as the bytes it was read from. Reading follows the
// Windows profile functions: section and key names match without regard to case, spaces
// around names and values do not count, and the first of duplicate keys wins. Values are the
// file's raw bytes (the settings layer decodes GBK).
//
// Parsing is SimpleIni's. Writing is not: SimpleIni rewrites the whole file in its own layout
// (LF line ends, its own spacing and blank lines, no lines it could not parse), and a file
// brought from Windows must keep its look. So a write edits only the value bytes of the lines
// it changes, adds missing keys at the end of their section and missing sections at the end
// of the file, and keeps every other byte. Each edit is checked by parsing the result with
// SimpleIni; should the two ever disagree (a line shaped so oddly that the editor read it
// otherwise), SimpleIni writes the file itself, which keeps every value but not the layout.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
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
    IniDocument(IniDocument&&) noexcept;
    IniDocument& operator=(IniDocument&&) noexcept;
    ~IniDocument();

    [[nodiscard]] const QByteArray& bytes() const { return m_bytes; }

    // Nothing when the section or key is absent.
    [[nodiscard]] std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    // The file's bytes with these values set. Later changes of the same key win.
    [[nodiscard]] QByteArray withValues(const std::vector<IniChange>& changes) const;

private:
    struct Parsed;
    QByteArray m_bytes;
    std::unique_ptr<Parsed> m_parsed;
};

} // namespace tessara::files
