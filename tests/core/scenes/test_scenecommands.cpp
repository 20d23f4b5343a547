// The scene commands as plans, what a recall makes of each kind of slot, and the exit save.

#include "core/scenes/scenecommands.h"
#include "support/hexbytes.h"
#include "support/planmatcher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessara;
using namespace tessara::scenes;
using namespace std::chrono_literals;

namespace {

// The macro is a string literal set by the build, the directory of the store fixtures.
const QString kFixtures = QStringLiteral(TESSARA_TEST_DATA);

// The slot of a store fixture, decoded.
SceneSlot fixtureSlot(const QString& fixture, int n)
{
    QFile file(kFixtures + u'/' + fixture);
    // A missing fixture gives a default slot and no error here; the comparisons of the tests have
    // to show it.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll().mid(
        static_cast<qsizetype>(16 + (n - 1) * kSceneSlotSize), static_cast<qsizetype>(kSceneSlotSize));
    // Zeroed first, so a file that ends early leaves zeros in the rest. The length given to mid()
    // keeps the copy within the array.
    SceneSlotBytes slot{};
    std::copy(bytes.begin(), bytes.end(), slot.begin());
    return decodeSceneSlot(slot);
}

// What the controls show before a recall or a save. Each value differs from what an empty slot
// gives, so a control that was not reset is noticed.
MatrixSettings shownControls()
{
    MatrixSettings controls;
    controls.matrixInput = 9;
    controls.linkageOn = true;
    controls.mixedOn = true;
    controls.delayIndex = 6;
    controls.typeNumbers = {4, 4, 4};
    controls.idTexts = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};
    return controls;
}

// data is built from dir's path, so dir must stay declared first. The directory is removed
// together with the struct.
struct Scratch {
    QTemporaryDir dir;
    files::DataDir data{dir.path()};
};

} // namespace

// The data tables pass these types as columns, which needs them known to Qt's meta-type system.
// The macros have to stand outside any namespace.
Q_DECLARE_METATYPE(tessara::link::Plan)
Q_DECLARE_METATYPE(tessara::link::Region)
Q_DECLARE_METATYPE(tessara::scenes::SceneSlot)
Q_DECLARE_METATYPE(tessara::matrix::MatrixSettings)

class TestSceneCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sceneCommandPlans_data();
    void sceneCommandPlans();
    void recallingASlot_data();
    void recallingASlot();
    void anUnreadableStoreChangesNothing();
    void theExitSaveKeepsTheWallDespiteABadAddress();
};

void TestSceneCommands::sceneCommandPlans_data()
{
    QTest::addColumn<bool>("recall");
    QTest::addColumn<int>("v");
    QTest::addColumn<link::Region>("region");
    QTest::addColumn<int>("delayIndex");
    QTest::addColumn<bool>("busOpen");
    QTest::addColumn<link::Plan>("expected");
    using link::PlanStep;
    const link::Region block{1, 0, 1, 1, 2, 2}; // top, left, bottom, right, rows, columns
    // v counts from 0, so scene 9 is 8. The pause before the recall is a step of its own with no
    // bytes, and the delay index sets only the pause after the command.
    QTest::newRow("recall scene 9, 100 ms before and 300 ms after at delay index 4")
        << true << 8 << block << 4 << true
        << link::Plan{{PlanStep{link::PortRole::Bus, {}, 100ms},
               PlanStep{link::PortRole::Bus, test::hexBytes("E01007021C0800010102020800000000"), 300ms}}};
    QTest::newRow("store scene 1 on a 4 x 16 wall, no pause before")
        << false << 0 << link::Region{0, 3, 2, 15, 4, 16} << 0 << true
        << link::Plan{{PlanStep{link::PortRole::Bus, test::hexBytes("E01007021D0003020F04100000000000"), 100ms}}};
    // v is 15, so byte 5, counted from 0, is 0F. The top row is 3 here, so writing it in that
    // place would give 03 and fail.
    QTest::newRow("store scene 16: byte 5 is the scene, not the top row")
        << false << 15 << link::Region{3, 0, 3, 0, 4, 1} << 22 << true
        << link::Plan{{PlanStep{link::PortRole::Bus, test::hexBytes("E01007021D0F00030004010F00000000"), 1200ms}}};
    // With the port closed the steps stay but carry no bytes, so the plan takes as long as with
    // the bus open.
    QTest::newRow("recall with the bus closed keeps its timing")
        << true << 2 << block << 1 << false
        << link::Plan{{PlanStep{link::PortRole::Bus, {}, 100ms}, PlanStep{link::PortRole::Bus, {}, 150ms}}};
}

void TestSceneCommands::sceneCommandPlans()
{
    QFETCH(bool, recall);
    QFETCH(int, v);
    QFETCH(link::Region, region);
    QFETCH(int, delayIndex);
    QFETCH(bool, busOpen);
    QFETCH(link::Plan, expected);
    link::PlanBuilder plan(link::OpenPorts().with(link::PortRole::Bus, busOpen), delayIndex);
    if (recall)
        sendSceneRecall(plan, v, region);
    else
        sendSceneStore(plan, v, region);
    COMPARE_PLAN(plan.plan(), expected);
}

void TestSceneCommands::recallingASlot_data()
{
    QTest::addColumn<SceneSlot>("stored");
    QTest::addColumn<bool>("carryDelay");
    QTest::addColumn<int>("found");
    QTest::addColumn<SceneSlot>("expectedLive");
    QTest::addColumn<MatrixSettings>("expectedControls");

    // What the wall shows after recalling an empty slot: 2 x 2 panels, all four on source code 6,
    // and the rest at its defaults.
    SceneSlot emptyDefault;
    emptyDefault.scene.rows = 2;
    emptyDefault.scene.columns = 2;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column)
            emptyDefault.scene.cell(row, column).sourceCode = 6;
    }
    // Copied from the shown controls so that the delay index stays at 6, and all the other values
    // are set to those of an empty slot.
    MatrixSettings emptyControls = shownControls();
    emptyControls.matrixInput = 1;
    emptyControls.linkageOn = false;
    emptyControls.mixedOn = false;
    emptyControls.typeNumbers = {1, 1, 1};
    emptyControls.idTexts = {QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2")};
    // When the delay is carried, the empty slot's index 0 replaces the 6 as well.
    MatrixSettings emptyCarried = emptyControls;
    emptyCarried.delayIndex = 0;

    const SceneSlot lobby = fixtureSlot(QStringLiteral("scenes-rows-200.senses"), 5);
    MatrixSettings lobbyControls;
    lobbyControls.matrixInput = 3;
    lobbyControls.linkageOn = true;
    lobbyControls.mixedOn = false;
    lobbyControls.delayIndex = 6; // kept from the controls
    lobbyControls.typeNumbers = {3, 5, 7};
    lobbyControls.idTexts = {QStringLiteral("44"), QStringLiteral("2"), QStringLiteral("1")};
    MatrixSettings lobbyCarried = lobbyControls;
    // The slot's own index is 4. It reaches the controls only with DelayIndex::Carry.
    lobbyCarried.delayIndex = 4;

    const auto empty = int(SceneRecall::Empty);
    const auto scene = int(SceneRecall::Scene);
    QTest::newRow("never written") << SceneSlot{} << false << empty << emptyDefault << emptyControls;
    QTest::newRow("never written, delay carried") << SceneSlot{} << true << empty << emptyDefault << emptyCarried;
    // Slot 4 of this fixture claims 200 rows. It must give the same result as a slot that was
    // never written, with nothing taken over from it.
    QTest::newRow("200 rows: damaged, none of its bytes shown")
        << fixtureSlot(QStringLiteral("scenes-rows-200.senses"), 4) << false << empty << emptyDefault << emptyControls;
    QTest::newRow("a stored scene, whole") << lobby << false << scene << lobby << lobbyControls;
    QTest::newRow("a stored scene with its delay index") << lobby << true << scene << lobby << lobbyCarried;
}

void TestSceneCommands::recallingASlot()
{
    QFETCH(SceneSlot, stored);
    QFETCH(bool, carryDelay);
    QFETCH(int, found);
    QFETCH(SceneSlot, expectedLive);
    QFETCH(MatrixSettings, expectedControls);
    SceneSlot live = defaultLiveState();
    // The name and the reserved bytes are leftovers put there on purpose: a recall that replaced
    // only part of the live state would keep them.
    files::setSceneName(live.scene, u"before");
    live.link.reserved = {1, 2, 3};
    MatrixSettings controls = shownControls();
    const SceneRecall result = recallSlot(stored, carryDelay ? DelayIndex::Carry : DelayIndex::Keep, live, controls);
    QCOMPARE(int(result), found);
    // Compared in stored form, so the reserved bytes count too.
    QCOMPARE(encodeSceneSlot(live), encodeSceneSlot(expectedLive));
    QCOMPARE(controls, expectedControls);
}

void TestSceneCommands::anUnreadableStoreChangesNothing()
{
    SceneSlot live = defaultLiveState();
    // A mark that the default state lacks, so a reset to the defaults would show up as a change.
    live.scene.cell(3, 3).matrixInput = 12;
    const SceneSlot before = live;
    MatrixSettings controls = shownControls();
    // Even with Carry the delay index must stay, as there is no slot to take it from.
    QCOMPARE(recallSlot(std::nullopt, DelayIndex::Carry, live, controls), SceneRecall::Unreadable);
    QCOMPARE(live, before);
    QCOMPARE(controls, shownControls());
}

void TestSceneCommands::theExitSaveKeepsTheWallDespiteABadAddress()
{
    Scratch scratch;
    QFile ini(scratch.data.settingsFile());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // 300 does not fit in the single byte the slot has for an address, which lets the test tell
    // the stored setting from the slot's copy.
    ini.write("[Normal]\r\nAV_MATRIX_ID=300\r\nSceneID=4\r\n");
    ini.close();
    files::Settings settings(scratch.data.settingsFile());
    QVERIFY(settings.load());

    SceneSlot live = fixtureSlot(QStringLiteral("scenes-rows-200.senses"), 5);
    MatrixSettings controls = shownControls();
    // "3x" is not a number. The save must still go through, with the address already in the
    // settings used in its place.
    controls.idTexts[AvMatrix] = QStringLiteral("3x");
    QCOMPARE(storeLastState(scratch.data, settings, live, controls), SaveResult::Saved);

    const std::optional<SceneSlot> saved = readSceneSlot(scratch.data, kLastStateSlot);
    QVERIFY(saved);
    QCOMPARE(saved->scene, live.scene);
    // 300 - 256 = 44 comes from the settings, while 8 and 9 come from the controls.
    QCOMPARE(saved->link.ids, (std::array<std::uint8_t, 3>{44, 8, 9})); // 300 as stored, low byte
    // The controls' input 9 is stored, not the one the fixture slot came with.
    QCOMPARE(saved->link.matrixInput, 9);
    // Read again from the disk, so the checks see what was written and not what the first object
    // remembers.
    files::Settings reread(scratch.data.settingsFile());
    QVERIFY(reread.load());
    QCOMPARE(reread.integer(files::Setting::AvMatrixId), 300);
    QCOMPARE(reread.integer(files::Setting::VgaMatrixId), 8);
    // The last-state slot's number has replaced the 4 written above.
    QCOMPARE(reread.text(files::Setting::SceneId), QStringLiteral("17"));
    // The bad text is still in the controls after the save, and firstBadId reports it as typed.
    QCOMPARE(firstBadId(controls), std::optional<QString>(QStringLiteral("3x")));
    QCOMPARE(firstBadId(shownControls()), std::nullopt);
}

QTEST_GUILESS_MAIN(TestSceneCommands)
#include "test_scenecommands.moc"
