// Known answers for every command layout of the switcher catalogue, one table per family,
// worked by hand from the layouts; the address rules; and the whole range of type numbers.

#include "core/matrix/commands.h"

#include "wire.h"

#include <QTest>

using namespace tessara::matrix;
using tessara::test::hexText;
using tessara::test::wire;

namespace {

// The values of the three address boxes.
struct Boxes {
    // The zero defaults let a row name just the boxes it cares about, as in {.vga = 3}. Designated
    // initialisers must follow the declaration order av, vga, dvi, which is also the order
    // checkCommand() passes on.
    int av = 0;
    int vga = 0;
    int dvi = 0;
};

// Expected value of the rows whose input must produce no bytes at all, as opposed to rows such as
// "00 00 0D", where a command is still built from zero bytes.
constexpr const char* kNothing = "";

// Expected commands mix quoted characters with bare hex bytes: in "A3" 0D the first two bytes are
// the letters A and 3 and the last is the byte 0D. That is why they are written as raw strings,
// with the inner quotes as part of the text.
void addRow(const char* name, int type, Boxes boxes, int input, int output, const char* expected)
{
    // The values must be streamed in the order in which addColumns() declares the columns, and
    // with the same types.
    QTest::newRow(name) << type << boxes.av << boxes.vga << boxes.dvi << input << output << QByteArray(expected);
}

// Has to run before the first addRow() of a table, since a row can be filled only once its columns
// exist.
void addColumns()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("av");
    QTest::addColumn<int>("vga");
    QTest::addColumn<int>("dvi");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    QTest::addColumn<QByteArray>("expected");
}

// Shared body of the three family tests. A failed QCOMPARE returns from this function alone, not
// from the slot that called it, so a slot should do nothing after the call that relies on success.
void checkCommand()
{
    QFETCH(int, type);
    QFETCH(int, av);
    QFETCH(int, vga);
    QFETCH(int, dvi);
    QFETCH(int, input);
    QFETCH(int, output);
    QFETCH(QByteArray, expected);
    // The input is narrowed to 16 bits, so the tables keep it between 0 and 65535; the output
    // stays a signed int and may be negative.
    const BuiltCommand built = switchCommand(type, {av, vga, dvi}, static_cast<std::uint16_t>(input), output);
    // Both sides are turned into hex text so that a mismatch prints readable bytes.
    QCOMPARE(hexText(built.bytes), hexText(wire(expected.constData())));
    // Ties the two result fields together: a command without a refusal must have bytes, and a
    // refusal must come with none.
    QCOMPARE(built.refusal == Refusal::None, !built.bytes.empty());
}

} // namespace

// Compares built commands byte for byte with the expected tables and then tests the rules around
// them. The three family slots feed their rows through checkCommand(). The refusal rows check the
// reason given when nothing is built, and two sweeps over type numbers 0 to 255 check the length
// limit and which numbers have a command. The last slots cover the multi-output command, the AV
// address command and the parsing of address text.
class TestCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void vgaCommands_data();
    void vgaCommands() { checkCommand(); }
    void avCommands_data();
    void avCommands() { checkCommand(); }
    void dviCommands_data();
    void dviCommands() { checkCommand(); }
    void refusals_data();
    void refusals();
    void everyTypeNumberBuildsAShortCommandOrNothing();
    void exactlyTheListedModelsHaveACommand();
    void multiOutputCommand_data();
    void multiOutputCommand();
    void aLongMultiOutputListIsSplitIntoCompleteCommands();
    void avAddressCommand_data();
    void avAddressCommand();
    void addressBoxText_data();
    void addressBoxText();
};

// A row's tag starts with its type number and model name. Extra rows per model cover the address
// limits, values wider than their field and checksums that hit a reserved value. Since the boxes
// default to 0, a row that sets none tests address 0.
void TestCommands::vgaCommands_data()
{
    addColumns();
    addRow("0 SAMPLEX_VGA", 0, {.vga = 3}, 7, 12, R"("PV03SW0712NT")");
    // A two-digit field sends '0' + value / 10 and then '0' + value % 10 without a limit on the
    // first: 123 gives 12 and 3, so '0' + 12 = '<' and the field reads "<3".
    addRow("0 SAMPLEX_VGA: 0 and three digits in two-digit fields", 0, {.vga = 99}, 123, 0, R"("PV99SW<300NT")");
    // The same rule beyond printable characters: 1000 / 10 = 100 and 30h + 100 = 94h, while 999 /
    // 10 = 99 gives 93h followed by "9".
    addRow("0 SAMPLEX_VGA: above 999", 0, {}, 1000, 999, R"("PV00SW" 94 "0" 93 "9NT")");
    addRow("0 SAMPLEX_VGA: address 100", 0, {.vga = 100}, 7, 12, kNothing);
    addRow("0 SAMPLEX_VGA: address -1", 0, {.vga = -1}, 7, 12, kNothing);
    // Values of 100 in the AV and HDMI/DVI boxes must not cause a refusal, because this model
    // takes its address from the VGA box alone.
    addRow("0 SAMPLEX_VGA: other boxes do not count", 0, {.av = 100, .vga = 3, .dvi = 100}, 7, 12, R"("PV03SW0712NT")");
    addRow("13 BY_VGA", 13, {}, 5, 1, R"("PV00SW0501NT")");
    addRow("38 TOPTRON_RGB", 38, {.av = 100, .vga = 12}, 34, 56, R"("PA12SW3456NT")");
    addRow("38 TOPTRON_RGB: address 100", 38, {.vga = 100}, 34, 56, kNothing);
    // The box follows the model, not its family: the VGA box holds 200 here and is ignored.
    addRow("47 QM15_VGA reads the DVI box", 47, {.vga = 200, .dvi = 5}, 9, 10, R"("PX05SW0910NT")");
    addRow("47 QM15_VGA: DVI box 100", 47, {.dvi = 100}, 9, 10, kNothing);
    addRow("1 GMCON_VGA1616", 1, {.vga = 3}, 7, 12, "BB 04 03 02 07 0C 55");
    // Raw byte fields keep the low eight bits: 300 is 12Ch and sends 2C, 256 is 100h and sends 00.
    addRow("1 GMCON_VGA1616: low bytes of 300 and 256", 1, {.vga = 3}, 300, 256, "BB 04 03 02 2C 00 55");
    // Output and input are sent counting from zero, output first: 12 becomes 0B and 7 becomes 06.
    // The last byte is the low byte of the sum of all bytes before it, here 14Fh, so 4F.
    addRow("2 BOK_VGA88", 2, {.vga = 3}, 7, 12, "96 03 01 04 A0 0B 06 4F");
    // The sum is 196h, and its low byte equals the start byte 96, so 6A goes out in its place.
    addRow("2 BOK_VGA88: sum 96 is sent as 6A", 2, {.vga = 1}, 46, 46, "96 01 01 04 A0 2D 2D 6A");
    // Subtracting one from 0 wraps to FF in both fields, and the sum 339h leaves 39.
    addRow("2 BOK_VGA88: input and output 0", 2, {}, 0, 0, "96 00 01 04 A0 FF FF 39");
    addRow("10 TRICOLOR_VGA", 10, {}, 1, 1, "96 00 01 04 A0 00 00 3B");
    // Here the sum starts after the two bytes C5 B1: 01 + A3 + 04 + 14 + 52 + 01 + 01 = 110h, so
    // 10 is sent.
    addRow("3 GEN_VGA0808", 3, {.vga = 1}, 1, 1, "C5 B1 01 A3 04 14 52 01 01 10");
    // Input and output 92 bring the sum to 1C5h; its low byte C5 is the start byte, so the bitwise
    // complement 3A replaces it.
    addRow("3 GEN_VGA0808: sum C5 is sent as 3A", 3, {}, 92, 92, "C5 B1 00 A3 04 14 52 5C 5C 3A");
    addRow("4 CREATOR_VGA", 4, {}, 123, 200, R"("123*200&")");
    addRow("4 CREATOR_VGA: one digit", 4, {}, 3, 5, R"("3*5&")");
    // Numbers without padding use at most three characters; 1000 / 100 = 10 makes the first one
    // '0' + 10 = ':'.
    addRow("4 CREATOR_VGA: above 999", 4, {}, 1000, 10, R"(":00*10&")");
    // The address does not appear in the command, yet a value outside the range still refuses it.
    addRow("4 CREATOR_VGA: address checked, not sent", 4, {.vga = 100}, 3, 5, kNothing);
    addRow("7 TECHING_VGA", 7, {.vga = 99}, 10, 9, R"("10*9&")");
    addRow("8 ANKUI_VGA", 8, {}, 0, 0, R"("0*0&")");
    // Unlike type 2, output and input are sent as they are, without subtracting one, and the last
    // byte is 00 rather than a sum.
    addRow("5 BR_MVII_VGA", 5, {.vga = 2}, 7, 12, "96 02 01 04 A1 0C 07 00");
    addRow("6 HUIYU001_VGA reads its own box", 6, {.av = 100, .vga = 4}, 7, 12, "FF 04 05 07 0C AA");
    addRow("6 HUIYU001_VGA: own box 100", 6, {.vga = 100}, 7, 12, kNothing);
    addRow("9 HUIYU003_VGA", 9, {.vga = 3}, 7, 12, "F6 03 01 04 A0 0B 06 00");
    addRow("11 VGA_1", 11, {.vga = 3}, 7, 12, "BA 03 01 04 A0 0B 06 73");
    // The reserved value is still 96 although this command starts with BA: the sum 196h ends in 96
    // and is sent as 6A.
    addRow("11 VGA_1: sum 96 is sent as 6A", 11, {.vga = 1}, 28, 28, "BA 01 01 04 A0 1B 1B 6A");
    addRow("12 CK_VGA", 12, {.vga = 9}, 16, 255, "FF 09 04 10 FF AA");
    // The closing byte sums everything before it: A5 + 03 + 01 + 0C + 07 + 01 = BD.
    addRow("14 FUTAIER_VGA", 14, {.vga = 3}, 7, 12, "A5 00 03 01 0C 07 01 BD");
    // The check byte is the exclusive or of the bytes after F2: 07 ^ 22 ^ 0C ^ 03 = 2A. Adding all
    // the bytes, F2 included, happens to give the same low byte for this row; type 55 with a
    // larger input tells the two apart.
    addRow("15 SISO_VGA", 15, {.vga = 3}, 7, 12, "F2 00 07 22 0C 03 00 2A");
    addRow("16 JC_VGA: address 0 starts with *", 16, {}, 7, 12, R"("*12<7!")");
    addRow("16 JC_VGA: address 3 starts with C", 16, {.vga = 3}, 7, 12, R"("C12<7!")");
    // No range check here: 40h + 200 = 108h, of which the low byte 08 is sent.
    addRow("16 JC_VGA: any address, low byte of 40h + A", 16, {.vga = 200}, 7, 12, R"(08 "12<7!")");
    addRow("17 MS_VGA", 17, {.vga = 500}, 7, 12, R"("7,12,V")");
    addRow("18 DIGIBIRD_VGA", 18, {.vga = 3}, 7, 12, "F6 03 01 04 A0 0B 06 AF");
    addRow("18 DIGIBIRD_VGA: sum F6 is sent as 09", 18, {.vga = 1}, 46, 46, "F6 01 01 04 A0 2D 2D 09");
    addRow("19 AE_VGA", 19, {.vga = 3}, 7, 12, R"("03V07M12")");
    // The address has a fixed '0' and then one character, so 12 becomes '0' + 12 = '<'.
    addRow("19 AE_VGA: two-digit address in one character", 19, {.vga = 12}, 7, 12, R"("0<V07M12")");
    addRow("20 LS_VGA_1", 20, {}, 7, 12, R"("7*12%")");
    addRow("20 LS_VGA_1: own box 100", 20, {.vga = 100}, 7, 12, kNothing);
    // Addresses below 10, negative ones included, are sent as '*'; from 10 on the address itself
    // is the byte, so 65 is sent as 'A'.
    addRow("21 HMT1_VGA: address below 10", 21, {.vga = 9}, 7, 12, R"("*I7O12(!")");
    addRow("21 HMT1_VGA: address as a byte", 21, {.vga = 65}, 7, 12, R"("AI7O12(!")");
    addRow("21 HMT1_VGA: negative address", 21, {.vga = -5}, 7, 12, R"("*I7O12(!")");
    addRow("22 VGA_MATRIX_1`", 22, {.vga = 100}, 7, 12, "BB 0B 06 4C 99");
    addRow("23 VGA_MATRIX_2", 23, {}, 123, 45, R"("123V45.")");
    addRow("24 ANLIY_VGA", 24, {.vga = 100}, 7, 12, "FF 07 00 81 0C 00 00 94");
    // Output 0 switches to a different form: the fourth byte changes from 81 to 89 and the input
    // moves from the second byte to the sixth. The check byte follows, 89 + 03 = 8C, with FF left
    // out of the sum.
    addRow("24 ANLIY_VGA: output 0 means all outputs", 24, {}, 3, 0, "FF 00 00 89 00 03 00 8C");
    addRow("25 ML_VGA", 25, {}, 7, 12, R"("^SWI007012$")");
    addRow("25 ML_VGA: above 999", 25, {}, 1000, 5, R"("^SWI:00005$")");
    addRow("26 AKT_VGA", 26, {.vga = 3}, 7, 12, R"("!3:G7*12" 0D)");
    addRow("26 AKT_VGA: any address", 26, {.vga = 150}, 7, 12, R"("!150:G7*12" 0D)");
    addRow("27 ANLY_VGA_1", 27, {}, 2, 3, "FF 7F 2C 55");
    addRow("27 ANLY_VGA_1: 4 x 4", 27, {}, 4, 4, "FF 7F 4D 55");
    // Beyond 4 x 4 the code byte becomes 00 but the command is still sent; this is not a refusal.
    addRow("27 ANLY_VGA_1: input 5", 27, {}, 5, 3, "FF 7F 00 55");
    addRow("27 ANLY_VGA_1: output 0", 27, {}, 1, 0, "FF 7F 00 55");
    addRow("28 SANYANG_VGA", 28, {}, 9, 10, R"("9G10!")");
    addRow("29 QM3_VGA", 29, {}, 100, 99, R"("100X99.")");
    addRow("30 AEE1_VGA", 30, {.vga = 99}, 7, 12, "A1 07 00 81 0C 00 00 94");
    addRow("30 AEE1_VGA: address checked, not sent", 30, {.vga = 100}, 7, 12, kNothing);
    // The letter stands for the output and the digit for the input: output 1 is 'A', input 3 is
    // '3'.
    addRow("31 CBD-VGA808HN", 31, {}, 3, 1, R"("A3" 0D)");
    addRow("31 CBD-VGA808HN: 8 x 8", 31, {}, 8, 8, R"("H8" 0D)");
    // An input outside 1 to 8 turns both the letter and the digit into 00 while the closing 0D
    // stays, so the result is not empty.
    addRow("31 CBD-VGA808HN: input 9", 31, {}, 9, 1, "00 00 0D");
    addRow("31 CBD-VGA808HN: input 0", 31, {}, 0, 1, "00 00 0D");
    addRow("32 QM4_VGA", 32, {.vga = 3}, 7, 12, "23 03 00 03 04 0B 06 46 FF");
    // The address changes from 3 to 300, sent as 2C, yet the 46 before the final FF stays the
    // same: it does not depend on the address.
    addRow("32 QM4_VGA: any address, low byte", 32, {.vga = 300}, 7, 12, "23 2C 00 03 04 0B 06 46 FF");
    addRow("33 QM5_VGA: address as a byte", 33, {.vga = 65}, 7, 12, R"("&A007V012#")");
    addRow("33 QM5_VGA: address 1", 33, {.vga = 1}, 7, 12, R"("&" 01 "007V012#")");
    addRow("34 QM6_VGA", 34, {}, 7, 12, R"("1207C")");
    // This model drops the hundreds, so 105 becomes "05" and 123 becomes "23", unlike the
    // two-digit fields that overflow into other characters.
    addRow("34 QM6_VGA: last two digits", 34, {}, 123, 105, R"("0523C")");
    addRow("35 QM8_VGA", 35, {.vga = 1}, 2, 3, "FF 01 09 02 03 AA");
    // At 22 bytes this is the longest layout, the one that sets the limit tested by
    // everyTypeNumberBuildsAShortCommandOrNothing().
    addRow("36 AOJU_VGA", 36, {.vga = 3}, 7, 12, R"("<M03#07G1200000000000>")");
    addRow("37 VTECH_VGA", 37, {}, 7, 3, R"("0307C")");
    addRow("37 VTECH_VGA: two digits in one character", 37, {}, 7, 12, R"("0<07C")");
    addRow("39 AVZHIXIN reads the AV box", 39, {.av = 5, .vga = 200}, 7, 12, "BB 04 05 01 07 0C 55");
    addRow("39 AVZHIXIN: AV box 100", 39, {.av = 100}, 7, 12, kNothing);
    addRow("40 TITANS_VGA: output first", 40, {}, 7, 12, R"("<swit,12,7>")");
    addRow("41 AVZHIXIN_VGA", 41, {}, 7, 12, R"("7B12.")");
    // Input comes before output here, both less one, and the last byte is the sum of the bytes
    // before it: AE + 20h = CE.
    addRow("42 VGA_XY", 42, {.vga = 3}, 7, 12, "AE 03 04 06 02 06 0B CE");
    addRow("42 VGA_XY: sum AE is sent as 51", 42, {}, 123, 123, "AE 00 04 06 02 7A 7A 51");
    addRow("43 QM9_VGA", 43, {}, 7, 12, "FE FE 00 31 07 0C AA AA");
    addRow("44 SUNVIEW_VGA", 44, {}, 7, 12, R"("7*12!")");
    addRow("45 TCL_VGA", 45, {}, 7, 12, R"("7,12,Y")");
    addRow("46 QM10_VGA", 46, {.vga = 3}, 7, 12, "F8 00 03 83 07 0C 00 AA");
}

// Many AV layouts repeat a VGA layout with one byte or letter changed, such as A1 in place of A0
// for type 51. The type number still decides which address box is read and whether its range is
// checked.
void TestCommands::avCommands_data()
{
    addColumns();
    addRow("49 SAMPLEX_AV", 49, {.av = 7}, 1, 2, R"("PA07SW0102NT")");
    addRow("49 SAMPLEX_AV: address 100", 49, {.av = 100}, 1, 2, kNothing);
    addRow("50 GMCON_AV1616", 50, {.av = 3}, 7, 12, "BB 04 03 01 07 0C 55");
    addRow("51 BOK_AV88", 51, {.av = 3}, 7, 12, "96 03 01 04 A1 0B 06 50");
    addRow("51 BOK_AV88: sum 96 is sent as 6A", 51, {}, 46, 46, "96 00 01 04 A1 2D 2D 6A");
    addRow("52 GEN_AV0808", 52, {.av = 1}, 1, 1, "C5 B1 01 A2 04 14 52 01 01 0F");
    addRow("53 TECHING_AV: 7 bytes", 53, {.av = 99}, 7, 12, "F4 07 21 0C 00 00 34");
    addRow("53 TECHING_AV: address checked, not sent", 53, {.av = 100}, 7, 12, kNothing);
    addRow("54 BR_MVII_AV", 54, {.av = 2}, 7, 12, "96 02 01 04 A1 0C 07 00");
    // The input takes two bytes, high byte first. The check byte is the exclusive or after F2: 01
    // ^ 23 ^ 22 ^ 0C ^ 03 = 0F, where a sum would give another value.
    addRow("55 SISO_AV: input high byte", 55, {.av = 3}, 0x123, 12, "F2 01 23 22 0C 03 00 0F");
    addRow("56 HUIYU001_AV reads its own box", 56, {.av = 4, .vga = 100}, 7, 12, "FF 04 05 07 0C AA");
    addRow("57 ANKUI_AV", 57, {}, 45, 6, R"("45*6&")");
    addRow("57 ANKUI_AV: address checked, not sent", 57, {.av = 100}, 45, 6, kNothing);
    // The input is split: its low byte 23 comes second and its high byte 01 last, after the check
    // byte. That trailing byte still counts: 23 + 21 + 0C + 03 + 01 = 54.
    addRow("58 HUIYU002_AV", 58, {.av = 3}, 0x123, 12, "F4 23 21 0C 03 00 54 01");
    addRow("59 HUIYU003_AV", 59, {.av = 3}, 7, 12, "F6 03 01 04 A1 0B 06 00");
    addRow("60 9600_AV", 60, {.av = 5}, 7, 12, "F8 07 00 81 0C 03 05 9C");
    addRow("61 TRICOLOR_AV", 61, {}, 1, 1, "96 00 01 04 A1 00 00 3C");
    addRow("62 BY_AV", 62, {.av = 99}, 10, 20, R"("PA99SW1020NT")");
    // One is subtracted before the input is split: 105h becomes 104h, sent as 04 and then 01. The
    // check byte is BB + 01 + 0B + 04 + 01 = CC.
    addRow("63 FUTAIER_AV", 63, {}, 0x105, 12, "BB 01 0B 04 01 00 00 CC");
    addRow("64 CK_AV", 64, {.av = 2}, 7, 12, "FF 02 03 07 0C AA");
    addRow("64 CK_AV: address 100", 64, {.av = 100}, 7, 12, kNothing);
    addRow("65 BEST_VIEW_AV", 65, {}, 7, 12, "BB 01 0B 06 00 00 00 CD");
    addRow("66 JC_AV", 66, {.av = 1}, 7, 12, R"("A12<7!")");
    addRow("67 DIGIBIRD_AV: sum F6 is sent as 09", 67, {.av = 1}, 46, 46, "F6 01 01 04 A0 2D 2D 09");
    addRow("68 HMT1_AV: address as a byte", 68, {.av = 10}, 7, 12, R"(0A "I7O12[!")");
    addRow("68 HMT1_AV: address 0", 68, {}, 7, 12, R"("*I7O12[!")");
    // Unlike type 24, output 0 is sent here as an ordinary value and the input keeps its place.
    addRow("69 ANLIY_AV: no all-outputs form", 69, {}, 3, 0, "FF 03 00 81 00 00 00 84");
    addRow("70 LS_AV_1", 70, {.vga = 100}, 7, 12, R"("7*12%")");
    addRow("70 LS_AV_1: own box 100", 70, {.av = 100}, 7, 12, kNothing);
    addRow("71 AKT_AV has no command", 71, {}, 7, 12, kNothing);
    // Output and input are two-byte fields in that order, and the address follows them just before
    // the closing FD FD.
    addRow("72 TIANDY_AV", 72, {.av = 3}, 7, 12, "FA FA 0C 81 C0 00 0C 00 07 03 FD FD");
    addRow("73 SANYANG_AV", 73, {}, 7, 12, R"("7V12!")");
    addRow("74 BOX_AV", 74, {.av = 3}, 7, 12, "F4 07 21 0C 03 00 7A 00");
    addRow("75 QM2_AV", 75, {}, 7, 12, "F8 07 00 81 0C 00 00 94");
    addRow("76 QM3_AV", 76, {}, 7, 12, R"("7X12.")");
    addRow("77 QM4_AV", 77, {.av = 3}, 7, 12, "23 03 00 03 04 0B 06 46 FF");
    addRow("78 QM5_AV", 78, {.av = 66}, 7, 12, R"("&B007V012#")");
    addRow("79 QM6_AV", 79, {}, 7, 12, R"("1207C")");
    addRow("80 QM8_AV", 80, {.av = 1}, 2, 3, "FF 01 09 02 03 AA");
    // Address 200 is accepted and sent as C8; the check byte sums what follows A5: 07 + 81 + 0C +
    // C8 = 15Ch, so 5C.
    addRow("81 AE_AV: any address", 81, {.av = 200}, 7, 12, "A5 07 00 81 0C C8 00 5C");
    addRow("82 AB_AV: 17 bytes", 82, {}, 7, 12, R"("A012007031000000B")");
    // One command carries either the input or the output, not both. Routing therefore takes two
    // commands, which fits the SelectThenRoute merge rule the catalogue gives this type.
    addRow("83 AB1_AV: input selects", 83, {}, 7, 12, R"("7#a")");
    addRow("83 AB1_AV: input 0 routes to the output", 83, {}, 0, 12, R"("12Ma")");
    // With nothing to select or route, three zero bytes are built, which still counts as a
    // command.
    addRow("83 AB1_AV: both 0", 83, {}, 0, 0, "00 00 00");
    addRow("84 AVZHIXIN", 84, {.av = 5}, 7, 12, "BB 04 05 01 07 0C 55");
    addRow("85 TITANS_AV", 85, {}, 7, 12, R"("<swit,12,7>")");
    // Each number is cut into value / 16 and value % 16 and sent as raw bytes, not digits: 123h
    // gives 12 and 03, 4Ah gives 04 and 0A.
    addRow("86 EE_AV: raw nibbles", 86, {}, 0x123, 0x4A, R"(02 "00F" 12 03 04 0A 03)");
    addRow("87 TCL_AV", 87, {}, 7, 12, R"("7,12,Y")");
    addRow("88 QM15_AV reads the DVI box", 88, {.av = 100, .dvi = 2}, 7, 12, R"("PX02SW0712NT")");
    addRow("89 QM16_AV", 89, {}, 7, 12, R"("7V12.")");
}

// Several models here handle a small matrix, and they differ in what happens beyond it: some send
// zero bytes in the code's place, others refuse. The rows with input 0 or 5 record which does
// which.
void TestCommands::dviCommands_data()
{
    addColumns();
    addRow("91 TYPE_NULL has no command", 91, {}, 7, 12, kNothing);
    addRow("92 PG_HDMI", 92, {.dvi = 3}, 7, 12, "BA 03 01 04 A6 0B 06 79");
    addRow("92 PG_HDMI: sum 96 is sent as 6A", 92, {.dvi = 1}, 25, 25, "BA 01 01 04 A6 18 18 6A");
    addRow("93 LQ_HDMI", 93, {}, 1, 3, R"("a5E")");
    addRow("93 LQ_HDMI: input 2, output 4", 93, {}, 2, 4, R"("a44")");
    addRow("93 LQ_HDMI: input 4, output 1", 93, {}, 4, 1, R"("a0D")");
    addRow("93 LQ_HDMI: input 5", 93, {}, 5, 1, R"("a" 00 00)");
    addRow("94 TRICOLOR_DVI", 94, {.dvi = 5}, 7, 12, R"("7,12,V")");
    addRow("94 TRICOLOR_DVI: address checked, not sent", 94, {.dvi = 100}, 7, 12, kNothing);
    addRow("95 JC_DVI", 95, {}, 7, 12, R"("*12<7!")");
    addRow("96 CK_DVI", 96, {}, 7, 12, R"("7V12.")");
    addRow("97 XY_HDMI", 97, {}, 7, 12, R"("7B12.")");
    addRow("98 WELLGAIN_DVI", 98, {}, 7, 12, "23 00 00 05 04 0B 06 46 FF");
    addRow("99 SISO_HDMI reads its own box", 99, {.vga = 100, .dvi = 5}, 7, 12, "F2 00 07 22 0C 05 00 2C");
    addRow("100 BY_DVI", 100, {.vga = 100, .dvi = 8}, 7, 12, R"("PV08SW0712NT")");
    addRow("100 BY_DVI: address 100", 100, {.dvi = 100}, 7, 12, kNothing);
    // These rows fit the number (output - 1) * 5 + input, written as 1 to 9 and then letters from
    // 'a' for 10: output 2 with input 3 gives 8, output 4 with input 4 gives 19, which is 'j'.
    addRow("101 MATRIX_HDMI_1: input 3, output 2", 101, {}, 3, 2, R"("8")");
    addRow("101 MATRIX_HDMI_1: input 1, output 1", 101, {}, 1, 1, R"("1")");
    addRow("101 MATRIX_HDMI_1: input 4, output 3", 101, {}, 4, 3, R"("e")");
    addRow("101 MATRIX_HDMI_1: input 1, output 4", 101, {}, 1, 4, R"("g")");
    addRow("101 MATRIX_HDMI_1: input 4, output 4", 101, {}, 4, 4, R"("j")");
    // Input 0 builds a single zero byte, whereas input 5 in the next row builds nothing. With
    // output 5, even input 0 builds nothing.
    addRow("101 MATRIX_HDMI_1: input 0", 101, {}, 0, 2, "00");
    addRow("101 MATRIX_HDMI_1: input 5", 101, {}, 5, 1, kNothing);
    addRow("101 MATRIX_HDMI_1: input 0, output 5", 101, {}, 0, 5, kNothing);
    addRow("102 HONGKONG_HDMI", 102, {}, 7, 12, R"("7V12.")");
    addRow("103 AKT_HDMI", 103, {.dvi = 12}, 7, 12, R"("!12:H7*12" 0D)");
    // This address has no range limit, but it is written in decimal digits, and a negative number
    // cannot be, so no command is built.
    addRow("103 AKT_HDMI: negative address has no digits", 103, {.dvi = -1}, 7, 12, kNothing);
    addRow("104 SANYANG_HDMI", 104, {}, 7, 12, R"("7*12!")");
    addRow("105 4J_HDMI", 105, {}, 8, 8, R"("H8" 0D)");
    // Both values are sent high byte first: 500 is 1F4h, so 01 F4. The sum of the bytes before the
    // last is 212h, leaving 12.
    addRow("106 CHENAN_HDMI: high bytes", 106, {}, 0x123, 500, "F8 01 01 23 01 F4 00 12");
    addRow("107 YINGJIA_HDMI", 107, {}, 7, 12, "C8 A5 00 02 07 0C 55 AA");
    addRow("108 QM3_HDMI", 108, {}, 7, 12, R"("7X12.")");
    // The same bytes as the second type 92 row, but this model does not replace a sum of 96.
    addRow("109 PANGU_HDMI: sum 96 is kept", 109, {.dvi = 1}, 25, 25, "BA 01 01 04 A6 18 18 96");
    addRow("110 QM_HDMI0808: 11 bytes", 110, {.dvi = 1}, 3, 4, R"("!001:H3*4~" 00)");
    // The address field has three characters, 1234 / 100 = 12 giving '<' and then "34"; the input
    // has one character, so 12 is '<' as well.
    addRow("110 QM_HDMI0808: above 999", 110, {.dvi = 1234}, 12, 4, R"("!<34:H<*4~" 00)");
    addRow("111 QM4_DVI", 111, {.dvi = 3}, 7, 12, "23 03 00 03 04 0B 06 46 FF");
    addRow("112 QM6_DVI", 112, {}, 5, 3, R"("0305C")");
    addRow("113 QM7_HDMI", 113, {}, 3, 4, R"("Cir23" 0D)");
    // The digits count from zero, so input 0 gives '0' - 1, which is the character '/'.
    addRow("113 QM7_HDMI: input 0", 113, {}, 0, 1, R"("Cir/0" 0D)");
    addRow("114 QM8_HDMI", 114, {.dvi = 7}, 2, 3, "FF 07 09 02 03 AA");
    // The last character is a hex digit for the crosspoint counted from zero: 3 x 3 gives 2 * 4 +
    // 2 = 10, 'a', and 4 x 4 gives 15, 'f'.
    addRow("115 MITO_HDMI", 115, {}, 3, 3, R"("00a")");
    addRow("115 MITO_HDMI: 1 x 1", 115, {}, 1, 1, R"("000")");
    addRow("115 MITO_HDMI: 4 x 4", 115, {}, 4, 4, R"("00f")");
    addRow("115 MITO_HDMI: input 0", 115, {}, 0, 3, R"("00" 00)");
    addRow("115 MITO_HDMI: input 5", 115, {}, 5, 3, kNothing);
    addRow("116 QM9_HDMI: any address", 116, {.dvi = 150}, 7, 12, "BB 04 96 01 07 0C 00 55");
    // The last byte makes the whole command add up to a multiple of 256: the first twelve bytes
    // sum to 118h, and 118h + E8h = 200h.
    addRow("117 HDM_944: 13 bytes", 117, {}, 7, 12, "A5 5B 02 03 07 00 0C 00 00 00 00 00 E8");
    addRow("118 MX0404_HDMI: output first", 118, {}, 2, 4, R"("cir 31" 0D 0A)");
    addRow("119 HUIYU001_HDMI", 119, {.dvi = 2}, 7, 12, "FF 02 05 07 0C AA");
    addRow("119 HUIYU001_HDMI: own box 100", 119, {.dvi = 100}, 7, 12, kNothing);
    addRow("120 TITANS_HDMI", 120, {}, 123, 150, R"("<swit,150,123>")");
    addRow("121 HDMI_XY", 121, {.dvi = 3}, 7, 12, "AE 03 04 06 02 06 0B CE");
    // Outputs are grouped by eight. The byte 80h + (output - 1) / 8 names the group and the input
    // goes into one of the eight bytes after it: output 16 is the last place of group 81, output
    // 17 the first place of group 82.
    addRow("122 HDMI_ZY1: output 16", 122, {}, 5, 16, "F0 0F 03 09 00 81 00 00 00 00 00 00 00 05");
    addRow("122 HDMI_ZY1: output 17", 122, {}, 5, 17, "F0 0F 03 09 00 82 05 00 00 00 00 00 00 00");
    addRow("122 HDMI_ZY1: output 1", 122, {}, 5, 1, "F0 0F 03 09 00 80 05 00 00 00 00 00 00 00");
    addRow("122 HDMI_ZY1: output 40", 122, {}, 5, 40, "F0 0F 03 09 00 84 00 00 00 00 00 00 00 05");
    // Output 0 belongs to no place, so the group byte stays 80 and the input 5 appears nowhere.
    addRow("122 HDMI_ZY1: output 0", 122, {}, 5, 0, "F0 0F 03 09 00 80 00 00 00 00 00 00 00 00");
    addRow("123 QM10_HDMI", 123, {}, 7, 12, R"("7X12.")");
    addRow("124 QM11_HDMI", 124, {.dvi = 1}, 7, 12, R"("PH01SW0712NT")");
    // An HDMI model that takes its address from the AV box; the HDMI/DVI box holds 100 here and
    // must not matter.
    addRow("125 MX_HDMI reads the AV box", 125, {.av = 3, .dvi = 100}, 7, 12, "96 03 01 04 A5 0B 06 54");
    addRow("126 SUNVIEW_HDMI", 126, {}, 7, 12, R"("7V12.")");
    addRow("127 QM12_HDMI: any address", 127, {.dvi = 100}, 7, 12, "BB 04 64 02 07 0C 55");
    addRow("128 TCL_HDMI", 128, {}, 7, 12, R"("7,12,Y")");
    addRow("129 QM13_HDMI", 129, {}, 7, 12, R"("PI00SW0712NT")");
    addRow("130 QM13_DVI", 130, {}, 7, 12, R"("PD00SW0712NT")");
    addRow("131 QM14_HDMI", 131, {}, 3, 2, "05 55 19 59 77");
    addRow("131 QM14_HDMI: input 0", 131, {}, 0, 2, "05 55 19 00 77");
    addRow("132 QM15_HDMI", 132, {.dvi = 3}, 7, 12, R"("PX03SW0712NT")");
    addRow("133 ANLY_HDMI0404", 133, {}, 4, 4, R"("cir 1b" 0D 0A)");
    addRow("133 ANLY_HDMI0404: input 2, output 1", 133, {}, 2, 1, R"("cir 01" 0D 0A)");
    addRow("133 ANLY_HDMI0404: input 5", 133, {}, 5, 1, R"("cir " 00 00 0D 0A)");
    addRow("134 HDMX_007", 134, {}, 4, 4, "05 55 19 51 77");
    // Output 12 appears nowhere in this command; it carries the address and the input alone. The
    // next row's model likewise sends just the input.
    addRow("135 QM16_HDMI: no output", 135, {.dvi = 1}, 7, 12, "BB 04 01 07 07 00 00 55");
    addRow("136 ALL_HDMI: no output", 136, {}, 7, 12, R"("7*N%")");
    addRow("137 QM17_HDMI sends nothing", 137, {}, 7, 12, kNothing);
    addRow("138 VDCM_HDMI", 138, {}, 7, 12, R"("1207C")");
    // Here the two-digit fields overflow instead of dropping the hundreds: 105 gives ':' and '5',
    // 123 gives '<' and '3'.
    addRow("138 VDCM_HDMI: three digits in two", 138, {}, 123, 105, R"(":5<3C")");
    addRow("139 QM18_HDMI", 139, {.dvi = 3}, 7, 12, R"("03V07M12")");
    addRow("140 QM19_HDMI", 140, {.dvi = 50}, 7, 12, R"("MT00SW0712NT")");
    addRow("140 QM19_HDMI: address checked, not sent", 140, {.dvi = 100}, 7, 12, kNothing);
    addRow("141 MX_HDMI_2 reads the AV box", 141, {.av = 3, .dvi = 100}, 7, 12, "96 03 01 04 A0 0B 06 4F");
    addRow("142 MX_HDMI_3", 142, {.av = 3}, 7, 12, "96 03 01 04 A6 0B 06 55");
    addRow("143 QM20_HDMI", 143, {.dvi = 9}, 7, 12, "FF 09 04 07 0C AA");
    // The terminator is a lone full stop. It ignores the addresses, so even 100 in all three boxes
    // does not refuse it.
    addRow("255 terminator", 255, {.av = 100, .vga = 100, .dvi = 100}, 7, 12, R"(".")");
}

// Separates the three reasons for building nothing: a type number without a command, an address
// outside the model's range, and values its layout cannot express. Type 255 is left out because it
// does build a command.
void TestCommands::refusals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("refusal");
    QTest::newRow("48: no list position") << 48 << 0 << 1 << 1 << int(Refusal::NoCommand);
    QTest::newRow("90: no list position") << 90 << 0 << 1 << 1 << int(Refusal::NoCommand);
    QTest::newRow("71 AKT_AV") << 71 << 0 << 1 << 1 << int(Refusal::NoCommand);
    QTest::newRow("137 QM17_HDMI") << 137 << 0 << 1 << 1 << int(Refusal::NoCommand);
    QTest::newRow("144") << 144 << 0 << 1 << 1 << int(Refusal::NoCommand);
    QTest::newRow("254") << 254 << 0 << 1 << 1 << int(Refusal::NoCommand);
    // 256 must not be cut down to a byte: it would become type 0, which builds a valid command for
    // these values.
    QTest::newRow("256") << 256 << 0 << 1 << 1 << int(Refusal::NoCommand);
    QTest::newRow("-1") << -1 << 0 << 1 << 1 << int(Refusal::NoCommand);
    QTest::newRow("address 100") << 0 << 100 << 1 << 1 << int(Refusal::AddressOutOfRange);
    QTest::newRow("address -1") << 0 << -1 << 1 << 1 << int(Refusal::AddressOutOfRange);
    QTest::newRow("4 x 4 model, input 5") << 101 << 0 << 5 << 1 << int(Refusal::NoCommandForValues);
    QTest::newRow("negative output") << 0 << 0 << 1 << -1 << int(Refusal::NoCommandForValues);
    // Type 26 does not check the address range, so -1 fails later, when its digits are written,
    // and is reported as a problem of the values.
    QTest::newRow("negative address in digits") << 26 << -1 << 1 << 1 << int(Refusal::NoCommandForValues);
}

void TestCommands::refusals()
{
    QFETCH(int, type);
    QFETCH(int, address);
    QFETCH(int, input);
    QFETCH(int, output);
    QFETCH(int, refusal);
    // The same address goes into all three boxes, so the row holds whichever box the model reads.
    const BuiltCommand built
        = switchCommand(type, {address, address, address}, static_cast<std::uint16_t>(input), output);
    QVERIFY(built.bytes.empty());
    QCOMPARE(int(built.refusal), refusal);
}

void TestCommands::everyTypeNumberBuildsAShortCommandOrNothing()
{
    // The longest layout is 22 bytes; nothing may outgrow the 32-byte command buffer the
    // switchers were written for, whatever the values.
    const int inputs[] = {0, 1, 4, 5, 9, 10, 99, 100, 999, 1000, 1024, 65535};
    // Values on both sides of the places where layouts change: the 4 x 4 and 8 x 8 limits, the
    // groups of eight around 16, 17 and 33, and the steps to three and four digits.
    const int outputs[] = {0, 1, 4, 5, 8, 9, 16, 17, 33, 99, 100, 500, 501, 999, 1000, 32767};
    const int addresses[] = {-1, 0, 9, 10, 99, 100, 255, 1000, 100000};
    std::size_t longest = 0;
    for (int type = 0; type <= 255; ++type) {
        for (const int input : inputs) {
            for (const int output : outputs) {
                for (const int a : addresses) {
                    const auto built = switchCommand(type, {a, a, a}, static_cast<std::uint16_t>(input), output);
                    longest = std::max(longest, built.bytes.size());
                    // The explicit test with QFAIL names the offending type and length, which a
                    // plain comparison after the loops could not.
                    if (built.bytes.size() > 22)
                        QFAIL(qPrintable(QStringLiteral("type %1 builds %2 bytes").arg(type).arg(built.bytes.size())));
                }
            }
        }
    }
    // Demands that 22 is actually reached, so the limit stays exact and the test notices when the
    // longest layout gets shorter.
    QCOMPARE(longest, std::size_t(22));
}

// Input 1, output 1 and address 0 lie inside every model's range, so an empty result means the
// type has no command, not that the values were refused.
void TestCommands::exactlyTheListedModelsHaveACommand()
{
    int withCommand = 0;
    for (int type = 0; type <= 255; ++type) {
        // The three excluded numbers are catalogue entries without a command: AKT_AV, TYPE_NULL
        // and QM17_HDMI.
        const bool listed = modelOf(type).has_value() && type != 71 && type != 91 && type != 137;
        const bool builds = !switchCommand(type, {0, 0, 0}, 1, 1).bytes.empty();
        QVERIFY2(builds == (listed || type == kTerminatorType), qPrintable(QStringLiteral("type %1").arg(type)));
        withCommand += listed ? 1 : 0;
    }
    // 142 models less those three; the terminator builds a command but is not counted.
    QCOMPARE(withCommand, 139);
}

void TestCommands::multiOutputCommand_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<std::vector<int>>("outputs");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("three outputs") << 7 << std::vector<int>{3, 12, 150} << QByteArray(R"("7V3,12,150.")");
    // Without outputs the 'V' is left out too, leaving the input and the closing full stop.
    QTest::newRow("empty list") << 123 << std::vector<int>{} << QByteArray(R"("123.")");
    QTest::newRow("output 0") << 5 << std::vector<int>{0} << QByteArray(R"("5V0.")");
    QTest::newRow("above 999") << 1000 << std::vector<int>{1000} << QByteArray(R"(":00V:00.")");
    // One negative output discards the whole list; the valid output 1 is not sent alone.
    QTest::newRow("negative output") << 5 << std::vector<int>{1, -1} << QByteArray(kNothing);
}

void TestCommands::multiOutputCommand()
{
    QFETCH(int, input);
    QFETCH(std::vector<int>, outputs);
    QFETCH(QByteArray, expected);
    const auto commands = multiOutputCommands(static_cast<std::uint16_t>(input), outputs);
    if (expected.isEmpty()) {
        QVERIFY(commands.empty());
        return;
    }
    // Must come before front(), which requires a non-empty list.
    QCOMPARE(commands.size(), std::size_t(1));
    QCOMPARE(hexText(commands.front()), hexText(wire(expected.constData())));
}

void TestCommands::aLongMultiOutputListIsSplitIntoCompleteCommands()
{
    // "7V" and 100 three-digit outputs of four characters each ("101,") make 402 characters:
    // 74 outputs fit the first command (2 + 296 = 298; a 75th would make 302).
    std::vector<int> outputs;
    for (int o = 101; o <= 200; ++o)
        outputs.push_back(o);
    const auto commands = multiOutputCommands(7, outputs);
    QCOMPARE(commands.size(), std::size_t(2));
    // Copies the bytes into a string so that the length, the start and the end can be checked as
    // text.
    const auto asText = [](const tessara::link::Bytes& b) { return std::string(b.begin(), b.end()); };
    const std::string first = asText(commands[0]);
    const std::string second = asText(commands[1]);
    QCOMPARE(first.size(), std::size_t(298));
    QCOMPARE(first.substr(0, 10), std::string("7V101,102,"));
    QCOMPARE(first.substr(first.size() - 9), std::string(",173,174."));
    // The remaining 26 outputs, 175 to 200, take 2 + 26 * 4 = 106 characters. The second command
    // repeats "7V" and ends with its own full stop, so each one can be carried out by itself and
    // no number is cut in two.
    QCOMPARE(second.size(), std::size_t(106));
    QCOMPARE(second.substr(0, 10), std::string("7V175,176,"));
    QCOMPARE(second.substr(second.size() - 9), std::string(",199,200."));
}

// The first column is a position in the AV list, not a type number: position 6 is type 55, 9 is
// type 58 and 3 is type 52.
void TestCommands::avAddressCommand_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("SISO_AV, address 7") << 6 << 7 << QByteArray("F2 00 00 21 01 07 00 27");
    // The check byte is an exclusive or of the bytes after F2: 21 ^ 01 ^ 63 = 43, with 99 sent as
    // 63.
    QTest::newRow("SISO_AV, address 99") << 6 << 99 << QByteArray("F2 00 00 21 01 63 00 43");
    // This layout adds instead: 20 + 07 = 27, and the byte after it stays 00.
    QTest::newRow("HUIYU002_AV, address 7") << 9 << 7 << QByteArray("F4 00 20 00 07 00 27 00");
    QTest::newRow("HUIYU002_AV, address 0") << 9 << 0 << QByteArray("F4 00 20 00 00 00 20 00");
    QTest::newRow("SISO_AV, address 100") << 6 << 100 << QByteArray(kNothing);
    QTest::newRow("SISO_AV, address -1") << 6 << -1 << QByteArray(kNothing);
    QTest::newRow("GEN_AV0808 has none") << 3 << 7 << QByteArray(kNothing);
}

void TestCommands::avAddressCommand()
{
    QFETCH(int, position);
    QFETCH(int, address);
    QFETCH(QByteArray, expected);
    // The function needs its full name here, since the slot of the same name hides it.
    QCOMPARE(hexText(tessara::matrix::avAddressCommand(position, address).bytes), hexText(wire(expected.constData())));
}

void TestCommands::addressBoxText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("number") << QStringLiteral("7") << 7;
    QTest::newRow("blanks around") << QStringLiteral(" 12 ") << 12;
    // A negative number is passed on unchanged; whether it is acceptable is decided later by the
    // model's address rule.
    QTest::newRow("negative") << QStringLiteral("-3") << -3;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("not a number") << QStringLiteral("abc") << 0;
    // The whole text has to be a number; a leading 3 is not picked out of "3x". Text that cannot
    // be read gives 0, which is itself a usable address, so the caller cannot tell it from a typed
    // 0.
    QTest::newRow("trailing text") << QStringLiteral("3x") << 0;
    QTest::newRow("too large for an integer") << QStringLiteral("99999999999") << 0;
}

void TestCommands::addressBoxText()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(addressValue(text), value);
}

QTEST_GUILESS_MAIN(TestCommands)
#include "test_commands.moc"
