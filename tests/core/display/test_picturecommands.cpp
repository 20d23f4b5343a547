// The settings window's commands without the window: the frame every button and choice sends
// for each target, with which target it is enabled, and the values the operator types.

#include "core/display/picturecommands.h"
#include "support/hexbytes.h"

#include <QTest>

#include <set>

using namespace tessara;
using display::Target;
using test::hexBytes;

namespace {

// Compares the bus frame of each picture button, panel choice, backlight value and fan setting,
// byte for byte, with one written out as text. onTheWire puts the display code's result into a
// plan through sendToSelection and takes the bytes of its first step, while wallFrame wraps the
// expected code and data in the fixed header and region bytes. Both sides use the same 2 x 2 wall.
// A missing frame and a blank expected string both become empty bytes, so "nothing is sent" is
// compared like any other result.
const link::Region kWholeWall = link::Region::wholeWall(2, 2);

// The frame on the bus for a whole 2 x 2 wall: nothing when there is no frame.
link::Bytes onTheWire(const std::optional<display::Frame>& frame)
{
    // Empty bytes here equal what wallFrame gives for a blank string. The plan is not touched, so
    // a missing frame never reaches sendToSelection.
    if (!frame)
        return {};
    // The bus has to be open, because a closed one adds no command to the plan and there would be
    // no bytes to read.
    link::PlanBuilder plan(link::OpenPorts::only(link::PortRole::Bus), 0);
    display::sendToSelection(plan, *frame, kWholeWall);
    return plan.plan().steps.at(0).bytes;
}

// A command's frame as the window sends it to the whole 2 x 2 wall: code and data bytes.
link::Bytes wallFrame(const char* codeAndData)
{
    // Tests the first character, which is the terminating zero of a blank string. Without this
    // return, rest.front() below would read from an empty list.
    if (!*codeAndData)
        return {};
    // These four bytes are the same for each command in the tables, so the rows spell out only the
    // code and the data.
    link::Bytes bytes = hexBytes("E0 10 07 02");
    const link::Bytes rest = hexBytes(codeAndData);
    bytes.push_back(rest.front());
    // The region goes between the code and the data. These six bytes are what kWholeWall yields,
    // so a change of that wall needs the same change here.
    for (std::uint8_t b : {0, 0, 1, 1, 2, 2})
        bytes.push_back(b);
    // The data follows without the code, which is already placed. "24 07 00 00 00 00" thus becomes
    // E0 10 07 02, 24, 00 00 01 01 02 02, 07 00 00 00 00: sixteen bytes in all.
    bytes.insert(bytes.end(), rest.begin() + 1, rest.end());
    return bytes;
}

} // namespace

// Qt Test calls the private slots by itself, and pairs a slot with the one of the same name ending
// in _data, whose rows it runs one by one. A renamed test needs its data slot renamed with it.
class TestPictureCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyButtonSendsItsFrame_data();
    void everyButtonSendsItsFrame();
    void theTableCoversEveryButton();
    void brightnessUpOnTheWholeWall();
    void oneFrameThenTheRegionPause();
    void panelChoices_data();
    void panelChoices();
    void backlightValue_data();
    void backlightValue();
    void fan_data();
    void fan();
};

// Code and data bytes (blank: nothing is sent), and whether the button is enabled, per target.
void TestPictureCommands::everyButtonSendsItsFrame_data()
{
    // The column names must match the QFETCH names in the test, and the values of a row must
    // follow in this order and with these types.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("vga");
    QTest::addColumn<bool>("onWithVideo");
    QTest::addColumn<bool>("onWithVga");
    // The rows below fill this by position, so its members must keep the order of the values in
    // the braces.
    struct Row {
        const char* control;
        const char* video;
        const char* vga;
        bool onWithVideo;
        bool onWithVga;
    };
    // In the stepping rows 08 goes down and 07 goes up. The video rows for position and size carry
    // an extra 04 before the step, as in 38 04 08. Enabled and sent are separate facts: the ADC
    // gain buttons are enabled for video but have no video frame, and saturation has a VGA frame
    // but is disabled there.
    const Row rows[] = {
        {"ButtonBrightnessMins", "24 08 00 00 00 00", "24 08 00 00 00 00", true, true},
        {"ButtonBrightnessPlus", "24 07 00 00 00 00", "24 07 00 00 00 00", true, true},
        {"ButtonContrastMins", "25 08 00 00 00 00", "25 08 00 00 00 00", true, true},
        {"ButtonContrastPlus", "25 07 00 00 00 00", "25 07 00 00 00 00", true, true},
        {"ButtonSaturationMins", "26 08 00 00 00 00", "26 08 00 00 00 00", true, false},
        {"ButtonSaturationPlus", "26 07 00 00 00 00", "26 07 00 00 00 00", true, false},
        {"ButtonSharpnessMins", "27 08 00 00 00 00", "27 08 00 00 00 00", true, false},
        {"ButtonSharpnessPlus", "27 07 00 00 00 00", "27 07 00 00 00 00", true, false},
        {"ButtonHueMins", "28 08 00 00 00 00", "28 08 00 00 00 00", true, false},
        {"ButtonHuePlus", "28 07 00 00 00 00", "28 07 00 00 00 00", true, false},
        {"btnResume", "4D 00 00 00 00 00", "4D 00 00 00 00 00", true, true},
        {"ButtonHPositionMinus", "38 04 08 00 00 00", "34 08 00 00 00 00", true, true},
        {"ButtonHPositionPlus", "38 04 07 00 00 00", "34 07 00 00 00 00", true, true},
        {"ButtonHSizeMinus", "3A 04 08 00 00 00", "", true, false},
        {"ButtonHSizePlus", "3A 04 07 00 00 00", "", true, false},
        {"ButtonVPositionMinus", "39 04 08 00 00 00", "35 08 00 00 00 00", true, true},
        {"ButtonVPositionPlus", "39 04 07 00 00 00", "35 07 00 00 00 00", true, true},
        {"ButtonVSizeMinus", "3B 04 08 00 00 00", "", true, false},
        {"ButtonVSizePlus", "3B 04 07 00 00 00", "", true, false},
        {"ButtonClockMinus", "", "36 08 00 00 00 00", false, true},
        {"ButtonClockPlus", "", "36 07 00 00 00 00", false, true},
        {"ButtonPhaseMinus", "", "37 08 00 00 00 00", false, true},
        {"ButtonPhasePlus", "", "37 07 00 00 00 00", false, true},
        {"ButtonADC_R_GAIN_M", "", "45 08 00 00 00 00", true, true},
        {"ButtonADC_R_GAIN_P", "", "45 07 00 00 00 00", true, true},
        {"ButtonADC_G_GAIN_M", "", "46 08 00 00 00 00", true, true},
        {"ButtonADC_G_GAIN_P", "", "46 07 00 00 00 00", true, true},
        {"ButtonADC_B_GAIN_M", "", "47 08 00 00 00 00", true, true},
        {"ButtonADC_B_GAIN_P", "", "47 07 00 00 00 00", true, true},
        {"ButtonTemRMinus", "29 08 00 00 00 00", "29 08 00 00 00 00", true, true},
        {"ButtonTemRPlus", "29 07 00 00 00 00", "29 07 00 00 00 00", true, true},
        {"ButtonTemGMinus", "2A 08 00 00 00 00", "2A 08 00 00 00 00", true, true},
        {"ButtonTemGPlus", "2A 07 00 00 00 00", "2A 07 00 00 00 00", true, true},
        {"ButtonTemBMinus", "2B 08 00 00 00 00", "2B 08 00 00 00 00", true, true},
        {"ButtonTemBPlus", "2B 07 00 00 00 00", "2B 07 00 00 00 00", true, true},
        {"ButtonGainRM", "2C 08 00 00 00 00", "2C 08 00 00 00 00", true, true},
        {"ButtonGainRP", "2C 07 00 00 00 00", "2C 07 00 00 00 00", true, true},
        {"ButtonGainGM", "2D 08 00 00 00 00", "2D 08 00 00 00 00", true, true},
        {"ButtonGainGP", "2D 07 00 00 00 00", "2D 07 00 00 00 00", true, true},
        {"ButtonGainBM", "2E 08 00 00 00 00", "2E 08 00 00 00 00", true, true},
        {"ButtonGainBP", "2E 07 00 00 00 00", "2E 07 00 00 00 00", true, true},
        {"ButtonOffsetRM", "2F 08 00 00 00 00", "2F 08 00 00 00 00", true, true},
        {"ButtonOffsetRP", "2F 07 00 00 00 00", "2F 07 00 00 00 00", true, true},
        {"ButtonOffsetGM", "30 08 00 00 00 00", "30 08 00 00 00 00", true, true},
        {"ButtonOffsetGP", "30 07 00 00 00 00", "30 07 00 00 00 00", true, true},
        {"ButtonOffsetBM", "31 08 00 00 00 00", "31 08 00 00 00 00", true, true},
        {"ButtonOffsetBP", "31 07 00 00 00 00", "31 07 00 00 00 00", true, true},
        {"color_save", "64 00 00 00 00 00", "64 00 00 00 00 00", true, true},
        {"color_load", "65 00 00 00 00 00", "65 00 00 00 00 00", true, true},
        {"ButtonBLMinus", "33 08 00 00 00 00", "33 08 00 00 00 00", true, true},
        {"ButtonBLPlus", "33 07 00 00 00 00", "33 07 00 00 00 00", true, true},
        {"ButtonSetBlue", "22 01 00 00 00 00", "22 01 00 00 00 00", true, true},
        {"ButtonSetBlack", "22 02 00 00 00 00", "22 02 00 00 00 00", true, true},
        {"ButtonBlackLightOff", "22 03 00 00 00 00", "22 03 00 00 00 00", true, true},
        {"ButtonUpgrade", "3C 00 00 00 00 00", "3C 00 00 00 00 00", true, true},
        {"btnVGAAjustColor", "17 00 00 00 00 00", "17 00 00 00 00 00", true, true},
        {"factoryReset", "3E 00 00 00 00 00", "3E 00 00 00 00 00", true, true},
        {"Button_Restore", "44 00 00 00 00 00", "44 00 00 00 00 00", true, true},
    };
    for (const Row& row : rows) {
        // The control's name is also the row's name, so a failure report tells which button it
        // concerns.
        QTest::newRow(row.control) << QString::fromLatin1(row.control) << QString::fromLatin1(row.video)
                                   << QString::fromLatin1(row.vga) << row.onWithVideo << row.onWithVga;
    }
}

void TestPictureCommands::everyButtonSendsItsFrame()
{
    QFETCH(QString, control);
    QFETCH(QString, video);
    QFETCH(QString, vga);
    QFETCH(bool, onWithVideo);
    QFETCH(bool, onWithVga);
    // A name the display code does not know gives null, and the check below ends this row before
    // the pointer is used.
    const display::ButtonCommand* row = display::findButton(control.toStdString());
    QVERIFY(row);
    // A blank column demands that frameFor returns no frame for that target, not merely that the
    // button is disabled.
    QCOMPARE(onTheWire(row->frameFor(Target::Video)), wallFrame(video.toLatin1().constData()));
    QCOMPARE(onTheWire(row->frameFor(Target::Vga)), wallFrame(vga.toLatin1().constData()));
    // The enabled state is checked apart from the frame, since neither can be worked out from the
    // other.
    QCOMPARE(display::enabledFor(row->enabled, Target::Video), onWithVideo);
    QCOMPARE(display::enabledFor(row->enabled, Target::Vga), onWithVga);
}

// The table above names every button of the window once: none is left untested.
void TestPictureCommands::theTableCoversEveryButton()
{
    // insert reports false in its second member when the name is already there, so a control
    // listed twice fails with its name as the message.
    std::set<std::string> names;
    for (const display::ButtonCommand& row : display::buttonCommands())
        QVERIFY2(names.insert(row.control).second, row.control);
    // The table above has 58 rows, each with its own name, and its test demands that findButton
    // knows every one. With exactly 58 distinct names in buttonCommands none can be left over. A
    // new button needs a row above and a higher number here.
    QCOMPARE(names.size(), std::size_t(58));
}

void TestPictureCommands::brightnessUpOnTheWholeWall()
{
    // The whole frame is written out here without wallFrame, so a mistake in that helper's header
    // or region bytes cannot hide in both sides of the comparison.
    QCOMPARE(onTheWire(display::findButton("ButtonBrightnessPlus")->video),
        hexBytes("E0 10 07 02 24 00 00 01 01 02 02 07 00 00 00 00"));
}

// One frame however large the selection, then the region pause of the delay index; a closed
// bus sends nothing and still pauses.
void TestPictureCommands::oneFrameThenTheRegionPause()
{
    // The same selection is planned with the bus open and closed, so the two results differ only
    // through the port.
    for (const bool open : {true, false}) {
        // The second argument is the delay index. Index 2 is what makes the pause below 200.
        link::PlanBuilder plan(link::OpenPorts().with(link::PortRole::Bus, open), 2);
        // A 16 x 16 wall has 256 panels, so sending panel by panel would show up as a count far
        // above one.
        display::sendToSelection(
            plan, *display::findButton("ButtonBlackLightOff")->video, link::Region::wholeWall(16, 16));
        QCOMPARE(plan.plan().commandCount(), open ? 1 : 0);
        // The pause is expected in both rounds, so it must not hang on whether a command was
        // added.
        QCOMPARE(plan.plan().totalPause(), link::Millis(200));
    }
}

void TestPictureCommands::panelChoices_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("sent"); // blank: nothing
    QTest::addColumn<bool>("engineeringOnly");
    // The item is the position in the group, and the byte after the code is what is sent for it.
    // For this group and the next three the two are equal in the rows shown.
    QTest::newRow("SwapPort 1") << "RadioGroup_SwapPor" << 1 << "3F 01 00 00 00 00" << true;
    QTest::newRow("SwapCh 0") << "RadioGroup_SwapCh" << 0 << "40 00 00 00 00 00" << true;
    QTest::newRow("SwapPol 1") << "RadioGroup_Swap_Pol" << 1 << "41 01 00 00 00 00" << true;
    QTest::newRow("TiMode 1") << "RadioGroupTiMode" << 1 << "42 01 00 00 00 00" << false;
    QTest::newRow("TiBitMode 0") << "RadioGroup_TiBitMode" << 0 << "43 00 00 00 00 00" << false;
    // Here position and byte part ways: items 0, 1 and 2 send 00, 02 and 03. Sending the item
    // number itself would fail on this row and the next.
    QTest::newRow("TiBitMode 2") << "RadioGroup_TiBitMode" << 1 << "43 02 00 00 00 00" << false;
    QTest::newRow("TiBitMode 3") << "RadioGroup_TiBitMode" << 2 << "43 03 00 00 00 00" << false;
    // The group has three bit modes, so position 3 lies just past the last one and must give no
    // frame.
    QTest::newRow("no fourth bit mode") << "RadioGroup_TiBitMode" << 3 << "" << false;
    QTest::newRow("no item chosen") << "RadioGroupTiMode" << -1 << "" << false;
}

void TestPictureCommands::panelChoices()
{
    QFETCH(QString, control);
    QFETCH(int, item);
    QFETCH(QString, sent);
    QFETCH(bool, engineeringOnly);
    // The list is kept in a local variable because the iterators below point into it and must come
    // from one and the same container.
    const auto choices = display::panelChoices();
    // QLatin1String makes this a comparison of the text of the two names.
    const auto choice = std::find_if(choices.begin(), choices.end(),
        [&](const display::PanelChoice& c) { return control == QLatin1String(c.control); });
    // A control name that is not in the list stops here, before the end iterator would be
    // dereferenced.
    QVERIFY(choice != choices.end());
    QCOMPARE(onTheWire(display::panelFrame(*choice, item)), wallFrame(sent.toLatin1().constData()));
    QCOMPARE(choice->engineeringOnly, engineeringOnly);
}

// Typed values are sent as they are or not at all: never cut to their low byte.
void TestPictureCommands::backlightValue_data()
{
    QTest::addColumn<QString>("text");
    // A byte cannot be -1, so the mark for "refused" can never be mistaken for a value that was
    // read.
    QTest::addColumn<int>("value"); // -1: refused
    QTest::newRow("initial") << "128" << 128;
    QTest::newRow("lowest") << "0" << 0;
    QTest::newRow("highest") << "255" << 255;
    QTest::newRow("spaces around") << " 40 " << 40;
    // 300 is 0x12C. Cut to its low byte it would arrive as 0x2C, which is 44, a valid but quite
    // different brightness.
    QTest::newRow("above a byte") << "300" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("not a number") << "abc" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("fraction") << "12.5" << -1;
    // Only decimal digits count, so the prefix is not taken as a sign to read the number in base
    // 16.
    QTest::newRow("hexadecimal") << "0x20" << -1;
}

void TestPictureCommands::backlightValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const std::optional<std::uint8_t> read = display::backlightValue(text);
    // Widened to int so that an accepted byte and the -1 of a refusal can be compared in one
    // check.
    QCOMPARE(read ? int(*read) : -1, value);
    // Refused text has no value to build a frame from. For the others the number is written as two
    // hexadecimal digits with a leading zero where needed: 40 gives "33 09 28 00 00 00" and 0
    // gives "33 09 00 00 00 00".
    if (read)
        QCOMPARE(onTheWire(display::backlightFrame(*read)),
            wallFrame(qPrintable(QStringLiteral("33 09 %1 00 00 00").arg(value, 2, 16, QLatin1Char('0')))));
}

void TestPictureCommands::fan_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("temperature");
    QTest::addColumn<QString>("sent");
    // The mode and the temperature go into the two bytes after the code, the temperature in plain
    // binary: 60 is 3C, 40 is 28 and 50 is 32.
    QTest::newRow("max at 60") << 2 << 60 << "32 02 3C 00 00 00";
    QTest::newRow("off at 40") << 0 << 40 << "32 00 28 00 00 00";
    QTest::newRow("auto at 50") << 1 << 50 << "32 01 32 00 00 00";
    // 39 and 61 lie one step outside the range. With 40 and 60 accepted above, both ends of the
    // range are inclusive.
    QTest::newRow("too cool") << 1 << 39 << "";
    QTest::newRow("too warm") << 1 << 61 << "";
    QTest::newRow("no mode") << -1 << 50 << "";
    // The modes run from 0 to 2, so 3 is the first one refused above, as -1 is below.
    QTest::newRow("unknown mode") << 3 << 50 << "";
}

void TestPictureCommands::fan()
{
    QFETCH(int, mode);
    QFETCH(int, temperature);
    QFETCH(QString, sent);
    // Refusal of the mode or of the temperature is enough for no frame at all; no value is pulled
    // into range.
    QCOMPARE(onTheWire(display::fanFrame(mode, temperature)), wallFrame(sent.toLatin1().constData()));
}

// The guiless main sets up a QCoreApplication only, so the test runs without a display. The moc
// file is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestPictureCommands)
#include "test_picturecommands.moc"
