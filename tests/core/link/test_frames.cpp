// Known-answer tables for the two frame shapes, the pauses and the senders' plan rules.

#include "core/link/frames.h"
#include "core/link/pacing.h"
#include "core/link/plan.h"

#include "support/hexbytes.h"

#include <QTest>

using namespace tessara::link;
using tessara::test::hexBytes;

// Compares the output of the frame builders and pause functions with bytes and milliseconds
// written out by hand, then drives PlanBuilder to see which steps it records. A builder is given
// the open ports and a delay index; sends and pauses are called in order, and the finished plan is
// read through plan() or take(). The metatype registration lets table rows hold Bytes.
Q_DECLARE_METATYPE(tessara::link::Bytes)

class TestFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandFrame_data();
    void commandFrame();
    void dataFrame_data();
    void dataFrame();
    void dataFrameRefusesMoreThanFits();
    void panelNumbersRunRowByRow();
    void pauses_data();
    void pauses();
    void closedBusAddsNoBytesButKeepsThePause();
    void pausesJoinTheirCommand();
    void rawBytesGoOnlyToOpenPorts();
};

void TestFrames::commandFrame_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<Bytes>("region");
    QTest::addColumn<Bytes>("data");
    QTest::addColumn<Bytes>("expected");

    // E0, the total length (10 hex is 16), 07 02 and the code make five bytes; six region bytes
    // and five data bytes follow.
    QTest::newRow("power on, whole 2x2 wall") << 0x20 << hexBytes("00 00 01 01 02 02") << hexBytes("00 00 00 00 00")
                                              << hexBytes("E0 10 07 02 20 00 00 01 01 02 02 00 00 00 00 00");
    QTest::newRow("layout: merged block with bezels and input ID")
        << 0x11 << hexBytes("01 02 03 04 10 10") << hexBytes("08 02 05 06 03")
        << hexBytes("E0 10 07 02 11 01 02 03 04 10 10 08 02 05 06 03");
    QTest::newRow("missing data bytes are zero") << 0x1E << hexBytes("00 00 00 00 01 01") << hexBytes("0A")
                                                 << hexBytes("E0 10 07 02 1E 00 00 00 00 01 01 0A 00 00 00 00");
    // The region's first byte 09 is overwritten by the first data byte 03, which still appears in
    // its usual place after the region as well.
    QTest::newRow("scene recall takes byte 5 from the data")
        << 0x1C << hexBytes("09 00 01 01 02 02") << hexBytes("03 00 00 00 00")
        << hexBytes("E0 10 07 02 1C 03 00 01 01 02 02 03 00 00 00 00");
    QTest::newRow("scene store takes byte 5 from the data")
        << 0x1D << hexBytes("00 00 01 01 02 02") << hexBytes("0C")
        << hexBytes("E0 10 07 02 1D 0C 00 01 01 02 02 0C 00 00 00 00");
    // Nine data bytes go in and the ninth is dropped: 5 header + 6 region + 8 data = 19, or 13
    // hex.
    QTest::newRow("clock frame is 19 bytes with 8 data bytes")
        << 0x52 << hexBytes("00 00 00 00 01 01") << hexBytes("01 02 03 04 05 06 07 08 09")
        << hexBytes("E0 13 07 02 52 00 00 00 00 01 01 01 02 03 04 05 06 07 08");
    QTest::newRow("power clock frame is 19 bytes")
        << 0x53 << hexBytes("00 00 00 00 01 01") << hexBytes("FF")
        << hexBytes("E0 13 07 02 53 00 00 00 00 01 01 FF 00 00 00 00 00 00 00");
    // Of the 17 data bytes given, 15 are kept and a fixed 00 closes the frame: 5 + 6 + 15 + 1 =
    // 27, or 1B hex.
    QTest::newRow("irregular geometry is 27 bytes ending in 00")
        << 0x60 << hexBytes("00 00 00 00 01 01") << hexBytes("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11")
        << hexBytes("E0 1B 07 02 60 00 00 00 00 01 01 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 00");
}

void TestFrames::commandFrame()
{
    QFETCH(int, code);
    QFETCH(Bytes, region);
    QFETCH(Bytes, data);
    QFETCH(Bytes, expected);
    // The name is qualified because the slot of the same name hides the free function. The span
    // has a fixed extent of six, so every row's region must hold at least six bytes.
    const Bytes frame = tessara::link::commandFrame(
        static_cast<std::uint8_t>(code), std::span<const std::uint8_t, 6>(region.data(), 6), data);
    QCOMPARE(frame, expected);
    QCOMPARE(static_cast<int>(frame.size()), commandFrameLength(static_cast<std::uint8_t>(code)));
}

void TestFrames::dataFrame_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("address");
    QTest::addColumn<Bytes>("data");
    QTest::addColumn<Bytes>("expected");

    // The checksum is 0xFF minus the byte sum of everything before it.
    QTest::newRow("no data") << 0x8A << 1 << Bytes{} << hexBytes("E0 06 06 8A 01 88");
    QTest::newRow("one data byte") << 0x10 << 5 << hexBytes("08") << hexBytes("E0 07 06 10 05 08 F5");
    // The sum is 46E hex; only its low byte 6E counts, and FF - 6E = 91.
    QTest::newRow("sum wraps past 256") << 0x83 << 0xFF << hexBytes("FF FF") << hexBytes("E0 08 06 83 FF FF FF 91");
}

void TestFrames::dataFrame()
{
    QFETCH(int, code);
    QFETCH(int, address);
    QFETCH(Bytes, data);
    QFETCH(Bytes, expected);
    const auto frame
        = tessara::link::dataFrame(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(address), data);
    QVERIFY(frame.has_value());
    QCOMPARE(*frame, expected);
}

void TestFrames::dataFrameRefusesMoreThanFits()
{
    // Six bytes surround the data: start, length, 06, code, address and checksum. So 122 data
    // bytes make 128, the largest frame accepted, and one more gives no frame instead of a
    // shortened one.
    QVERIFY(tessara::link::dataFrame(0x83, 1, Bytes(122, 1)).has_value());
    QCOMPARE(tessara::link::dataFrame(0x83, 1, Bytes(122, 1))->size(), std::size_t(128));
    QVERIFY(!tessara::link::dataFrame(0x83, 1, Bytes(123, 1)).has_value());
}

void TestFrames::panelNumbersRunRowByRow()
{
    // A 3 x 4 wall: 1 2 3 4 / 5 6 7 8 / 9 10 11 12.
    QCOMPARE(panelNumber(0, 0, 4), 1);
    QCOMPARE(panelNumber(0, 3, 4), 4);
    QCOMPARE(panelNumber(1, 0, 4), 5);
    // Row * columns + column + 1, with row and column counted from zero: 2 * 4 + 3 + 1 = 12.
    QCOMPARE(panelNumber(2, 3, 4), 12);
    // The corners count from zero but the sizes do not, so a 3 x 4 wall ends at row 2, column 3.
    QCOMPARE(Region::wholeWall(3, 4), (Region{0, 0, 2, 3, 3, 4}));
    QCOMPARE(Region({0, 0, 15, 15, 16, 16}).bytes(), (std::array<std::uint8_t, 6>{0, 0, 15, 15, 16, 16}));
}

void TestFrames::pauses_data()
{
    QTest::addColumn<int>("delayIndex");
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("matrix");
    // For indexes inside the list, the region pause is 100 ms plus 50 ms per index, the panel
    // pause is 100 ms longer, and the matrix pause is the listed delay itself. Index 4 gives 300,
    // 400 and 100.
    QTest::newRow("5ms") << 0 << 100 << 200 << 5;
    QTest::newRow("1ms") << 1 << 150 << 250 << 1;
    QTest::newRow("20ms") << 2 << 200 << 300 << 20;
    QTest::newRow("50ms") << 3 << 250 << 350 << 50;
    QTest::newRow("100ms") << 4 << 300 << 400 << 100;
    QTest::newRow("1000ms") << 22 << 1200 << 1300 << 1000;
    // Indexes outside the list are clamped to its ends: 40 gives the same as 22, and -1 the same
    // as 0.
    QTest::newRow("beyond the list is the last entry") << 40 << 1200 << 1300 << 1000;
    QTest::newRow("below the list is the first entry") << -1 << 100 << 200 << 5;
}

void TestFrames::pauses()
{
    QFETCH(int, delayIndex);
    QFETCH(int, region);
    QFETCH(int, panel);
    QFETCH(int, matrix);
    QCOMPARE(regionPause(delayIndex).count(), region);
    QCOMPARE(panelPause(delayIndex).count(), panel);
    QCOMPARE(matrixPause(delayIndex).count(), matrix);
}

void TestFrames::closedBusAddsNoBytesButKeepsThePause()
{
    // No port is open here, and delay index 4 makes a region pause 300 ms long.
    PlanBuilder builder(OpenPorts(), 4);
    const std::uint8_t none[5] = {};
    QCOMPARE(builder.SendCommand(0x20, Region::wholeWall(2, 2), none), 0);
    QVERIFY(!builder.SendDataFrame(0x83, 1, none));
    // Adds one region pause by itself, even with nothing sent. SendCommand adds none, which is why
    // the total below is 300 and not 600.
    builder.SendToSelection(0x23, Region::wholeWall(2, 2), none);
    QCOMPARE(builder.plan().commandCount(), 0);
    QCOMPARE(builder.plan().totalPause(), Millis(300));
}

void TestFrames::pausesJoinTheirCommand()
{
    PlanBuilder builder(OpenPorts::only(PortRole::Bus), 0);
    const std::uint8_t none[5] = {};
    QCOMPARE(builder.SendCommand(0x1F, Region::wholeWall(1, 1), none), 1);
    // Becomes the pauseAfter of the command's own step, 100 ms at index 0. A step takes only one
    // pause this way, so the next one gets a step with no bytes.
    builder.regionPause();
    builder.pause(Millis(50)); // a second pause stands on its own
    QVERIFY(builder.SendDataFrame(0x83, 7, none));
    builder.panelPause();
    const Plan plan = builder.take();
    QCOMPARE(plan.steps.size(), std::size_t(3));
    QCOMPARE(plan.steps[0].pauseAfter, Millis(100));
    QVERIFY(plan.steps[1].bytes.empty());
    QCOMPARE(plan.steps[1].pauseAfter, Millis(50));
    // Five zero data bytes make the length 0B. The sum is 17B hex, and FF - 7B = 84.
    QCOMPARE(plan.steps[2].bytes, hexBytes("E0 0B 06 83 07 00 00 00 00 00 84"));
    QCOMPARE(plan.steps[2].pauseAfter, Millis(200));
}

void TestFrames::rawBytesGoOnlyToOpenPorts()
{
    PlanBuilder builder(OpenPorts::only(PortRole::VgaMatrix), 3);
    QVERIFY(builder.sendBytes(PortRole::VgaMatrix, hexBytes("41 42")));
    builder.matrixPause();
    // A refused send returns false and leaves no step behind, so the plan holds just the first
    // bytes with their matrix pause, 50 ms at index 3.
    QVERIFY(!builder.sendBytes(PortRole::Bus, hexBytes("41")));
    QVERIFY(!builder.sendBytes(PortRole::AvMatrix, hexBytes("41")));
    const Plan plan = builder.take();
    QCOMPARE(plan.steps.size(), std::size_t(1));
    QCOMPARE(plan.steps[0], (PlanStep{PortRole::VgaMatrix, hexBytes("41 42"), Millis(50)}));
}

QTEST_GUILESS_MAIN(TestFrames)
#include "test_frames.moc"
