// Merges that drive the switchers, and re-switching after a scene load: which switcher
// commands go out, in which order, with which pauses, around the layout frame.

#include "core/app/wallcommands.h"
#include "core/matrix/catalogue.h"

#include "support/planmatcher.h"
#include "support/walls.h"

#include <QTest>

using namespace tessara;
using namespace tessara::app;
using namespace tessara::files;
using namespace tessara::matrix;
using link::Millis;
using link::OpenPorts;
using link::Plan;
using link::PlanBuilder;
using link::PlanStep;
using link::PortRole;
using matrix::Family;
using tessara::display::Bezels;
using tessara::test::wall;

namespace {

constexpr int kDelay = 3; // matrix pause 50 ms, region pause 250 ms

// Switcher models whose merges differ from the rest.
constexpr int kTypeAnliyVga = 24;     // one command routes to all outputs
constexpr int kTypeAb1Av = 83;        // selects the input first, then routes input 0
constexpr int kTypeCkDvi = 96;        // one command for all outputs of the block
constexpr int kTypeSunviewHdmi = 126; // takes the terminator command first
// Differs from the panel numbers and source codes used with it in these tests, so a command that
// mixed up input, output and source would not match by accident.
constexpr std::uint16_t kInput = 7;

// The three type choices on the models of these type numbers, everything on the bus.
matrix::MatrixContext context(int vgaType, int avType, int dviType)
{
    matrix::MatrixContext c;
    c.row(Family::Vga).typePosition = matrix::modelOf(vgaType)->position;
    c.row(Family::Av).typePosition = matrix::modelOf(avType)->position;
    c.row(Family::Dvi).typePosition = matrix::modelOf(dviType)->position;
    c.openPorts = OpenPorts::only(PortRole::Bus);
    c.outputs.setOneToOne(Family::Vga);
    c.outputs.setOneToOne(Family::Av);
    c.outputs.setOneToOne(Family::Dvi);
    c.delayIndex = kDelay;
    return c;
}

// A switcher command as the switch operation builds it, followed by a pause.
Plan switched(const matrix::MatrixContext& c, int type, int input, int panel, Millis pause)
{
    PlanBuilder builder(c.openPorts, kDelay);
    const bool sent = matrix::routeToPanel(c, type, static_cast<std::uint16_t>(input), panel).appendTo(builder);
    // The macro leaves its function with a plain return, which a function returning a Plan does
    // not allow. Inside the lambda it can record the failure, and the outer function still returns
    // a value.
    [&] { QVERIFY2(sent, "the model builds a command for these values"); }();
    // Zero stands for a command that is followed directly by the next one, as after a terminator
    // or an input selection.
    if (pause.count() > 0)
        builder.pause(pause);
    return builder.take();
}

// The expected end of a merge: the matrix pause of 50 ms, the layout frame, then the given number
// of region pauses of 250 ms. The bezels 2/3 are expected only in merged mode; a separate layout
// carries zeros.
Plan layoutFrame(const WallScene& scene, const CellBlock& block, std::uint8_t code, DisplayMode mode, int pauses)
{
    PlanBuilder builder(OpenPorts::only(PortRole::Bus), kDelay);
    builder.pause(Millis(50));
    sendLayout(builder, regionOf(block, scene), {code, false, {2, 3}, 1}, mode,
        mode == DisplayMode::Merged ? Bezels{2, 3} : Bezels{});
    for (int i = 0; i < pauses; ++i)
        builder.regionPause();
    return builder.take();
}

// The layout values match those in layoutFrame and must be changed together with them. An empty
// type means that no switcher takes part.
LinkedMerge merge(std::uint8_t code, std::optional<int> type, bool mixed = false)
{
    return {{code, mixed, {2, 3}, 1}, type, kInput};
}

} // namespace

// mergeWithLinkage does two things, and most tests check both: it appends commands and pauses to
// the plan, and it records source and input in the cells of the scene. Special models depart from
// the usual order, and each has a test of its own.
class TestMatrixLinkage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void specialModelsAreTheNamedOnes();
    void typeNumberFollowsTheSource();
    void blockIsSwitchedColumnByColumnThenLaidOut();
    void eachCommandNamesTheCellsItShows();
    void autoSwitchesNothing();
    void singleCellIsSwitchedAndUnmerged();
    void mixedModeSendsNoLayout();
    void terminatorGoesFirst();
    void allOutputsModelSendsOneCommand();
    void multiOutputModelSendsOneListCommand();
    void selectThenRouteModel();
    void remergeReplaysTheStoredInputsRowByRow();
};

// The other tests reach these models by number alone. If the catalogue were renumbered they would
// quietly test different models, so the names are pinned here.
void TestMatrixLinkage::specialModelsAreTheNamedOnes()
{
    QCOMPARE(matrix::modelOf(kTypeAnliyVga)->name, std::string_view("ANLIY_VGA"));
    QCOMPARE(matrix::modelOf(kTypeAb1Av)->name, std::string_view("AB1_AV"));
    QCOMPARE(matrix::modelOf(kTypeCkDvi)->name, std::string_view("CK_DVI"));
    QCOMPARE(matrix::modelOf(kTypeSunviewHdmi)->name, std::string_view("SUNVIEW_HDMI"));
}

// The three rows get different types, 3, 52 and 95, so the result tells which switcher was picked.
// The last argument is the product type, and the same source can change sides with it: code 10
// gives 95 on product type 0 but 52 on type 1.
void TestMatrixLinkage::typeNumberFollowsTheSource()
{
    const auto c = context(3, 52, 95);
    QCOMPARE(mergeTypeNumber(c, 6, 0), std::optional<int>(3));
    QCOMPARE(mergeTypeNumber(c, 10, 0), std::optional<int>(95)); // product type 0: HDMI/DVI
    QCOMPARE(mergeTypeNumber(c, 16, 0), std::optional<int>(95));
    QCOMPARE(mergeTypeNumber(c, 10, 1), std::optional<int>(52));
    QCOMPARE(mergeTypeNumber(c, 11, 2), std::optional<int>(52));
    QCOMPARE(mergeTypeNumber(c, 9, 1), std::optional<int>(95));
    QCOMPARE(mergeTypeNumber(c, 16, 1), std::nullopt); // AUTO
    auto typed = c;
    typed.row(Family::Vga).typePosition = -1; // text typed into the choice: no model
    QCOMPARE(mergeTypeNumber(typed, 6, 1), std::nullopt);
}

// The usual case: one command with a pause for each panel, then a single layout frame for the
// block.
void TestMatrixLinkage::blockIsSwitchedColumnByColumnThenLaidOut()
{
    WallScene scene = wall(3, 3);
    const auto c = context(3, 52, 95);
    const CellBlock block{.top = 0, .left = 0, .bottom = 1, .right = 1};
    PlanBuilder plan(c.openPorts, kDelay);
    mergeWithLinkage(scene, block, merge(6, 3), c, plan);

    Plan expected;
    // Panels are numbered from 1 along the rows of the three-column wall, so a cell is row * 3 +
    // column + 1. Going down each column gives cells (0,0), (1,0), (0,1), (1,1), which are panels
    // 1, 4, 2, 5.
    for (const int panel : {1, 4, 2, 5})
        expected.append(switched(c, 3, kInput, panel, Millis(50)));
    expected.append(layoutFrame(scene, block, 6, DisplayMode::Merged, 1));
    COMPARE_PLAN(plan.plan(), expected);
    for (const auto& [row, column] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
        QCOMPARE(scene.cell(row, column).sourceCode, 6);
        QCOMPARE(scene.cell(row, column).matrixInput, int(kInput));
    }
    // A cell outside the block keeps its input of 0.
    QCOMPARE(scene.cell(2, 2).matrixInput, 0);
}

// What the grid marks as not sent when a command never leaves: each switcher command its
// cell, the layout frame the block; with the bus closed, all of them are left out at once.
void TestMatrixLinkage::eachCommandNamesTheCellsItShows()
{
    const CellBlock block{.top = 0, .left = 0, .bottom = 1, .right = 1};
    // The first four are single cells in the order of switching, down the left column and then the
    // right; the fifth is the whole block, for the layout frame.
    const std::vector<link::CellBlock> cells{{.top = 0, .left = 0, .bottom = 0, .right = 0},
        {.top = 1, .left = 0, .bottom = 1, .right = 0}, {.top = 0, .left = 1, .bottom = 0, .right = 1},
        {.top = 1, .left = 1, .bottom = 1, .right = 1}, {.top = 0, .left = 0, .bottom = 1, .right = 1}};
    for (const bool busOpen : {true, false}) {
        WallScene scene = wall(3, 3);
        auto c = context(3, 52, 95);
        c.openPorts = OpenPorts().with(PortRole::Bus, busOpen);
        PlanBuilder plan(c.openPorts, kDelay);
        mergeWithLinkage(scene, block, merge(6, 3), c, plan);
        std::vector<link::CellBlock> shown;
        for (const PlanStep& step : plan.plan().steps) {
            // Steps without bytes are pauses and show nothing.
            if (!step.bytes.empty())
                shown.push_back(step.shows);
        }
        QCOMPARE(shown, busOpen ? cells : std::vector<link::CellBlock>{});
        // Each block lands in exactly one of the two lists: among the steps if the bus was open,
        // or here if it was closed. The order is the same in both.
        QCOMPARE(plan.plan().closedWhenPlanned, busOpen ? std::vector<link::CellBlock>{} : cells);
    }
}

// Source 16 on product type 1 has no type number, so no switcher command goes out. The layout
// frame is still sent, with the matrix pause in front of it.
void TestMatrixLinkage::autoSwitchesNothing()
{
    WallScene scene = wall(3, 3);
    const auto c = context(3, 52, 95);
    const CellBlock block{.top = 1, .left = 1, .bottom = 2, .right = 2};
    PlanBuilder plan(c.openPorts, kDelay);
    mergeWithLinkage(scene, block, merge(16, mergeTypeNumber(c, 16, 1)), c, plan);
    COMPARE_PLAN(plan.plan(), layoutFrame(scene, block, 16, DisplayMode::Merged, 1));
    QCOMPARE(scene.cell(1, 1).matrixInput, 0); // no input was switched to it
    QCOMPARE(scene.cell(1, 1).sourceCode, 16);
}

// A single cell has nothing to merge with, so its layout goes out as separate and with zero
// bezels. Row 0, column 1 of a two-column wall is panel 2.
void TestMatrixLinkage::singleCellIsSwitchedAndUnmerged()
{
    WallScene scene = wall(2, 2);
    const auto c = context(3, 52, 95);
    const CellBlock cell{.top = 0, .left = 1, .bottom = 0, .right = 1};
    PlanBuilder plan(c.openPorts, kDelay);
    mergeWithLinkage(scene, cell, merge(9, 95), c, plan);
    Plan expected = switched(c, 95, kInput, 2, Millis(50));
    expected.append(layoutFrame(scene, cell, 9, DisplayMode::Separate, 2)); // the unmerge's pause and one more
    COMPARE_PLAN(plan.plan(), expected);
    QCOMPARE(scene.cell(0, 1).sourceCode, 9);
}

// The last argument of merge turns mixed mode on: both panels are switched and their inputs
// stored, but the sources in the scene stay at 8.
void TestMatrixLinkage::mixedModeSendsNoLayout()
{
    WallScene scene = wall(2, 2);
    const auto c = context(3, 52, 95);
    PlanBuilder plan(c.openPorts, kDelay);
    mergeWithLinkage(scene, {.top = 0, .left = 0, .bottom = 0, .right = 1}, merge(6, 3, true), c, plan);
    Plan expected = switched(c, 3, kInput, 1, Millis(50));
    expected.append(switched(c, 3, kInput, 2, Millis(50)));
    // Both pauses remain although the layout frame between them is left out, 50 ms for the matrix
    // and 250 ms for the region.
    expected.steps.push_back({PortRole::Bus, {}, Millis(50)});
    expected.steps.push_back({PortRole::Bus, {}, Millis(250)});
    COMPARE_PLAN(plan.plan(), expected);
    QCOMPARE(scene.cell(0, 0).sourceCode, 8); // the boxes keep their sources
    QCOMPARE(scene.cell(0, 0).matrixInput, int(kInput));
}

void TestMatrixLinkage::terminatorGoesFirst()
{
    WallScene scene = wall(1, 2);
    const auto c = context(3, 52, kTypeSunviewHdmi);
    PlanBuilder plan(c.openPorts, kDelay);
    mergeWithLinkage(scene, {.top = 0, .left = 0, .bottom = 0, .right = 1}, merge(8, kTypeSunviewHdmi), c, plan);
    // The extra command is built from a type number of its own, with input 1 and panel 0. It goes
    // out once for the block, and no pause separates it from the first panel's command.
    Plan expected = switched(c, matrix::kTerminatorType, 1, 0, Millis(0));
    expected.append(switched(c, kTypeSunviewHdmi, kInput, 1, Millis(50)));
    expected.append(switched(c, kTypeSunviewHdmi, kInput, 2, Millis(50)));
    expected.append(layoutFrame(scene, {.top = 0, .left = 0, .bottom = 0, .right = 1}, 8, DisplayMode::Merged, 1));
    COMPARE_PLAN(plan.plan(), expected);
}

// The block covers the whole 2x2 wall, so one command for panel 0 replaces four. It adds no pause
// of its own; the 50 ms before the layout frame is the only one.
void TestMatrixLinkage::allOutputsModelSendsOneCommand()
{
    WallScene scene = wall(2, 2);
    const auto c = context(kTypeAnliyVga, 52, 95);
    const CellBlock toCorner{.top = 0, .left = 0, .bottom = 1, .right = 1};
    PlanBuilder plan(c.openPorts, kDelay);
    mergeWithLinkage(scene, toCorner, merge(6, kTypeAnliyVga), c, plan);
    Plan expected = switched(c, kTypeAnliyVga, kInput, 0, Millis(0));
    expected.append(layoutFrame(scene, toCorner, 6, DisplayMode::Merged, 1));
    COMPARE_PLAN(plan.plan(), expected);
    QCOMPARE(scene.cell(0, 0).sourceCode, 8); // the cells are left as they were
    QCOMPARE(scene.cell(0, 0).matrixInput, 0);

    // A block that stops short of the last corner is switched panel by panel.
    PlanBuilder inner(c.openPorts, kDelay);
    mergeWithLinkage(scene, {.top = 0, .left = 0, .bottom = 0, .right = 1}, merge(6, kTypeAnliyVga), c, inner);
    // Two panels and one layout frame. The count leaves out the pauses.
    QCOMPARE(inner.plan().commandCount(), 3);
}

void TestMatrixLinkage::multiOutputModelSendsOneListCommand()
{
    WallScene scene = wall(2, 3);
    const auto c = context(3, 52, kTypeCkDvi);
    const CellBlock block{.top = 0, .left = 1, .bottom = 1, .right = 2};
    PlanBuilder plan(c.openPorts, kDelay);
    mergeWithLinkage(scene, block, merge(9, kTypeCkDvi), c, plan);
    PlanBuilder multi(c.openPorts, kDelay);
    // The same walk down the columns as for single commands, here on a wall of three columns:
    // cells (0,1), (1,1), (0,2), (1,2) are panels 2, 5, 3, 6. The order is part of the command, so
    // a sorted list would not match.
    const std::vector<int> panels = {2, 5, 3, 6};
    QVERIFY(matrix::routeToPanels(c, kTypeCkDvi, kInput, panels).appendTo(multi));
    Plan expected = multi.take();
    expected.append(layoutFrame(scene, block, 9, DisplayMode::Merged, 1));
    COMPARE_PLAN(plan.plan(), expected);
    QCOMPARE(scene.cell(1, 2).matrixInput, int(kInput));
}

// The input is chosen once, with panel 0 and no pause after it; each panel is then routed with
// input 0. That 0 belongs to the command alone: the cells must store 7, or a later replay would
// ask for the wrong input.
void TestMatrixLinkage::selectThenRouteModel()
{
    WallScene scene = wall(1, 2);
    const auto c = context(3, kTypeAb1Av, 95);
    PlanBuilder plan(c.openPorts, kDelay);
    mergeWithLinkage(scene, {.top = 0, .left = 0, .bottom = 0, .right = 1}, merge(10, kTypeAb1Av), c, plan);
    Plan expected = switched(c, kTypeAb1Av, kInput, 0, Millis(0));
    expected.append(switched(c, kTypeAb1Av, 0, 1, Millis(50)));
    expected.append(switched(c, kTypeAb1Av, 0, 2, Millis(50)));
    expected.append(layoutFrame(scene, {.top = 0, .left = 0, .bottom = 0, .right = 1}, 10, DisplayMode::Merged, 1));
    COMPARE_PLAN(plan.plan(), expected);
    QCOMPARE(scene.cell(0, 1).matrixInput, int(kInput)); // the stored input is the operator's
}

// Replays the inputs kept in the cells. Unlike a merge it goes along the rows, and it sends no
// layout frame. Each cell picks its switcher by its own source code, so one run can drive several.
void TestMatrixLinkage::remergeReplaysTheStoredInputsRowByRow()
{
    WallScene scene = wall(2, 2);
    // The first value is the source code and the last the stored input. Each cell has a different
    // input, so the order can be read off the plan.
    scene.cell(0, 0) = {6, {}, 11};  // VGA
    scene.cell(0, 1) = {10, {}, 12}; // AV on product type 1
    scene.cell(1, 0) = {16, {}, 13}; // AUTO: skipped
    scene.cell(1, 1) = {8, {}, 14};  // HDMI
    const auto c = context(3, 52, 95);
    PlanBuilder plan(c.openPorts, kDelay);
    reswitchStoredInputs(scene, c, 1, plan);
    // Panels 1, 2 and 4 are expected; the skipped panel 3 leaves no pause behind either.
    Plan expected = switched(c, 3, 11, 1, Millis(50));
    expected.append(switched(c, 52, 12, 2, Millis(50)));
    expected.append(switched(c, 95, 14, 4, Millis(50)));
    COMPARE_PLAN(plan.plan(), expected);

    PlanBuilder typeZero(c.openPorts, kDelay);
    reswitchStoredInputs(scene, c, 0, typeZero); // code 10 is HDMI 4K there: the HDMI/DVI switcher
    // Step 1 belongs to the second cell. Its input 12 now goes to panel 2 through type 95 instead
    // of 52. Only the bytes are compared, so the pause of 0 given here does not matter.
    QCOMPARE(typeZero.plan().steps[1].bytes, switched(c, 95, 12, 2, Millis(0)).steps[0].bytes);
}

QTEST_GUILESS_MAIN(TestMatrixLinkage)
#include "test_matrixlinkage.moc"
