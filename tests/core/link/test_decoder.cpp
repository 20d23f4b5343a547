// Reading bus streams back: every code the program sends, data frames, garbage and hex text.

#include "core/link/decoder.h"

#include "support/hexbytes.h"

#include <QTest>

using namespace tessara;
using link::Bytes;
using link::Decoded;
using link::DecodedKind;
using test::hexBytes;

// Feeds byte streams to link::decodeBus and compares the pieces that come back, either field by
// field or by their name and meaning text. The table-driven tests run as pairs: Qt calls the _data
// slot first, then the slot of the same name once per row, which fetches its columns by name. Some
// checks are round trips that encode with the program's own functions and decode again.
// Registering Bytes as a metatype lets a row carry it as a column.
Q_DECLARE_METATYPE(tessara::link::Bytes)

namespace {

// Joins the pieces in stream order, so that comparing the result with the input shows whether
// decoding lost, repeated or reordered a byte.
Bytes concat(const std::vector<Decoded>& pieces)
{
    Bytes all;
    for (const Decoded& d : pieces)
        all.insert(all.end(), d.bytes.begin(), d.bytes.end());
    return all;
}

} // namespace

class TestDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCodeReadsBackWithItsNameRegionAndData();
    void meaning_data();
    void meaning();
    void dataFrameChecksum_data();
    void dataFrameChecksum();
    void garbageIsKeptBetweenFrames_data();
    void garbageIsKeptBetweenFrames();
    void hexText_data();
    void hexText();
};

void TestDecoder::everyCodeReadsBackWithItsNameRegionAndData()
{
    const link::Region region{1, 2, 3, 4, 5, 6};
    // Fifteen distinct values, so a shifted or swapped byte shows up. The list must be at least as
    // long as the largest commandDataLength, because the iterator arithmetic below takes that many
    // from it.
    const std::array<std::uint8_t, 15> data{9, 8, 7, 6, 5, 4, 3, 2, 1, 10, 11, 12, 13, 14, 15};
    for (const link::CommandCode& entry : link::commandCodes()) {
        const Bytes frame = entry.dataFrame ? *link::dataFrame(entry.code, 7, std::span(data).first(3))
                                            : link::commandFrame(entry.code, region, data);
        const auto pieces = link::decodeBus(frame);
        QCOMPARE(pieces.size(), 1u);
        const Decoded& d = pieces.front();
        // Compares addresses, not contents: known must point into the table that commandCodes()
        // hands out, so that table has to stay in place between calls.
        QVERIFY2(d.known == &entry, entry.name.data());
        QCOMPARE(d.name, std::string(entry.name));
        QCOMPARE(d.bytes, frame);
        QCOMPARE(d.code, entry.code);
        if (entry.dataFrame) {
            QCOMPARE(d.kind, DecodedKind::DataFrame);
            QCOMPARE(d.address, 7);
            QVERIFY(d.checksumRight);
            QCOMPARE(d.data, Bytes(data.begin(), data.begin() + 3));
            continue;
        }
        QCOMPARE(d.kind, DecodedKind::Command);
        const auto dataLength = std::size_t(link::commandDataLength(entry.code));
        QCOMPARE(d.data, Bytes(data.begin(), data.begin() + long(dataLength)));
        // Scene codes carry the scene in the byte where other commands have their first region
        // byte, so no region can be read back. It counts from zero on the wire: data[0] is 9 here
        // and the scene comes back as 10.
        if (entry.data == link::DataMeaning::Scene) {
            QCOMPARE(d.scene, std::optional<int>(data[0] + 1));
            QVERIFY(!d.region);
        } else {
            QCOMPARE(d.region, std::optional<link::Region>(region));
        }
        QVERIFY(!d.meaning.empty());
    }
}

void TestDecoder::meaning_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("meaning");
    // After the five header bytes come first row, first column, last row, last column, then the
    // wall's rows and columns. Positions count from zero, so 00 00 01 01 02 02 reads as rows 1-2,
    // columns 1-2 of 2x2. The data 03 02 04 05 06 gives source, merge state, two bezels and input
    // ID.
    QTest::newRow("merge") << hexBytes("E0 10 07 02 11 00 00 01 01 02 02 03 02 04 05 06") << "Layout"
                           << "rows 1-2, columns 1-2 of 2x2, source 3, merged, bezels 4/5 mm, input ID 6";
    // FF as the source means the sources stay as they are, and 01 after it reads as separate where
    // 02 was merged.
    QTest::newRow("unmerge, sources kept") << hexBytes("E0 10 07 02 11 00 00 00 01 01 02 FF 01 00 00 00") << "Layout"
                                           << "rows 1-1, columns 1-2 of 1x2, sources kept, separate, bezels 0/0 mm, "
                                              "input ID 0";
    QTest::newRow("power off") << hexBytes("E0 10 07 02 1F 00 00 0F 0F 10 10 00 00 00 00 00") << "Power off"
                               << "rows 1-16, columns 1-16 of 16x16";
    // The first data byte selects the operation: 08 steps down, 07 steps up, and 09 sets the value
    // in the byte after it, such as 80 hex for 128.
    QTest::newRow("step down") << hexBytes("E0 10 07 02 24 00 00 00 00 01 01 08 00 00 00 00") << "Brightness"
                               << "rows 1-1, columns 1-1 of 1x1, step -";
    QTest::newRow("step up") << hexBytes("E0 10 07 02 38 00 00 00 00 01 01 07 00 00 00 00") << "Horizontal position"
                             << "rows 1-1, columns 1-1 of 1x1, step +";
    QTest::newRow("backlight set") << hexBytes("E0 10 07 02 33 00 00 00 00 01 01 09 80 00 00 00") << "Backlight"
                                   << "rows 1-1, columns 1-1 of 1x1, set 128";
    // The 02 after the code is the scene, shown as 3. It takes the place of the first row, so the
    // text names columns and wall size but no rows.
    QTest::newRow("scene 3 recall") << hexBytes("E0 10 07 02 1C 02 00 01 01 02 02 02 00 00 00 00") << "Scene recall"
                                    << "scene 3, columns 1-2 of 2x2";
    // Date and time are plain binary, not BCD: 14 1A is 20 and 26 for 2026, 0C 1F is 12-31, and 17
    // 3B is 23:59.
    QTest::newRow("clock") << hexBytes("E0 13 07 02 52 00 00 03 03 04 04 14 1A 0C 1F 17 3B 00 00") << "Clock"
                           << "rows 1-4, columns 1-4 of 4x4, 2026-12-31 23:59";
    QTest::newRow("timed power") << hexBytes("E0 13 07 02 53 00 00 00 00 01 01 01 16 1E 02 07 00 00 00")
                                 << "Timed power"
                                 << "rows 1-1, columns 1-1 of 1x1, off mode 1 at 22:30, on mode 2 at 07:00";
    // Six 16-bit values, high byte first, in the order x, width, y, height, total width, total
    // height. 00 0A is 10 and 00 64 is 100, while FF FE is read as signed and gives -2.
    QTest::newRow("irregular geometry") << hexBytes(
        "E0 1B 07 02 60 00 00 00 00 01 01 00 0A 00 64 FF FE 00 32 01 90 00 C8 00 00 00 00")
                                        << "Irregular merge geometry"
                                        << "rows 1-1, columns 1-1 of 1x1, position 10,-2 size 100,50 of 400x200";
    QTest::newRow("fan") << hexBytes("E0 10 07 02 32 00 00 00 00 01 01 01 2D 00 00 00") << "Fan"
                         << "rows 1-1, columns 1-1 of 1x1, fan auto, on at 45 C";
    QTest::newRow("unknown code") << hexBytes("E0 10 07 02 99 00 00 00 00 01 01 01 02 03 04 05") << "Unknown code 0x99"
                                  << "rows 1-1, columns 1-1 of 1x1, data 01 02 03 04 05";
    // The code is two bytes, high byte first: 1 * 256 + 2 = 258.
    QTest::newRow("set address") << *link::dataFrame(link::code::SetAddress, 1, std::array<std::uint8_t, 3>{5, 1, 2})
                                 << "Set address"
                                 << "box 1, new address 5, code 258, checksum right";
}

void TestDecoder::meaning()
{
    QFETCH(Bytes, bytes);
    QFETCH(QString, name);
    QFETCH(QString, meaning);
    const auto pieces = link::decodeBus(bytes);
    QCOMPARE(pieces.size(), 1u);
    QCOMPARE(QString::fromStdString(pieces[0].name), name);
    QCOMPARE(QString::fromStdString(pieces[0].meaning), meaning);
}

void TestDecoder::dataFrameChecksum_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<bool>("right");
    // The bytes before the checksum add up to 10A hex; the low byte 0A taken from FF leaves F5.
    // With F4 the piece must still be a data frame, only marked as wrong.
    QTest::newRow("right") << hexBytes("E0 07 06 10 05 08 F5") << true;
    QTest::newRow("wrong") << hexBytes("E0 07 06 10 05 08 F4") << false;
    QTest::newRow("no data, right") << hexBytes("E0 06 06 8A 01 88") << true;
    QTest::newRow("no data, wrong") << hexBytes("E0 06 06 8A 01 00") << false;
}

void TestDecoder::dataFrameChecksum()
{
    QFETCH(Bytes, bytes);
    QFETCH(bool, right);
    const auto pieces = link::decodeBus(bytes);
    QCOMPARE(pieces.size(), 1u);
    QCOMPARE(pieces[0].kind, DecodedKind::DataFrame);
    QCOMPARE(pieces[0].checksumRight, right);
    QCOMPARE(QString::fromStdString(pieces[0].meaning).endsWith(QLatin1String("checksum right")), right);
}

void TestDecoder::garbageIsKeptBetweenFrames_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<QString>("kinds"); // C command, D data frame, R raw
    const char* power = "E0 10 07 02 20 00 00 01 01 02 02 00 00 00 00 00";
    QTest::newRow("only garbage") << hexBytes("01 02 03") << "R";
    // The first E0 is followed by another E0, which is no fitting length, so it belongs to the
    // garbage. The decoder must try again at the very next byte or it would miss the real command.
    QTest::newRow("garbage around a frame") << hexBytes((std::string("FF E0 ") + power + " 00").c_str()) << "RCR";
    QTest::newRow("two frames back to back")
        << hexBytes((std::string(power) + " E0 07 06 10 05 08 F5").c_str()) << "CD";
    QTest::newRow("a cut frame at the end") << hexBytes((std::string(power) + " E0 10 07 02 20 00").c_str()) << "CR";
    // Sixteen bytes whose length byte claims 17, so the whole stream stays one raw piece.
    QTest::newRow("wrong length byte") << hexBytes("E0 11 07 02 20 00 00 01 01 02 02 00 00 00 00 00") << "R";
    QTest::newRow("data frame longer than the stream") << hexBytes("E0 20 06 10 05 08") << "R";
    QTest::newRow("lone start bytes") << hexBytes("E0 E0") << "R";
}

void TestDecoder::garbageIsKeptBetweenFrames()
{
    QFETCH(Bytes, bytes);
    QFETCH(QString, kinds);
    const auto pieces = link::decodeBus(bytes);
    // Collects one letter per piece, picked by the numeric value of its kind, so the letters have
    // to follow the order of the DecodedKind enumerators. Adjacent garbage bytes must arrive as a
    // single piece, or R would appear twice.
    QString seen;
    for (const Decoded& d : pieces)
        seen += QLatin1Char("CDSR"[int(d.kind)]);
    QCOMPARE(seen, kinds);
    QCOMPARE(concat(pieces), bytes);
}

void TestDecoder::hexText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Bytes>("bytes");
    QTest::newRow("spaced") << "E0 10 07" << true << Bytes{0xE0, 0x10, 0x07};
    QTest::newRow("packed, lower case") << "e01007" << true << Bytes{0xE0, 0x10, 0x07};
    QTest::newRow("lines and commas") << "E0,10\n07\r\n" << true << Bytes{0xE0, 0x10, 0x07};
    // Empty text is valid and gives zero bytes, unlike bad text, which gives no value at all.
    QTest::newRow("empty") << "" << true << Bytes{};
    QTest::newRow("odd digits") << "E0 1" << false << Bytes{};
    QTest::newRow("odd run before a space") << "E01 07" << false << Bytes{};
    QTest::newRow("not hex") << "E0 GG" << false << Bytes{};
}

void TestDecoder::hexText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(Bytes, bytes);
    const auto parsed = link::parseHex(text.toStdString());
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(*parsed, bytes);
        // Does not fix how hexText spells the bytes, only that parseHex reads them back unchanged.
        QCOMPARE(link::parseHex(link::hexText(bytes)), std::optional<Bytes>(bytes));
    }
}

QTEST_APPLESS_MAIN(TestDecoder)
#include "test_decoder.moc"
