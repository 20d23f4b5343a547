// Layout, source and wall-wide commands: the frames and pauses they plan and what they do to
// the wall record.

#include "core/app/wallcommands.h"

#include "support/hexbytes.h"

#include "support/planmatcher.h"
#include "support/walls.h"

#include <QTest>

using namespace tessara;
using namespace tessara::app;
using namespace tessara::display;
using namespace tessara::files;
using link::Bytes;
using link::Millis;
using link::OpenPorts;
using link::Plan;
using link::PlanBuilder;
using link::PlanStep;
using link::PortRole;
using tessara::test::wall;
using test::hexBytes;

// QFETCH and addColumn keep their values in a QVariant, which has to know these types. The macro
// must stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(tessara::link::Plan)
Q_DECLARE_METATYPE(tessara::link::CellBlock)

namespace {

// The expected plan of a single bus frame; pauseMs is the wait after it, 0 for none. Longer plans
// are put together from these with append().
Plan step(const char* bytes, int pauseMs)
{
    return Plan{{PlanStep{PortRole::Bus, hexBytes(bytes), Millis(pauseMs)}}};
}

// True when the block, its edges included, has the source and no other cell of the 16 x 16 record
// has it. The code must therefore differ from what wall() puts into the cells, or the cells
// outside would fail the check.
bool blockHasSource(const WallScene& scene, const CellBlock& block, int code)
{
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const bool inside
                = row >= block.top && row <= block.bottom && column >= block.left && column <= block.right;
            // Fails both ways: for a cell of the block that was missed and for a cell outside it
            // that was changed.
            if ((scene.cell(row, column).sourceCode == code) != inside)
                return false;
        }
    }
    return true;
}

} // namespace

class TestWallCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout_data();
    void layout();
    void setSourceSendsTheCodeToTheBlock();
    void aClosedBusStillChangesTheWallAndPauses();
    void blockAndWallCommands();
    void bezelFields_data();
    void bezelFields();
    void timedPowerFiresEachMinuteOnce();
};

void TestWallCommands::layout_data()
{
    QTest::addColumn<bool>("merge");
    QTest::addColumn<CellBlock>("block");
    QTest::addColumn<bool>("mixed");
    QTest::addColumn<Plan>("expected");

    // A 3 x 3 wall, source code 6 (VGA), input ID 0, bezels V 4 H 5 where they apply.
    QTest::newRow("merge a 2x2 block: one frame, no pause")
        << true << CellBlock{.top = 1, .left = 0, .bottom = 2, .right = 1} << false
        << step("E0 10 07 02 11 01 00 02 01 03 03 06 02 04 05 00", 0);
    // Only the frame carries FF in place of the source code 06; the record still gets source 6, as
    // layout() checks for each row.
    QTest::newRow("merge in mixed mode keeps the boxes' sources")
        << true << CellBlock{.top = 1, .left = 0, .bottom = 2, .right = 1} << true
        << step("E0 10 07 02 11 01 00 02 01 03 03 FF 02 04 05 00", 0);
    // A merge of one cell gives the frame of an unmerge: the byte after the source is 01 instead
    // of 02, the bezels 04 05 become 00 00, and the pause of 100 ms is there.
    QTest::newRow("merge of one cell shows it separate, without bezels")
        << true << CellBlock{.top = 2, .left = 2, .bottom = 2, .right = 2} << false
        << step("E0 10 07 02 11 02 02 02 02 03 03 06 01 00 00 00", 100);
    // The block's corners count from 0 and are inclusive, so the whole 3 x 3 wall is 00 00 02 02,
    // followed by its size 03 03.
    QTest::newRow("unmerge") << false << CellBlock{.top = 0, .left = 0, .bottom = 2, .right = 2} << false
                             << step("E0 10 07 02 11 00 00 02 02 03 03 06 01 00 00 00", 100);
    QTest::newRow("unmerge in mixed mode") << false << CellBlock{.top = 0, .left = 0, .bottom = 1, .right = 0} << true
                                           << step("E0 10 07 02 11 00 00 01 00 03 03 FF 01 00 00 00", 100);
}

void TestWallCommands::layout()
{
    QFETCH(bool, merge);
    QFETCH(CellBlock, block);
    QFETCH(bool, mixed);
    QFETCH(Plan, expected);
    WallScene scene = wall(3, 3);
    // The second argument lengthens the pauses: 0 gives 100 ms here, 2 gives 200 ms and 4 gives
    // 300 ms in the tests below, which fits 100 + 50 x n.
    PlanBuilder plan(OpenPorts::only(PortRole::Bus), 0);
    const LayoutChoice choice{6, mixed, Bezels{4, 5}, 0};
    (merge ? mergeBlock : unmergeBlock)(scene, block, choice, plan);
    COMPARE_PLAN(plan.plan(), expected);
    QVERIFY(blockHasSource(scene, block, 6)); // mixed mode too
}

// A source change has a command byte of its own, 1E, and leaves the bytes for separate or merged
// and for the bezels at 00.
void TestWallCommands::setSourceSendsTheCodeToTheBlock()
{
    WallScene scene = wall(3, 3);
    PlanBuilder plan(OpenPorts::only(PortRole::Bus), 2);
    const CellBlock row{.top = 1, .left = 0, .bottom = 1, .right = 2};
    selectBlockSource(scene, row, 6, plan);
    COMPARE_PLAN(plan.plan(), step("E0 10 07 02 1E 01 00 01 02 03 03 06 00 00 00 00", 200));
    QVERIFY(blockHasSource(scene, row, 6));
}

// With no port open the plan holds no command, but the pause stays and the record changes as if
// the frame had gone out.
void TestWallCommands::aClosedBusStillChangesTheWallAndPauses()
{
    WallScene scene = wall(2, 2);
    PlanBuilder plan(OpenPorts(), 4);
    unmergeBlock(scene, {.top = 0, .left = 0, .bottom = 1, .right = 1}, {9, false, {}, 3}, plan);
    QCOMPARE(plan.plan().commandCount(), 0);
    QCOMPARE(plan.plan().totalPause(), Millis(300));
    QVERIFY(blockHasSource(scene, {.top = 0, .left = 0, .bottom = 1, .right = 1}, 9));
}

void TestWallCommands::blockAndWallCommands()
{
    // Const, as these commands only need the wall's size and leave its record alone.
    const WallScene scene = wall(2, 2);
    PlanBuilder plan(OpenPorts::only(PortRole::Bus), 0);
    sendToBlock(plan, kCodeFreeze, regionOf({.top = 0, .left = 1, .bottom = 1, .right = 1}, scene));
    sendBezels(plan, regionOf({.top = 0, .left = 0, .bottom = 0, .right = 0}, scene), {7, 9});
    sendWholeWallPower(plan, true, 2, 2);
    // Rows and columns become a block from 0 that includes its last cell: 4 x 3 gives 00 00 03 02
    // and the size 04 03. Off is 1F, on is 20.
    sendWholeWallPower(plan, false, 4, 3);
    // Timed power is given no wall size: its frame covers the full 16 x 16 grid, 0F 0F and 10 10,
    // and has no pause after it.
    TimedPower::send(plan, kCodePowerOn);
    Plan expected = step("E0 10 07 02 23 00 01 01 01 02 02 00 00 00 00 00", 100);
    expected.append(step("E0 10 07 02 14 00 00 00 00 02 02 07 09 00 00 00", 100));
    expected.append(step("E0 10 07 02 20 00 00 01 01 02 02 00 00 00 00 00", 100));
    expected.append(step("E0 10 07 02 1F 00 00 03 02 04 03 00 00 00 00 00", 100));
    expected.append(step("E0 10 07 02 20 00 00 0F 0F 10 10 00 00 00 00 00", 0));
    COMPARE_PLAN(plan.plan(), expected);
}

void TestWallCommands::bezelFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("number") << QStringLiteral("12") << 12;
    QTest::newRow("blanks around") << QStringLiteral(" 7 ") << 7;
    // The text must be a number as a whole; the leading 7 is not picked out.
    QTest::newRow("not a number") << QStringLiteral("7mm") << 0;
    QTest::newRow("empty") << QString() << 0;
    // 300 - 256 = 44.
    QTest::newRow("above a byte keeps the low byte") << QStringLiteral("300") << 44;
}

void TestWallCommands::bezelFields()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(int(bezelValue(text)), value);
}

// due() is asked again and again with the current time and answers with a code at most once for a
// matching minute. The times are passed in, so the test needs neither the clock nor any waiting.
void TestWallCommands::timedPowerFiresEachMinuteOnce()
{
    const QDate day(2026, 12, 20);
    const auto at = [&](int h, int m, int s) { return QDateTime(day, QTime(h, m, s)); };
    TimedPower timer;
    // On at 7:30, off at 22:00.
    const TimedPower::Times times{7, 30, 22, 0};
    QCOMPARE(timer.due(at(7, 29, 59), times), std::nullopt);
    QCOMPARE(timer.due(at(7, 30, 0), times), std::optional<std::uint8_t>(kCodePowerOn));
    QCOMPARE(timer.due(at(7, 30, 40), times), std::nullopt);                               // same minute: once
    QCOMPARE(timer.due(at(22, 0, 59), times), std::optional<std::uint8_t>(kCodePowerOff)); // late in the minute
    // The minute is over: a switch is not made up for later.
    QCOMPARE(timer.due(at(22, 1, 0), times), std::nullopt);
    // What has fired is remembered for that day's minute only, so the same time fires again on the
    // next day.
    QCOMPARE(timer.due(QDateTime(day.addDays(1), QTime(7, 30, 1)), times), std::optional<std::uint8_t>(kCodePowerOn));

    TimedPower same;
    QCOMPARE(same.due(at(6, 0, 0), {6, 0, 6, 0}), std::optional<std::uint8_t>(kCodePowerOn)); // on wins
    // The off that lost is not sent later in the minute either.
    QCOMPARE(same.due(at(6, 0, 30), {6, 0, 6, 0}), std::nullopt);
}

QTEST_GUILESS_MAIN(TestWallCommands)
#include "test_wallcommands.moc"
