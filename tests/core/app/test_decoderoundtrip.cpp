// Every operation's plan read back by the decoder: the same meaning comes out, and every
// code any sender uses is one the decoder names.

#include "core/app/wallcommands.h"
#include "core/display/freemerge.h"
#include "core/display/palette.h"
#include "core/display/picturecommands.h"
#include "core/display/screenaddr.h"
#include "core/matrix/switcherdecode.h"
#include "core/scenes/scenecommands.h"
#include "core/system/functionsettings.h"
#include "core/system/remotekeys.h"

#include "support/walls.h"

#include <QTest>

// Lets Qt Test carry a Plan in a data column and fetch it again. It must stand outside any
// namespace and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(tessara::link::Plan)

using namespace tessara;
using link::PlanBuilder;
using link::PortRole;

namespace {

// An empty plan for which only the bus is open, so the commands built into it are recorded as
// steps that can be read back.
PlanBuilder busPlan()
{
    return PlanBuilder(link::OpenPorts::only(PortRole::Bus), 0);
}

// "name: meaning" of every command of the plan, one line each.
QStringList readBack(const link::Plan& plan)
{
    QStringList lines;
    for (const link::PlanStep& step : plan.steps) {
        // The decoder returns a list for each step, so a step may add no line or several.
        for (const link::Decoded& d : matrix::decodeStep(step.port, step.bytes))
            lines << QString::fromStdString(d.name + ": " + d.meaning);
    }
    return lines;
}

// Every command of the plan is a frame of a code the decoder knows.
void allKnown(const link::Plan& plan, const char* what)
{
    // Checks each step that carries bytes. The macro returns only from this helper, at the first
    // step that fails; the calling test goes on with its next plan.
    for (const link::PlanStep& step : plan.steps) {
        // A step without bytes is a mere pause and has no code to look up.
        if (step.bytes.empty())
            continue;
        const auto pieces = link::decodeBus(step.bytes);
        // Exactly one piece means the bytes are one whole frame with nothing left over. The size
        // is tested first, so pieces[0] is not touched when the list is empty.
        QVERIFY2(pieces.size() == 1 && pieces[0].known, what);
    }
}

} // namespace

// Two views of the same promise: the first test compares the full meaning of chosen operations,
// the second runs through the command tables and asks only whether each code is known.
class TestDecoderRoundTrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void operationsReadBack_data();
    void operationsReadBack();
    void everySendersCodeIsNamed();
};

// Builds each plan with the real senders and pairs it with the text the decoder should give. Where
// the senders count from 0 the text counts from 1.
void TestDecoderRoundTrip::operationsReadBack_data()
{
    QTest::addColumn<link::Plan>("plan");
    QTest::addColumn<QString>("lines"); // one line per command, "|" between them
    // Two corner cells counted from 0, then the wall's size: {0, 0, 1, 1, 4, 4} reads back as rows
    // 1-2, columns 1-2 of 4x4.
    const link::Region block{0, 0, 1, 1, 4, 4};
    files::WallScene scene = test::wall(4, 4);
    // Merge and unmerge share this choice and differ only in "merged" and "separate". The bezels
    // are not set, and both rows expect 0/0.
    app::LayoutChoice choice;
    choice.sourceCode = 3;
    choice.inputId = 2;
    {
        auto plan = busPlan();
        app::mergeBlock(scene, {.top = 0, .left = 0, .bottom = 1, .right = 1}, choice, plan);
        QTest::newRow("merge")
            << plan.take()
            << QString::fromLatin1("Layout: rows 1-2, columns 1-2 of 4x4, source 3, merged, bezels 0/0 mm, input ID 2");
    }
    {
        auto plan = busPlan();
        app::unmergeBlock(scene, {.top = 0, .left = 0, .bottom = 1, .right = 1}, choice, plan);
        QTest::newRow("unmerge")
            << plan.take()
            << QString::fromLatin1(
                   "Layout: rows 1-2, columns 1-2 of 4x4, source 3, separate, bezels 0/0 mm, input ID 2");
    }
    {
        auto plan = busPlan();
        // Two commands go into one plan, so the expected text has two parts, in the order of
        // sending.
        display::sendToBlock(plan, display::kCodePowerOff, block);
        display::sendBezels(plan, block, {3, 4});
        QTest::newRow("power off, bezels")
            << plan.take()
            << QString::fromLatin1("Power off: rows 1-2, columns 1-2 of 4x4|Bezel compensation: rows 1-2, columns 1-2 "
                                   "of 4x4, bezels 3/4 mm");
    }
    {
        auto plan = busPlan();
        // The scene index counts from 0: 2 is read back as scene 3. These frames are described by
        // their columns alone, so no rows appear in the text.
        scenes::sendSceneStore(plan, 2, block);
        scenes::sendSceneRecall(plan, 2, block);
        QTest::newRow("scene store, recall")
            << plan.take()
            << QString::fromLatin1(
                   "Scene store: scene 3, columns 1-2 of 4x4|Scene recall: scene 3, columns 1-2 of 4x4");
    }
    {
        auto plan = busPlan();
        // The code 300 does not fit into one byte, so the row also shows that its upper part
        // survives the trip.
        display::sendAddress(plan, 9, 300);
        QTest::newRow("address") << plan.take()
                                 << QString::fromLatin1("Set address: box 1, new address 9, code 300, checksum right");
    }
    {
        auto plan = busPlan();
        // The values are the total width and height, then position and size for one axis after the
        // other: 10 and 200 across, 20 and 300 down. They read back as position 10,20 and size
        // 200,300, so a swap of the middle two would show.
        display::sendFreeMerge(plan, block, {1920, 1080, 10, 200, 20, 300});
        QTest::newRow("irregular merge")
            << plan.take()
            << QString::fromLatin1(
                   "Irregular merge geometry: rows 1-2, columns 1-2 of 4x4, position 10,20 size 200,300 of 1920x1080");
    }
    {
        auto plan = busPlan();
        system::sendClock(plan, 2, 2, QDateTime(QDate(2026, 5, 4), QTime(13, 7)));
        QTest::newRow("clock") << plan.take()
                               << QString::fromLatin1("Clock: rows 1-2, columns 1-2 of 2x2, 2026-05-04 13:07");
    }
}

// Joins the decoded lines with the same "|" as the data rows, so a missing, extra or misplaced
// command fails the comparison too.
void TestDecoderRoundTrip::operationsReadBack()
{
    QFETCH(link::Plan, plan);
    QFETCH(QString, lines);
    QCOMPARE(readBack(plan).join(QLatin1Char('|')), lines);
}

// Loops over the tables themselves, so an entry added to one of them is checked without a change
// here. Commands that stand in no such table are sent one by one at the end.
void TestDecoderRoundTrip::everySendersCodeIsNamed()
{
    // A wall of a single cell is enough, since only the codes matter here and not the cells they
    // address.
    const link::Region region{0, 0, 0, 0, 1, 1};
    for (const auto& button : display::buttonCommands()) {
        for (const auto target : {display::Target::Video, display::Target::Vga}) {
            // A button may have no frame for one of the two targets; that pair is skipped and is
            // no failure.
            if (const auto& frame = button.frameFor(target)) {
                auto plan = busPlan();
                display::sendToSelection(plan, *frame, region);
                allKnown(plan.plan(), button.control);
            }
        }
    }
    for (const auto& choice : display::panelChoices()) {
        auto plan = busPlan();
        // Takes setting 0 of each choice and dereferences the result unchecked, so each entry of
        // panelChoices must have a frame for index 0.
        display::sendToSelection(plan, *display::panelFrame(choice, 0), region);
        allKnown(plan.plan(), choice.control);
    }
    for (const auto& command : system::functionCommands()) {
        auto plan = busPlan();
        system::sendFunction(plan, command, region);
        allKnown(plan.plan(), command.control.data());
    }
    for (const auto& nudge : display::freeMergeNudges()) {
        auto plan = busPlan();
        display::sendFreeMergeNudge(plan, region, nudge);
        allKnown(plan.plan(), "irregular merge nudge");
    }
    for (const auto& step : display::balanceSteps()) {
        auto plan = busPlan();
        display::sendBalanceStep(plan, region, step);
        allKnown(plan.plan(), "colour balance step");
    }
    // The remaining commands share one plan and are checked together, so a failure reports only
    // "block commands" and not which of them it was.
    auto plan = busPlan();
    for (const auto& key : system::remoteKeys())
        system::sendRemoteKey(plan, region, key.code);
    display::sendSwatch(plan, region, display::swatch(0, 0));
    display::sendColourReset(plan, region);
    display::sendShowAddresses(plan, region);
    display::sendToBlock(plan, display::kCodeFreeze, region);
    display::sendToBlock(plan, display::kCodeUserReset, region);
    display::sendToBlock(plan, display::kCodeVgaAdjust, region);
    display::sendToBlock(plan, display::kCodePowerOn, region);
    display::sendSwatch(plan, region, display::swatch(1, 1));
    display::sendToSelection(plan, display::backlightFrame(10), region);
    display::sendToSelection(plan, *display::fanFrame(1, 45), region);
    system::sendPowerClock(plan, region, {});
    // The scene is 1x1 like the region above, so the block from cell 0,0 to 0,0 covers it
    // entirely.
    files::WallScene one = test::wall(1, 1);
    app::selectBlockSource(one, {.top = 0, .left = 0, .bottom = 0, .right = 0}, 4, plan);
    allKnown(plan.plan(), "block commands");
}

QTEST_GUILESS_MAIN(TestDecoderRoundTrip)
#include "test_decoderoundtrip.moc"
