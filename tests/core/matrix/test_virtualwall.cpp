// The virtual wall fed with the frames the program's own operations send.

#include "core/matrix/virtualwall.h"

#include "core/app/wallcommands.h"
#include "core/matrix/commands.h"
#include "core/scenes/scenecommands.h"

#include "support/walls.h"

#include <QTest>

using namespace tessara;
using namespace tessara::matrix;
using link::CellBlock;
using link::PlanBuilder;
using link::PortRole;

namespace {

// Replays the frames of a plan on a simulated wall and then checks what the wall's panels and
// routes have become. The tests never set a panel directly: a command function fills a
// PlanBuilder, take() hands over the finished plan, and its steps reach the wall one by one in
// plan order. Frames the wall does not act on are kept in ignored(), so the tests also look there
// to tell a command that was understood from one that was dropped.
void feed(VirtualWall& wall, const link::Plan& plan)
{
    for (const link::PlanStep& step : plan.steps)
        wall.apply(step.port, step.bytes);
}

PlanBuilder busPlan()
{
    return PlanBuilder(link::OpenPorts::only(PortRole::Bus), 0);
}

// Keeps the program's scene and the simulated wall side by side, so that successive merges and
// unmerges build on each other. The choice is shared too: an unmerge is sent with the source code
// of the last merge still in it.
struct Fixture {
    VirtualWall wall;
    files::WallScene scene = test::wall(3, 3);
    app::LayoutChoice choice;

    void merge(const link::CellBlock& block, std::uint8_t source)
    {
        choice.sourceCode = source;
        auto plan = busPlan();
        app::mergeBlock(scene, block, choice, plan);
        feed(wall, plan.take());
    }
    void unmerge(const link::CellBlock& block)
    {
        auto plan = busPlan();
        app::unmergeBlock(scene, block, choice, plan);
        feed(wall, plan.take());
    }
};

} // namespace

class TestVirtualWall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mergeThenUnmerge();
    void powerOffDarkensOnlyTheBlock();
    void sceneStoreAndRecall();
    void switcherRoutesAndIgnoredBytes();
};

void TestVirtualWall::mergeThenUnmerge()
{
    Fixture f;
    f.merge({.top = 0, .left = 0, .bottom = 1, .right = 1}, 3);
    // The block reaches only row and column 1, yet the wall must report its full size of 3 by 3.
    QCOMPARE(f.wall.rows(), 3);
    QCOMPARE(f.wall.columns(), 3);
    const CellBlock block{.top = 0, .left = 0, .bottom = 1, .right = 1};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const bool inside = block.contains(row, column);
            // Block bounds are inclusive, so 0 to 1 covers four panels. The other five must keep
            // an empty block and source 0.
            QCOMPARE(f.wall.panel(row, column).block, inside ? block : CellBlock{});
            QCOMPARE(f.wall.panel(row, column).source, inside ? 3 : 0);
        }
    }
    f.unmerge({.top = 0, .left = 0, .bottom = 1, .right = 1});
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            QVERIFY(f.wall.panel(row, column).block.empty());
            // Unmerging removes the block but leaves the source, so each of the four panels still
            // shows 3.
            QCOMPARE(f.wall.panel(row, column).source, 3);
        }
    }
    QVERIFY(f.wall.ignored().empty());
}

void TestVirtualWall::powerOffDarkensOnlyTheBlock()
{
    VirtualWall wall;
    auto plan = busPlan();
    // The first four numbers are top, left, bottom and right: column 1 of rows 0 and 1.
    display::sendToBlock(plan, display::kCodePowerOff, {0, 1, 1, 1, 2, 2});
    feed(wall, plan.take());
    // No frame has switched this panel on, so the check also relies on panels starting out lit.
    QVERIFY(wall.panel(0, 0).on);
    QVERIFY(!wall.panel(0, 1).on);
    QVERIFY(!wall.panel(1, 1).on);
    QVERIFY(wall.panel(1, 0).on);
}

void TestVirtualWall::sceneStoreAndRecall()
{
    Fixture f;
    f.merge({.top = 0, .left = 0, .bottom = 1, .right = 1}, 3);
    auto store = busPlan();
    scenes::sendSceneStore(store, 2, link::Region::wholeWall(3, 3));
    feed(f.wall, store.take());
    // Scene numbers in the send functions count from 0 and on the wall from 1, so storing 2
    // creates scene 3.
    QVERIFY(f.wall.hasScene(3));
    // Taken by value, because the panel itself changes before the recall.
    const VirtualPanel merged = f.wall.panel(0, 0);

    f.unmerge({.top = 0, .left = 0, .bottom = 1, .right = 1});
    // Moves the merge to the opposite corner, so the recall has to restore panel (0, 0) and also
    // clear panel (2, 2).
    f.merge({.top = 1, .left = 1, .bottom = 2, .right = 2}, 5);
    QVERIFY(f.wall.panel(0, 0).block.empty());

    auto recall = busPlan();
    scenes::sendSceneRecall(recall, 2, link::Region::wholeWall(3, 3));
    feed(f.wall, recall.take());
    QCOMPARE(f.wall.panel(0, 0), merged);
    QVERIFY(f.wall.panel(2, 2).block.empty());

    auto never = busPlan();
    scenes::sendSceneRecall(never, 7, link::Region::wholeWall(3, 3));
    feed(f.wall, never.take());
    QCOMPARE(f.wall.panel(0, 0), merged);
    // One entry in total: the unsaved scene's recall was noted, and each earlier frame of this
    // test was understood.
    QCOMPARE(f.wall.ignored().size(), 1u);
    QVERIFY(
        QString::fromStdString(f.wall.ignored().back().english).startsWith(QLatin1String("Scene recall (scene never")));
    QVERIFY(QString::fromStdString(f.wall.ignored().back().chinese).contains(QStringLiteral("（场景从未保存）")));
}

void TestVirtualWall::switcherRoutesAndIgnoredBytes()
{
    VirtualWall wall;
    wall.apply(PortRole::HdmiMatrix, switchCommand(120, {0, 0, 0}, 3, 5).bytes);
    QCOMPARE(wall.inputAt(Family::Dvi, 5), 3);
    // An output that was never routed reads as input 0.
    QCOMPARE(wall.inputAt(Family::Dvi, 4), 0);
    const link::Bytes garbage{0x01, 0x02};
    wall.apply(PortRole::Bus, garbage);
    QCOMPARE(wall.ignored().size(), 1u);
    // The note ends with the rejected bytes as two-digit hexadecimal, in either language.
    QVERIFY(QString::fromStdString(wall.ignored().back().english).endsWith(QLatin1String("01 02")));
    const QString chinese = QString::fromStdString(wall.ignored().back().text(link::TextLanguage::Chinese));
    QVERIFY2(chinese.contains(QStringLiteral("（不是命令）")) && chinese.endsWith(QLatin1String("01 02")),
        qPrintable(chinese));
}

QTEST_GUILESS_MAIN(TestVirtualWall)
#include "test_virtualwall.moc"
