// The settings file as bytes: Windows profile reading, and writes that keep the file's look.

#include "core/files/inifile.h"

#include <QStringEncoder>
#include <QTest>

using tessara::files::IniChange;
using tessara::files::IniDocument;

using Changes = std::vector<IniChange>;
// A type can be a column of a test table only once it is declared as a metatype, because addColumn
// and QFETCH pass each cell through Qt's type system. Without this line the column of changes does
// not compile.
Q_DECLARE_METATYPE(Changes)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {
// Literal bytes, NULs included.
template <std::size_t N> QByteArray raw(const char (&text)[N])
{
    // N also counts the NUL that ends the literal, hence N - 1. The explicit length keeps NULs
    // inside the text: raw("\0\0[A]") has 5 bytes, where QByteArray built from the bare pointer
    // would have none.
    return QByteArray(text, N - 1);
}

QByteArray gbk(const QString& text)
{
    // GBK is not one of QStringConverter's built-in encodings, so it is looked up by name and
    // needs a Qt that has a codec for it, such as one built with ICU.
    return QStringEncoder("GBK").encode(text);
}

QByteArray utf16(QStringConverter::Encoding encoding, const QString& text)
{
    // The encoder writes no byte order mark unless told to, and these rows need a file that begins
    // with FF FE or FE FF.
    return QStringEncoder(encoding, QStringConverter::Flag::WriteBom).encode(text);
}
} // namespace

// Runs IniDocument on bytes in memory, without touching the disk. Qt Test pairs each slot with the
// _data slot of the same name and calls it once per row, and each call builds its own document, so
// rows do not depend on each other or on their order. One pair asks for a single value, the other
// compares the whole file after a set of changes.
class TestIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAsWindowsDoes_data();
    void readsAsWindowsDoes();
    void writesKeepTheFilesLook_data();
    void writesKeepTheFilesLook();
};

void TestIniFile::readsAsWindowsDoes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<std::optional<QByteArray>>("value");
    // The result is optional so that a key with an empty value, is(""), differs from a key that is
    // not there, an empty optional. The text ends at its first NUL, so an expected value cannot
    // contain one.
    const auto is = [](const char* v) { return std::optional<QByteArray>(v); };
    QTest::newRow("names without case") << QByteArray("[normal]\r\nport=5\r\n") << QByteArray("Normal")
                                        << QByteArray("PORT") << is("5");
    QTest::newRow("blanks around names and values")
        << QByteArray("  [ Matrix out ]  \r\n\t Matrix_AV_Output1 =  7 \t\r\n") << QByteArray("Matrix out")
        << QByteArray("Matrix_AV_Output1") << is("7");
    QTest::newRow("first duplicate wins")
        << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << QByteArray("A") << QByteArray("k") << is("1");
    // Section names match without case here too: [a] continues [A], and a search that gave up at
    // [B] would miss k=2.
    QTest::newRow("a repeated section goes on")
        << QByteArray("[A]\r\nx=1\r\n[B]\r\n[a]\r\nk=2\r\n") << QByteArray("A") << QByteArray("k") << is("2");
    // Only the first = separates name from value, and a ; begins a comment only at the start of a
    // line.
    QTest::newRow("value keeps = and ;") << QByteArray("[A]\r\nk=a=b ; c\r\n") << QByteArray("A") << QByteArray("k")
                                         << is("a=b ; c");
    QTest::newRow("comment lines do not count")
        << QByteArray("[A]\r\n;k=1\r\n  #k=2\r\nk=3\r\n") << QByteArray("A") << QByteArray("k") << is("3");
    QTest::newRow("empty value") << QByteArray("[A]\r\nk=\r\n") << QByteArray("A") << QByteArray("k") << is("");
    QTest::newRow("bytes as they are") << QByteArray("[A]\r\nk=\x81\x20\xff\r\n") << QByteArray("A") << QByteArray("k")
                                       << is("\x81\x20\xff");
    QTest::newRow("LF and lone CR line ends")
        << QByteArray("[A]\nx=1\rk=2") << QByteArray("A") << QByteArray("k") << is("2");
    QTest::newRow("UTF-8 signature skipped")
        << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\n") << QByteArray("A") << QByteArray("k") << is("1");
    QTest::newRow("missing key") << QByteArray("[A]\r\nx=1\r\n") << QByteArray("A") << QByteArray("k")
                                 << std::optional<QByteArray>();
    QTest::newRow("key of another section") << QByteArray("[A]\r\nx=1\r\n[B]\r\nk=1\r\n") << QByteArray("A")
                                            << QByteArray("k") << std::optional<QByteArray>();
    QTest::newRow("empty file") << QByteArray() << QByteArray("A") << QByteArray("k") << std::optional<QByteArray>();
    QTest::newRow("a broken section line leaves its keys in the section")
        << QByteArray("[A]\r\n[B\r\nk=1\r\n") << QByteArray("A") << QByteArray("k") << is("1");
    // The header ends with its line, so "A]" is an ordinary line and k=1 belongs to no section.
    // Asking for it in A finds nothing.
    QTest::newRow("a lone [ does not join the next line")
        << QByteArray("[\r\nA]\r\nk=1\r\n") << QByteArray("A") << QByteArray("k") << std::optional<QByteArray>();
    QTest::newRow("a section name ends at its first ]")
        << QByteArray("[A]x]\r\nk=1\r\n") << QByteArray("A") << QByteArray("k") << is("1");
    QTest::newRow("a NUL ends a value") << raw("[A]\r\nk=ab\0cd\r\n") << QByteArray("A") << QByteArray("k") << is("ab");
    QTest::newRow("a NUL does not end the file")
        << raw("\0\0[A]\r\nx=\0\r\n[B]\r\nk=2\r\n") << QByteArray("B") << QByteArray("k") << is("2");
    // Blanks go before the quotation marks do, otherwise the blank after the closing mark would
    // hide the pair. Blanks inside the marks stay.
    QTest::newRow("matching quotation marks are dropped")
        << QByteArray("[A]\r\nk= \"a b\" \r\n") << QByteArray("A") << QByteArray("k") << is("a b");
    QTest::newRow("unmatched quotation marks stay")
        << QByteArray("[A]\r\nk='a\"\r\n") << QByteArray("A") << QByteArray("k") << is("'a\"");
    // 閉 is E9 5D and 註 D4 5D in GBK: their second byte is no ']'.
    QTest::newRow("[閉 starts no section") << gbk(QStringLiteral("[Normal]\r\n[閉\r\nAV_MATRIX_ID=5\r\n"))
                                           << QByteArray("Normal") << QByteArray("AV_MATRIX_ID") << is("5");
    QTest::newRow("註 stays in its section name")
        << gbk(QStringLiteral("[註釋]\r\nk=1\r\n")) << gbk(QStringLiteral("註釋")) << QByteArray("k") << is("1");
    // The names differ only in 41 and 61, which are A and a in ASCII. Folding case byte by byte
    // would make them one key and return 1, the first duplicate.
    QTest::newRow("a GBK second byte keeps its case")
        << QByteArray("[A]\r\n\x81\x41=1\r\n\x81\x61=2\r\n") << QByteArray("A") << QByteArray("\x81\x61") << is("2");
    QTest::newRow("an ASCII letter after a GBK character has no case")
        << gbk(QStringLiteral("[A]\r\n墙X=1\r\n")) << QByteArray("a") << gbk(QStringLiteral("墙x")) << is("1");
    QTest::newRow("UTF-16 LE values come as UTF-8")
        << utf16(QStringConverter::Utf16LE, QStringLiteral("[normal]\r\nTitle = 大屏 \r\n")) << QByteArray("Normal")
        << QByteArray("title") << is("大屏");
    QTest::newRow("UTF-16 BE values come as UTF-8")
        << utf16(QStringConverter::Utf16BE, QStringLiteral("[A]\nk=\"墙\"\n")) << QByteArray("A") << QByteArray("k")
        << is("墙");
}

void TestIniFile::readsAsWindowsDoes()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(std::optional<QByteArray>, value);
    QCOMPARE(IniDocument(file).value(section, key), value);
}

void TestIniFile::writesKeepTheFilesLook_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("only the value changes")
        << QByteArray("; about\r\n[Normal]\r\nPort = 3  \r\nX=1\r\n") << Changes{{"Normal", "Port", "15"}}
        << QByteArray("; about\r\n[Normal]\r\nPort = 15  \r\nX=1\r\n");
    QTest::newRow("the file's spelling of names stays")
        << QByteArray("[NORMAL]\r\nport=3\r\n") << Changes{{"Normal", "Port", "7"}}
        << QByteArray("[NORMAL]\r\nport=7\r\n");
    QTest::newRow("the first of duplicates changes")
        << QByteArray("[A]\r\nk=1\r\nk=2\r\n") << Changes{{"A", "k", "9"}} << QByteArray("[A]\r\nk=9\r\nk=2\r\n");
    QTest::newRow("an empty value is filled")
        << QByteArray("[A]\r\nk=\r\n") << Changes{{"A", "k", "1"}} << QByteArray("[A]\r\nk=1\r\n");
    // The new line goes right after x=1, not just before [B], so the blank line and the comment
    // stay with the section they introduce.
    QTest::newRow("a new key follows the section's last key")
        << QByteArray("[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n") << Changes{{"A", "k", "5"}}
        << QByteArray("[A]\r\nx=1\r\nk=5\r\n\r\n; about B\r\n[B]\r\ny=2\r\n");
    // z is in neither block and joins the first. k is already in the second block and is changed
    // there, not added again to the first.
    QTest::newRow("a new key goes to the first block of a repeated section")
        << QByteArray("[A]\r\nx=1\r\n[B]\r\n[A]\r\nk=1\r\n") << Changes{{"A", "z", "3"}, {"A", "k", "2"}}
        << QByteArray("[A]\r\nx=1\r\nz=3\r\n[B]\r\n[A]\r\nk=2\r\n");
    QTest::newRow("a new section goes at the end after a blank line")
        << QByteArray("[A]\r\nx=1\r\n; end\r\n") << Changes{{"Matrix out", "Matrix_AV_Output1", "7"}}
        << QByteArray("[A]\r\nx=1\r\n; end\r\n\r\n[Matrix out]\r\nMatrix_AV_Output1=7\r\n");
    QTest::newRow("a last line without a line break")
        << QByteArray("[A]\r\nx=1") << Changes{{"A", "k", "2"}, {"B", "y", "3"}}
        << QByteArray("[A]\r\nx=1\r\nk=2\r\n\r\n[B]\r\ny=3\r\n");
    QTest::newRow("an LF file stays LF") << QByteArray("[A]\nx=1\n")
                                         << Changes{{"A", "x", "2"}, {"B", "y", "3"}, {"C", "z", "4"}}
                                         << QByteArray("[A]\nx=2\n\n[B]\ny=3\n\n[C]\nz=4\n");
    QTest::newRow("a new file is written with CR LF")
        << QByteArray() << Changes{{"Normal", "Port", "3"}} << QByteArray("[Normal]\r\nPort=3\r\n");
    // The two changes name one key without regard to case. The first gives the spelling that is
    // written, the last gives the value.
    QTest::newRow("the last change of a key wins")
        << QByteArray() << Changes{{"A", "k", "1"}, {"a", "K", "2"}} << QByteArray("[A]\r\nk=2\r\n");
    // Blanks at both ends are dropped and each CR or LF becomes one blank, so CR LF leaves two.
    // Written as given, the value would open a section [B] with a key of its own.
    QTest::newRow("a value stays on one line") << QByteArray("[A]\r\nk=1\r\n") << Changes{{"A", "k", " a\r\n[B]\nb=c "}}
                                               << QByteArray("[A]\r\nk=a  [B] b=c\r\n");
    QTest::newRow("keys after a broken section header stay in their section")
        << QByteArray("[A]\r\n[B\r\nk=1\r\n") << Changes{{"A", "k", "2"}} << QByteArray("[A]\r\n[B\r\nk=2\r\n");
    QTest::newRow("a lone [ starts no section") << QByteArray("[\r\nA]\r\nk=1\r\n") << Changes{{"A", "k", "2"}}
                                                << QByteArray("[\r\nA]\r\nk=1\r\n\r\n[A]\r\nk=2\r\n");
    // The line that starts with a NUL stays as it is, while the NUL that was z's value gives way
    // to 3. The new section still goes after the last byte, not at the first NUL.
    QTest::newRow("NULs and what follows them stay")
        << raw("[A]\r\nx=1\r\n\0tail\r\nz=\0\r\n") << Changes{{"A", "x", "2"}, {"A", "z", "3"}, {"C", "y", "1"}}
        << raw("[A]\r\nx=2\r\n\0tail\r\nz=3\r\n\r\n[C]\r\ny=1\r\n");
    // The file has one lone CR, one lone LF and two CR LF, so new lines take CR LF although the
    // first break is a CR.
    QTest::newRow("new lines take the line break most lines have") << QByteArray(
        "[A\r]\nx=1\r\ny=2\r\n") << Changes{{"B", "k", "1"}} << QByteArray("[A\r]\nx=1\r\ny=2\r\n\r\n[B]\r\nk=1\r\n");
    QTest::newRow("a UTF-8 signature stays") << QByteArray("\xEF\xBB\xBF[A]\r\nx=1\r\n") << Changes{{"A", "x", "2"}}
                                             << QByteArray("\xEF\xBB\xBF[A]\r\nx=2\r\n");
    QTest::newRow("a UTF-16 file stays UTF-16 with its line ends")
        << utf16(QStringConverter::Utf16BE, QStringLiteral("[A]\nx=1\n"))
        << Changes{{"A", "x", "墙"}, {"A", "y", "2"}, {"B", "z", "3"}}
        << utf16(QStringConverter::Utf16BE, QStringLiteral("[A]\nx=墙\ny=2\n\n[B]\nz=3\n"));
    QTest::newRow("a key below [閉 is changed where it is")
        << gbk(QStringLiteral("[Normal]\r\n[閉\r\nPort=1\r\n")) << Changes{{"Normal", "Port", "2"}}
        << gbk(QStringLiteral("[Normal]\r\n[閉\r\nPort=2\r\n"));
    QTest::newRow("bytes that are not text stay")
        << QByteArray("[A]\r\nn=\x81\x20\xff\r\nx=1\r\n") << Changes{{"A", "x", "\xb4\xf3"}}
        << QByteArray("[A]\r\nn=\x81\x20\xff\r\nx=\xb4\xf3\r\n");
}

void TestIniFile::writesKeepTheFilesLook()
{
    QFETCH(QByteArray, file);
    QFETCH(Changes, changes);
    QFETCH(QByteArray, expected);
    // The whole file is compared, so a blank, line break or comment that moved fails the row as
    // surely as a wrong value.
    QCOMPARE(IniDocument(file).withValues(changes), expected);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
