// Matrix roll polling without windows: the groups in the settings file, the polling order,
// the interval, and the commands one tick sends.

#include "core/link/pacing.h"
#include "core/matrix/rollgroups.h"
#include "support/planmatcher.h"
#include "support/tempdatadir.h"

#include "wire.h"

#include <QTest>

using namespace tessara;
using namespace tessara::matrix;
using tessara::test::hexText;
using tessara::test::TempDataDir;
using tessara::test::wire;

namespace {

using Inputs = QList<QPair<int, int>>; // panel, input

// Tests roll polling from the stored groups to the commands of one tick. This helper turns panel
// and input pairs into a RollGroup, in which panels not listed keep input 0. The tests build
// groups with it, or enable some directly, then step through them with RollPoll, plan one round
// into a PlanBuilder, or send them through the settings file and back. Panels count from 1 in the
// code, while the SubRoll_In keys of the file count from 0.
RollGroup groupOf(const Inputs& inputs)
{
    RollGroup group;
    for (const auto& [panel, input] : inputs)
        group.setInput(panel, input);
    return group;
}

} // namespace

class TestRollGroups : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pollingOrder_data();
    void pollingOrder();
    void intervalSeconds_data();
    void intervalSeconds();
    void oneTick_data();
    void oneTick();
    void readFromTheSettingsFile();
    void saveWritesTheWallsPanelsOfEveryGroup();
    void clearingOneGroupLeavesTheOthers();
};

void TestRollGroups::pollingOrder_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QList<int>>("expected"); // the groups of five ticks; empty: polling cannot start
    // The groups are ticked in the order 7, 3 but polled in ascending order, and the order wraps
    // round after the last one.
    QTest::newRow("groups 3 and 7") << QList<int>{7, 3} << QList<int>{3, 7, 3, 7, 3};
    QTest::newRow("one group") << QList<int>{0} << QList<int>{0, 0, 0, 0, 0};
    // Groups 0 and 24 are the two ends of the range. The groups between them are not enabled and
    // are skipped, not visited as empty turns.
    QTest::newRow("first and last") << QList<int>{24, 0} << QList<int>{0, 24, 0, 24, 0};
    QTest::newRow("none ticked") << QList<int>{} << QList<int>{};
}

void TestRollGroups::pollingOrder()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QList<int>, expected);
    RollGroups groups;
    for (const int g : ticked)
        groups[static_cast<std::size_t>(g)].enabled = true;
    // ofGroups gives no value when no group is enabled, so the caller learns from the optional
    // that polling cannot start.
    std::optional<RollPoll> poll = RollPoll::ofGroups(groups);
    QCOMPARE(poll.has_value(), !expected.isEmpty());
    QList<int> seen;
    // The test on poll keeps next() from being called on an empty optional in the row without
    // ticked groups. seen then stays empty and equals the expected list.
    for (int i = 0; poll && i < 5; ++i)
        seen << poll->next();
    QCOMPARE(seen, expected);
}

void TestRollGroups::intervalSeconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    QTest::newRow("a number") << QStringLiteral("12") << 12;
    QTest::newRow("blanks around it") << QStringLiteral(" 8 ") << 8;
    QTest::newRow("0, never stored: the default") << QStringLiteral("0") << 5;
    QTest::newRow("not a number") << QStringLiteral("abc") << 5;
    QTest::newRow("empty") << QStringLiteral("") << 5;
    QTest::newRow("negative") << QStringLiteral("-3") << 5;
    // The seconds come back unchanged here. Only the conversion to a timer interval limits them.
    QTest::newRow("beyond a timer") << QStringLiteral("3000000") << 3000000;
}

void TestRollGroups::intervalSeconds()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QCOMPARE(rollSeconds(text), seconds);
    const std::chrono::milliseconds interval = rollInterval(text);
    // The product is taken in 64 bits because 3000000 s is 3000000000 ms, more than the 2147483647
    // an int holds. The interval must stop at that limit instead of wrapping to a negative time.
    QCOMPARE(interval.count(), std::min<qint64>(qint64(seconds) * 1000, std::numeric_limits<int>::max()));
}

void TestRollGroups::oneTick_data()
{
    QTest::addColumn<int>("panels");
    QTest::addColumn<Inputs>("inputs");
    // These pairs fill the AV column of the output table. A panel without a pair keeps output 1,
    // hence the 01 before NT in the first row.
    QTest::addColumn<Inputs>("avOutputs"); // panel, output
    QTest::addColumn<int>("avPosition");
    QTest::addColumn<QByteArrayList>("expected");
    // AV model 0 ("PA" address "SW" input output "NT"), address 3.
    QTest::newRow("input 0 gets no command")
        << 3 << Inputs{{1, 5}, {3, 7}} << Inputs{} << 0 << QByteArrayList{"\"PA03SW0501NT\"", "\"PA03SW0701NT\""};
    // In SW0409 the 04 is the input of panel 2 and the 09 its stored output, so the panel number
    // itself does not appear in the command.
    QTest::newRow("the AV column maps panel 2 to output 9")
        << 2 << Inputs{{2, 4}} << Inputs{{2, 9}} << 0 << QByteArrayList{"\"PA03SW0409NT\""};
    // Panel 3 has input 7, but the wall has two panels, so the round stops before it.
    QTest::newRow("only the wall's panels")
        << 2 << Inputs{{1, 5}, {3, 7}} << Inputs{} << 0 << QByteArrayList{"\"PA03SW0501NT\""};
    // The wall has 120 panels, yet a group holds inputs for 100. Panel 100 still gets its command,
    // and the 8 given for panel 101 appears nowhere.
    QTest::newRow("panels above 100 have no input")
        << 120 << Inputs{{100, 6}, {101, 8}} << Inputs{{100, 12}} << 0 << QByteArrayList{"\"PA03SW0612NT\""};
    QTest::newRow("no AV model chosen") << 3 << Inputs{{1, 5}} << Inputs{} << -1 << QByteArrayList{};
}

void TestRollGroups::oneTick()
{
    QFETCH(int, panels);
    QFETCH(Inputs, inputs);
    QFETCH(Inputs, avOutputs);
    QFETCH(int, avPosition);
    QFETCH(QByteArrayList, expected);
    MatrixContext context;
    context.openPorts = link::OpenPorts::only(link::PortRole::Bus);
    // The row holds the chosen model's position, the address as text and whether the family has
    // its own port. With false the AV commands go to the bus, the one port opened above.
    context.row(Family::Av) = {avPosition, QStringLiteral("3"), false};
    for (const auto& [panel, output] : avOutputs)
        context.outputs.setOutput(Family::Av, panel, output);
    constexpr int kDelayIndex = 3; // 50 ms after each command
    // planRollRound returns its steps through this builder, so the ports and the delay have to be
    // fixed before the call.
    link::PlanBuilder plan(context.openPorts, kDelayIndex);
    planRollRound(groupOf(inputs), context, panels, plan);

    link::Plan want;
    // The pause follows the last command too, so a round of two commands takes two pauses and not
    // one.
    for (const QByteArray& command : expected)
        want.steps.emplace_back(link::PortRole::Bus, wire(command.toStdString()), link::Millis(50));
    COMPARE_PLAN(plan.plan(), want);
}

void TestRollGroups::readFromTheSettingsFile()
{
    // The key numbers are one below the panel numbers: SubRoll_In0=12 is panel 1 and
    // SubRoll_In99=7 is panel 100. Sections absent from the file, such as group 0, must load as
    // default groups.
    const TempDataDir dir("[MatrixRoll]\r\nRoll_Time_Interval=9\r\n[MatrixRoll3]\r\nEnable=1\r\ncounter=4\r\n"
                          "SubRoll_In0=12\r\nSubRoll_In99=7\r\n[MatrixRoll24]\r\nEnable=0\r\nSubRoll_In5=abc\r\n");
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(settings.load());
    const RollGroups groups = loadRollGroups(settings);
    // The interval is handed back as the stored text, and turning it into seconds is left to
    // rollSeconds.
    QCOMPARE(storedRollInterval(settings), QStringLiteral("9"));
    RollGroup three = groupOf({{1, 12}, {100, 7}});
    three.enabled = true;
    three.counter = 4;
    QCOMPARE(groups[3], three);
    QCOMPARE(groups[24], RollGroup()); // a value that is no number counts as 0
    QCOMPARE(groups[0], RollGroup());

    const TempDataDir fresh;
    files::Settings none(fresh.file(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(none.load());
    // Without a stored interval the text is "0", which rollSeconds turns into the default of 5
    // seconds.
    QCOMPARE(storedRollInterval(none), QStringLiteral("0"));
    QCOMPARE(loadRollGroups(none), RollGroups());
}

void TestRollGroups::saveWritesTheWallsPanelsOfEveryGroup()
{
    const TempDataDir dir("[Normal]\r\nSSCOM=1\r\n");
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(settings.load());
    RollGroups groups;
    groups[2] = groupOf({{1, 3}, {6, 8}, {7, 9}}); // panel 7 lies outside a 2 x 3 wall
    groups[2].enabled = true;
    // The interval "0" is saved as 5, as the next check shows. The last argument, 2 * 3 = 6
    // panels, limits the keys written for a group to SubRoll_In0 to SubRoll_In5.
    QVERIFY(saveRollSettings(settings, groups, QStringLiteral("0"), 2 * 3));

    const QByteArray text = dir.settingsText().replace("\r\n", "\n"); // the file keeps its line ends
    QVERIFY(text.contains("[MatrixRoll]\nRoll_Time_Interval=5\n"));
    for (int g = 0; g < kRollGroupCount; ++g) {
        // The closing bracket belongs to the search text. Without it, the search for group 2 could
        // also stop at [MatrixRoll24].
        const QByteArray section = "[MatrixRoll" + QByteArray::number(g) + "]\n";
        const qsizetype start = text.indexOf(section);
        QVERIFY2(start >= 0, section.constData());
        // A section's text runs to the next opening bracket. For the last section indexOf gives
        // -1, and mid() with length -1 takes the rest of the file.
        const qsizetype end = text.indexOf('[', start + 1);
        const QByteArray body = text.mid(start + section.size(), end < 0 ? -1 : end - start - section.size());
        // The whole body is compared, so an additional key fails the test. Groups that were never
        // touched are written as well, with Enable=0 and zero inputs.
        QByteArray expected = "Enable=" + QByteArray(g == 2 ? "1" : "0") + "\n";
        // Key k belongs to panel k + 1. For group 2 this gives SubRoll_In0=3 and SubRoll_In5=8.
        // The optional can be dereferenced because panels 1 to 6 lie inside the table.
        for (int k = 0; k < 6; ++k)
            expected += "SubRoll_In" + QByteArray::number(k) + "="
                + QByteArray::number(*groups[static_cast<std::size_t>(g)].input(k + 1)) + "\n";
        QCOMPARE(body.trimmed(), expected.trimmed());
    }

    files::Settings reread(dir.file(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(reread.load());
    // Panel 7 was not written, so its input 9 is lost on the way through the file and the expected
    // group leaves it out.
    RollGroup kept = groupOf({{1, 3}, {6, 8}});
    kept.enabled = true;
    QCOMPARE(loadRollGroups(reread)[2], kept);
    // Saving the roll groups must not change what an unrelated setting reads as.
    QCOMPARE(reread.integer(files::Setting::SceneId), settings.integer(files::Setting::SceneId));
}

void TestRollGroups::clearingOneGroupLeavesTheOthers()
{
    RollGroups groups;
    groups[0] = groupOf({{1, 4}, {50, 6}});
    groups[1] = groupOf({{1, 2}, {100, 3}});
    // The copy is taken before clear(), as it is what group 0 is compared with afterwards.
    const RollGroup first = groups[0];
    groups[1].clear();
    QCOMPARE(groups[0], first);
    // A cleared panel has input 0, which is a value. No value at all is the answer for panels
    // outside the table, such as 101 below.
    for (int panel = 1; panel <= 100; ++panel)
        QCOMPARE(groups[1].input(panel), std::optional<int>(0));
    QCOMPARE(groups[1].input(101), std::nullopt);
}

QTEST_GUILESS_MAIN(TestRollGroups)
#include "test_rollgroups.moc"
