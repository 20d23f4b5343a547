// The wall record: its bytes at their offsets, the empty rule, scene names and the sources.

#include "core/files/gbk.h"
#include "core/files/sources.h"
#include "core/files/wallscene.h"
#include "core/scenes/sceneslot.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace tessara::files;
using tessara::scenes::SceneSlot;
using tessara::scenes::SceneSlotBytes;

namespace {

// Returns zeros when the file can't be opened, and a file that is too short leaves zeros at the
// tail. Either way the failure shows as a mismatch in the caller's comparison, not here.
SceneSlotBytes fixtureSlot()
{
    QFile file(QStringLiteral(TESSARA_TEST_DATA "/lobby-slot.bin"));
    SceneSlotBytes bytes{};
    if (file.open(QIODevice::ReadOnly))
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return bytes;
}

// What the fixture slot holds, built field by field.
SceneSlot lobby()
{
    SceneSlot slot;
    setSceneName(slot.scene, u"大厅");
    slot.scene.rows = 2;
    slot.scene.columns = 3;
    // Each tuple is row, column, source code and matrix input. 1024 doesn't fit in one byte and -1
    // needs a sign, so a narrower or unsigned field would fail. Cell (15, 15) lies outside the 2 x
    // 3 wall but is the last of the 256 stored cells, so it pins the far end of the record.
    const std::array<std::tuple<int, int, std::uint8_t, int>, 7> cells{
        {{0, 0, 8, 1}, {0, 1, 9, 2}, {0, 2, 6, 3}, {1, 0, 10, 0}, {1, 1, 11, 1024}, {1, 2, 16, -1}, {15, 15, 13, 77}}};
    for (const auto& [row, column, code, input] : cells) {
        slot.scene.cell(row, column).sourceCode = code;
        slot.scene.cell(row, column).matrixInput = input;
    }
    // Filled by position: a change in the order of the link's members would move these values to
    // other fields.
    slot.link = {3, 1, 0, 4, {3, 5, 7}, {44, 2, 1}, {0xAA, 0xBB, 0xCC}};
    return slot;
}

// Takes the length from the array and not from a terminator, so zeros inside the name field stay
// visible to the comparison.
QByteArray nameBytes(const WallScene& scene)
{
    return QByteArray(reinterpret_cast<const char*>(scene.name.data()), static_cast<qsizetype>(scene.name.size()));
}

} // namespace

// Qt Test runs the private slots one by one. Where a slot has a partner ending in _data, the
// partner runs first and the slot is then called once for each of its rows, so column names and
// types must agree between the two.
class TestWallScene : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldsSitAtTheirOffsets();
    void anyBytesReadAndWrittenBackAreTheSame();
    void theLiveStateStartsAsATwoByTwoWall();
    void emptyScenes_data();
    void emptyScenes();
    void renamingCutsAtACharacterBoundary_data();
    void renamingCutsAtACharacterBoundary();
    void sourceCodesAndNames_data();
    void sourceCodesAndNames();
    void sourcesNameTheirSwitcher_data();
    void sourcesNameTheirSwitcher();
};

void TestWallScene::fieldsSitAtTheirOffsets()
{
    const SceneSlotBytes golden = fixtureSlot();
    // Encoding and decoding are checked separately against the stored bytes. A round trip alone
    // would also pass if both sides had the same wrong offset.
    QCOMPARE(tessara::scenes::encodeSceneSlot(lobby()), golden);
    const SceneSlot decoded = tessara::scenes::decodeSceneSlot(golden);
    QCOMPARE(decoded, lobby());
    QCOMPARE(sceneName(decoded.scene), QStringLiteral("大厅"));
    QCOMPARE(decoded.scene.cell(1, 2).matrixInput, -1);
    QCOMPARE(decoded.link.ids[tessara::scenes::AvMatrix], 44);
}

void TestWallScene::anyBytesReadAndWrittenBackAreTheSame()
{
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 20; ++round) {
        SceneSlotBytes bytes;
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random.bounded(256));
        // Holds for values that make no sense as a wall too: a row count of 200 must come back as
        // 200, and bytes without a meaning must be carried along. Clamping or zeroing in the
        // decoder would break this.
        QCOMPARE(tessara::scenes::encodeSceneSlot(tessara::scenes::decodeSceneSlot(bytes)), bytes);
    }
}

void TestWallScene::theLiveStateStartsAsATwoByTwoWall()
{
    const SceneSlot live = tessara::scenes::defaultLiveState();
    QCOMPARE(live.scene.rows, 2);
    QCOMPARE(live.scene.columns, 2);
    // Built by hand from offsets: the name fills bytes 0 to 11 with zeros, rows and columns follow
    // at 12 and 13, and cell n starts at 16 + 8n, so the last source code sits at 16 + 255 * 8 =
    // 2056. All 256 cells hold code 8, not just the four on the wall.
    SceneSlotBytes expected{};
    expected[12] = 2;
    expected[13] = 2;
    for (std::size_t cell = 0; cell < 256; ++cell)
        expected[16 + cell * 8] = 8;
    QCOMPARE(tessara::scenes::encodeSceneSlot(live), expected);
    // One stored code has a different name per product type, so a name can't be worked out from
    // the code alone.
    QCOMPARE(sourceNameOf(live.scene.cell(0, 0).sourceCode, 0), QStringLiteral("HDMI MHL"));
    QCOMPARE(sourceNameOf(live.scene.cell(0, 0).sourceCode, 1), QStringLiteral("HDMI"));
}

void TestWallScene::emptyScenes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("empty");
    // A scene counts as filled when both dimensions lie in 1 to 16. One dimension outside that
    // range is enough to make it empty, as in the 2 x 200 row.
    QTest::newRow("never written") << 0 << 0 << true;
    QTest::newRow("no rows") << 0 << 3 << true;
    QTest::newRow("no columns") << 3 << 0 << true;
    QTest::newRow("one panel") << 1 << 1 << false;
    QTest::newRow("largest wall") << 16 << 16 << false;
    QTest::newRow("17 rows: damaged") << 17 << 1 << true;
    QTest::newRow("200 columns: damaged") << 2 << 200 << true;
}

void TestWallScene::emptyScenes()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(bool, empty);
    WallScene scene;
    scene.rows = static_cast<std::uint8_t>(rows);
    scene.columns = static_cast<std::uint8_t>(columns);
    QCOMPARE(isEmpty(scene), empty);
}

void TestWallScene::renamingCutsAtACharacterBoundary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // all 12 bytes of the name field; byte 11 was 0x55
    QTest::addColumn<QString>("readBack");
    // Pads with zeros to 11 bytes and adds the untouched twelfth: "Lobby" becomes five letters,
    // six zeros and 0x55.
    const auto field = [](QByteArray head) { return head.leftJustified(11, '\0') + '\x55'; };
    QTest::newRow("short: padded with zeros") << QStringLiteral("Lobby") << field("Lobby") << QStringLiteral("Lobby");
    // With no zero among the first 11 bytes, reading runs on into byte 11, and 0x55 is the letter
    // U, which therefore ends the name read back.
    QTest::newRow("15 letters: the first 11, no terminator among them")
        << QStringLiteral("ABCDEFGHIJKLMNO") << QByteArray("ABCDEFGHIJK\x55") << QStringLiteral("ABCDEFGHIJK\x55");
    // Chinese characters take two bytes in GBK: five make 10, and a sixth would need 12 where 11
    // are free.
    QTest::newRow("Chinese: the sixth character would not fit")
        << QStringLiteral("大厅会议室一二") << field(toGbk(u"大厅会议室")) << QStringLiteral("大厅会议室");
    QTest::newRow("one letter then Chinese: exactly 11")
        << QStringLiteral("a大厅会议室") << toGbk(u"a大厅会议室") + '\x55' << QStringLiteral("a大厅会议室\x55");
    // Two letters and four characters make 10 bytes. One byte is left, which can't hold half of
    // the next character and becomes zero.
    QTest::newRow("a half character is left out")
        << QStringLiteral("ab大厅会议室") << field(toGbk(u"ab大厅会议")) << QStringLiteral("ab大厅会议");
    QTest::newRow("not in GBK: a question mark") << QStringLiteral("A😀") << field("A?") << QStringLiteral("A?");
}

void TestWallScene::renamingCutsAtACharacterBoundary()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readBack);
    WallScene scene;
    // The filler makes leftovers visible: a rename that didn't clear the rest of the old name
    // would leave 0x77 in the field. Byte 11 gets another value to show that it is kept.
    scene.name.fill(0x77);
    scene.name[11] = 0x55;
    setSceneName(scene, name);
    QCOMPARE(nameBytes(scene), bytes);
    QCOMPARE(sceneName(scene), readBack);
}

void TestWallScene::sourceCodesAndNames_data()
{
    QTest::addColumn<int>("productType");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QStringList>("names"); // of codes 2 ... 17
    // Index 0 stands for code 2, so both name lists need exactly 16 entries. Names repeat: for
    // type 0, codes 3 and 10 are both "HDMI 4K".
    const QStringList type0Names{QString(), QStringLiteral("HDMI 4K"), QStringLiteral("DP"), QStringLiteral("S端子"),
        QStringLiteral("VGA"), QStringLiteral("YPBPR"), QStringLiteral("HDMI MHL"), QStringLiteral("DVI"),
        QStringLiteral("HDMI 4K"), QStringLiteral("DP"), QStringLiteral("通道S端子"), QStringLiteral("HDMI MHL"),
        QStringLiteral("YPBPR"), QStringLiteral("AUTO"), QStringLiteral("AUTO"), QString()};
    const QStringList type1Names{QString(), QStringLiteral("AV1"), QStringLiteral("AV2"), QStringLiteral("S端子"),
        QStringLiteral("VGA"), QStringLiteral("YPBPR"), QStringLiteral("HDMI"), QStringLiteral("DVI"),
        QStringLiteral("AV1"), QStringLiteral("AV2"), QStringLiteral("通道S端子"), QStringLiteral("VGA"),
        QStringLiteral("YPBPR"), QStringLiteral("AUTO"), QStringLiteral("AUTO"), QString()};
    const QStringList type0Captions{QStringLiteral("VGA"), QStringLiteral("DVI"), QStringLiteral("HDMI MHL"),
        QStringLiteral("HDMI 4K"), QStringLiteral("DP"), QStringLiteral("AUTO")};
    const QStringList type1Captions{QStringLiteral("AV1"), QStringLiteral("AV2"), QStringLiteral("VGA"),
        QStringLiteral("DVI"), QStringLiteral("HDMI"), QStringLiteral("AUTO")};
    // Captions and codes are matched by position: entry 0 of type 0 is "VGA" with code 6, while
    // type 1 has VGA as entry 2, with the same code.
    QTest::newRow("type 0") << 0 << type0Captions << QList<int>{6, 9, 8, 10, 11, 16} << type0Names;
    QTest::newRow("type 1") << 1 << type1Captions << QList<int>{10, 11, 6, 9, 8, 16} << type1Names;
    QTest::newRow("type 2 as type 1") << 2 << type1Captions << QList<int>{10, 11, 6, 9, 8, 16} << type1Names;
    QTest::newRow("an unknown type as type 0") << 7 << type0Captions << QList<int>{6, 9, 8, 10, 11, 16} << type0Names;
}

void TestWallScene::sourceCodesAndNames()
{
    QFETCH(int, productType);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, codes);
    QFETCH(QStringList, names);
    for (int entry = 0; entry < kSourceListSize; ++entry) {
        QCOMPARE(sourceCaption(entry, productType), captions[entry]);
        QCOMPARE(int{sourceCodeOf(entry, productType)}, codes[entry]);
    }
    // An entry before or past the list falls back to code 10, which is "HDMI 4K" for type 0 and
    // "AV1" for type 1, but the caption past the end stays empty.
    QCOMPARE(int{sourceCodeOf(-1, productType)}, 10); // no entry chosen
    QCOMPARE(int{sourceCodeOf(6, productType)}, 10);
    QCOMPARE(sourceCaption(6, productType), QString());
    for (int code = 2; code <= 17; ++code)
        QCOMPARE(sourceNameOf(static_cast<std::uint8_t>(code), productType), names[code - 2]);
    QCOMPARE(sourceNameOf(255, productType), QString());
}

void TestWallScene::sourcesNameTheirSwitcher_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("productType");
    QTest::addColumn<int>("merge");
    QTest::addColumn<int>("reswitch");
    const auto row = [](const char* tag, int code, int type, SourceSwitcher merge, SourceSwitcher reswitch) {
        QTest::newRow(tag) << code << type << int(merge) << int(reswitch);
    };
    using enum SourceSwitcher;
    row("VGA, type 0", 6, 0, Vga, Vga);
    row("VGA, type 1", 6, 1, Vga, Vga);
    row("HDMI 4K, type 0", 10, 0, HdmiDvi, HdmiDvi);
    row("AV1, type 1", 10, 1, Av, Av);
    row("AV2, type 2", 11, 2, Av, Av);
    row("DP, type 0: merged, not re-switched", 11, 0, HdmiDvi, None);
    row("DVI, type 2", 9, 2, HdmiDvi, HdmiDvi);
    row("AUTO, type 0: the HDMI/DVI switcher on merge", 16, 0, HdmiDvi, None);
    row("AUTO, type 1: none", 16, 1, None, None);
    // The two lookups part here. Code 3 is named AV1 for type 1 and is re-switched as such, yet a
    // merge picks no switcher for it, unlike code 10 with the same name.
    row("stored AV1 (3), type 1", 3, 1, None, Av);
    row("stored YPBPR (7), type 1", 7, 1, None, Vga);
    row("stored VGA (13), type 1", 13, 1, None, Vga);
    row("stored HDMI MHL (13), type 0", 13, 0, HdmiDvi, None);
    row("unnamed code, type 0", 0, 0, HdmiDvi, None);
    row("unnamed code, type 1", 200, 1, None, None);
    row("unknown type as type 0", 11, 7, HdmiDvi, None);
}

void TestWallScene::sourcesNameTheirSwitcher()
{
    QFETCH(int, code);
    QFETCH(int, productType);
    QFETCH(int, merge);
    QFETCH(int, reswitch);
    const auto byte = static_cast<std::uint8_t>(code);
    QCOMPARE(int(mergeSwitcherOf(byte, productType)), merge);
    QCOMPARE(int(reswitchSwitcherOf(byte, productType)), reswitch);
}

// Gives a main() with a QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWallScene)
#include "test_wallscene.moc"
