// The function settings, the boxes' clock and power clock, the remote keys and the product
// choice: the frames and pauses they plan, and what they keep for the run and in the file.

#include "core/system/functionsettings.h"
#include "core/system/productselect.h"
#include "core/system/remotekeys.h"

#include "support/filesizelimit.h"
#include "support/hexbytes.h"
#include "support/planmatcher.h"
#include "support/storedsettings.h"
#include "support/tempdatadir.h"

#include <QSignalSpy>
#include <QTest>

#include <map>

using namespace tessara;
using namespace tessara::system;
using files::Setting;
using link::Millis;
using link::OpenPorts;
using link::Plan;
using link::PlanBuilder;
using link::PlanStep;
using link::PortRole;
using link::Region;
using test::hexBytes;
using test::storedInteger;
using test::TempDataDir;

// Plan and Region travel through the test tables as QVariant, which needs them declared as
// metatypes. The macro has to stand outside any namespace and before the first addColumn that uses
// the type.
Q_DECLARE_METATYPE(tessara::link::Plan)
Q_DECLARE_METATYPE(tessara::link::Region)

namespace {

// The pauses of 200 in the expected plans follow from this index, so changing it means changing
// them too.
constexpr int kDelayIndex = 2; // region pause 200 ms

// Builds an expected plan of exactly one frame on the bus, from its bytes in hex and its pause in
// milliseconds.
Plan step(const char* bytes, int pauseMs)
{
    return Plan{{PlanStep{PortRole::Bus, hexBytes(bytes), Millis(pauseMs)}}};
}

PlanBuilder busPlan()
{
    return PlanBuilder(OpenPorts::only(PortRole::Bus), kDelayIndex);
}

// The timer's switch is read as off at every start, so the file itself is read.
bool holds(const TempDataDir& dir, const char* line)
{
    // Looks for the text anywhere in the raw file, so it sees what was written whatever a Session
    // makes of it on loading.
    return dir.settingsText().contains(line);
}

// A region goes into a frame as six bytes. The whole 2 x 3 wall gives 00 00 01 02 02 03: first
// panel (0, 0), last panel (1, 2), then the size. The last indexes are one less than the counts.
const Region kWhole2x3 = Region::wholeWall(2, 3);
// First and last panel are the same, so this region is a single panel; its bytes are 01 00 01 00
// 02 02.
const Region kPanel10Of2x2{1, 0, 1, 0, 2, 2};

} // namespace

// The frame cases need only a PlanBuilder. The last three cases each drive a Session over a
// temporary directory of their own, so no stored value passes from one case to the next.
class TestSystemCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneValueCommands_data();
    void oneValueCommands();
    void everyControlHasOneRow();
    void powerClock_data();
    void powerClock();
    void clockGoesToTheWholeWall();
    void remoteKeyFrames_data();
    void remoteKeyFrames();
    void remoteKeysHaveTheirCodes();
    void matrixRates_data();
    void matrixRates();
    void settingsAreKeptForTheRunAndStored();
    void productChoiceStopsThePcTimer();
    void aFullDiskKeepsTheChoicesForTheRun();
};

void TestSystemCommands::oneValueCommands_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("item");
    QTest::addColumn<Region>("region");
    QTest::addColumn<Plan>("expected");
    const Region one{0, 1, 0, 1, 2, 3};
    // After the first five bytes, of which the fifth (59) changes with the control, come the
    // region 00 00 01 02 02 03 and the item as value, 03. Zeros fill the frame up to 16 bytes.
    QTest::newRow("270 on a whole 2 x 3 wall") << "RadioGroup_Pictrue_Rotate" << 3 << kWhole2x3
                                               << step("E0 10 07 02 59 00 00 01 02 02 03 03 00 00 00 00", 200);
    QTest::newRow("upside-down mirror") << "RadioGroup_Pictrue_Rotate" << 5 << one
                                        << step("E0 10 07 02 59 00 01 00 01 02 03 05 00 00 00 00", 200);
    QTest::newRow("screen saver on") << "RadioGroup1" << 1 << one
                                     << step("E0 10 07 02 48 00 01 00 01 02 03 01 00 00 00 00", 200);
    // The only row with a pause of 0: this command does not take the 200 ms that the builder's
    // index gives the others.
    QTest::newRow("irregular merge on, no pause")
        << "RadioGroup_Merge_Mode" << 1 << one << step("E0 10 07 02 61 00 01 00 01 02 03 01 00 00 00 00", 0);
    QTest::newRow("power-on logo off") << "RadioGroup_Logo_Open" << 0 << one
                                       << step("E0 10 07 02 58 00 01 00 01 02 03 00 00 00 00 00", 200);
    QTest::newRow("time display on") << "RadioGroup_Time_Display" << 1 << one
                                     << step("E0 10 07 02 5A 00 01 00 01 02 03 01 00 00 00 00", 200);
    QTest::newRow("picture effect Mod2") << "RadioGroup_Picture" << 1 << one
                                         << step("E0 10 07 02 5B 00 01 00 01 02 03 01 00 00 00 00", 200);
    // Buttons send their own value whatever item is given.
    QTest::newRow("strengthen off") << "Button6" << 7 << one
                                    << step("E0 10 07 02 51 00 01 00 01 02 03 00 00 00 00 00", 200);
    QTest::newRow("strengthen on") << "Button7" << 7 << one
                                   << step("E0 10 07 02 51 00 01 00 01 02 03 01 00 00 00 00", 200);
    QTest::newRow("extend off") << "Button8" << 7 << one
                                << step("E0 10 07 02 50 00 01 00 01 02 03 00 00 00 00 00", 200);
    QTest::newRow("extend on") << "Button9" << 7 << one << step("E0 10 07 02 50 00 01 00 01 02 03 01 00 00 00 00", 200);
    // The five layout buttons share the byte 6A and differ only in the value sent, 0 to 4.
    QTest::newRow("layout Close") << "Button11" << 7 << one
                                  << step("E0 10 07 02 6A 00 01 00 01 02 03 00 00 00 00 00", 200);
    QTest::newRow("IPAD V") << "Button12" << 7 << one << step("E0 10 07 02 6A 00 01 00 01 02 03 01 00 00 00 00", 200);
    QTest::newRow("IPAD H") << "Button13" << 7 << one << step("E0 10 07 02 6A 00 01 00 01 02 03 02 00 00 00 00", 200);
    QTest::newRow("IPHONE V") << "Button14" << 7 << one << step("E0 10 07 02 6A 00 01 00 01 02 03 03 00 00 00 00", 200);
    QTest::newRow("IPHONE H") << "Button15" << 7 << one << step("E0 10 07 02 6A 00 01 00 01 02 03 04 00 00 00 00", 200);
    QTest::newRow("version") << "Button2" << 7 << one << step("E0 10 07 02 49 00 01 00 01 02 03 00 00 00 00 00", 200);
}

void TestSystemCommands::oneValueCommands()
{
    QFETCH(QString, control);
    QFETCH(int, item);
    QFETCH(Region, region);
    QFETCH(Plan, expected);
    // An unknown control gives a null pointer, so the QVERIFY below has to come before the command
    // is used.
    const FunctionCommand* command = functionCommand(control.toStdString());
    QVERIFY(command);
    PlanBuilder plan = busPlan();
    sendFunction(plan, *command, region, item);
    COMPARE_PLAN(plan.plan(), expected);

    // A closed bus sends nothing but keeps the pause.
    PlanBuilder closed(OpenPorts(), kDelayIndex);
    sendFunction(closed, *command, region, item);
    QCOMPARE(closed.plan().commandCount(), 0);
    // The pause does not depend on the port: 200 ms in most rows and 0 for the irregular merge,
    // just as with an open bus.
    QCOMPARE(closed.plan().totalPause(), expected.totalPause());
}

void TestSystemCommands::everyControlHasOneRow()
{
    // These are the sixteen controls used in oneValueCommands_data, which has seventeen rows
    // because the rotation appears twice. A new command needs a row there and a new count here.
    QCOMPARE(functionCommands().size(), std::size_t(16));
    // The addresses are compared, so two entries with the same control name would fail: a lookup
    // by name can return only one of them. The loop has to use a reference, as a copy would have
    // another address.
    for (const FunctionCommand& command : functionCommands())
        QCOMPARE(functionCommand(command.control), &command);
    // Button10 is a remote key and not a function. Other names, such as Button6, stand in both
    // tables with different meanings, so a name has to be looked up in the right one.
    QVERIFY(!functionCommand("Button10"));
}

void TestSystemCommands::powerClock_data()
{
    QTest::addColumn<int>("offMode");
    QTest::addColumn<int>("onMode");
    QTest::addColumn<int>("onMinute");
    QTest::addColumn<QString>("expected"); // empty: refused

    // The off time is 22:30 in each row, so an on minute of 30 makes both times equal. Modes 2 and
    // 1 differ, yet the clock is refused.
    QTest::newRow("every day and once at the same minute") << 2 << 1 << 30 << QString();
    QTest::newRow("Sunday and Mon to Sun at the same minute") << 6 << 5 << 30 << QString();
    // Mode 0 switches one side off, so equal times no longer clash. The bytes 00 16 1E are off
    // mode 0 at 22:30, and 02 16 1E are on mode 2 at 22:30.
    QTest::newRow("off mode off at the same minute")
        << 0 << 2 << 30 << "E0 13 07 02 53 00 00 01 02 02 03 00 16 1E 02 16 1E 00 00";
    QTest::newRow("on mode off at the same minute")
        << 2 << 0 << 30 << "E0 13 07 02 53 00 00 01 02 02 03 02 16 1E 00 16 1E 00 00";
    // 1E and 1F are minutes 30 and 31: one minute between the two times is enough.
    QTest::newRow("a minute apart") << 2 << 1 << 31 << "E0 13 07 02 53 00 00 01 02 02 03 02 16 1E 01 16 1F 00 00";
}

void TestSystemCommands::powerClock()
{
    QFETCH(int, offMode);
    QFETCH(int, onMode);
    QFETCH(int, onMinute);
    QFETCH(QString, expected);
    const PowerClock clock{offMode, 22, 30, onMode, 22, onMinute};
    PlanBuilder plan = busPlan();
    QCOMPARE(sendPowerClock(plan, kWhole2x3, clock), !expected.isEmpty());
    // conflicts() has to agree with what sendPowerClock returned, so a caller can ask beforehand
    // and get the same answer.
    QCOMPARE(conflicts(clock), expected.isEmpty());
    // A refused clock leaves the plan empty, with neither a frame nor a pause.
    COMPARE_PLAN(plan.plan(), expected.isEmpty() ? Plan() : step(expected.toLatin1().constData(), 200));
}

void TestSystemCommands::clockGoesToTheWholeWall()
{
    // Seconds are not sent; the date is split into century and year.
    PlanBuilder plan = busPlan();
    sendClock(plan, 2, 3, QDateTime(QDate(2026, 12, 19), QTime(13, 5, 42)));
    // After the whole wall's region come 14 1A for 20 and 26, 0C 13 for month 12 and day 19, and
    // 0D 05 for 13:05. The 42 seconds appear nowhere.
    COMPARE_PLAN(plan.plan(), step("E0 13 07 02 52 00 00 01 02 02 03 14 1A 0C 13 0D 05 00 00", 200));
}

void TestSystemCommands::remoteKeyFrames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<Region>("region");
    QTest::addColumn<Plan>("expected");
    // The region 01 00 01 00 02 02 is followed by the key code 62, in the place where the function
    // commands carry their value.
    QTest::newRow("Ok to panel (1, 0) of a 2 x 2 wall")
        << 0x62 << kPanel10Of2x2 << step("E0 10 07 02 21 01 00 01 00 02 02 62 00 00 00 00", 200);
    QTest::newRow("Exit to the whole 2 x 3 wall")
        << 0xD6 << kWhole2x3 << step("E0 10 07 02 21 00 00 01 02 02 03 D6 00 00 00 00", 200);
}

void TestSystemCommands::remoteKeyFrames()
{
    QFETCH(int, code);
    QFETCH(Region, region);
    QFETCH(Plan, expected);
    PlanBuilder plan = busPlan();
    sendRemoteKey(plan, region, static_cast<std::uint8_t>(code));
    COMPARE_PLAN(plan.plan(), expected);
}

void TestSystemCommands::remoteKeysHaveTheirCodes()
{
    // Each control name maps to its code and whether the key is enabled. Codes may repeat, as D6
    // does for Button9 and Button16, so only the name identifies a key. Button6, Button7 and
    // Button8 are listed but disabled.
    const std::map<std::string_view, std::pair<int, bool>> expected{{"Button1", {0x16, true}},
        {"Button2", {0x15, true}}, {"Button4", {0x11, true}}, {"Button3", {0x10, true}}, {"Button5", {0x62, true}},
        {"Button18", {0x12, true}}, {"Button17", {0x13, true}}, {"Button9", {0xD6, true}}, {"Button6", {0xC2, false}},
        {"Button7", {0xC3, false}}, {"Button8", {0xC1, false}}, {"Button15", {0xD4, true}}, {"Button16", {0xD6, true}},
        {"Button11", {0xDB, true}}, {"Button12", {0xDC, true}}, {"Button10", {0x9C, true}}, {"Button13", {0xBC, true}},
        {"Button14", {0xCC, true}}};
    std::map<std::string_view, std::pair<int, bool>> keys;
    for (const RemoteKey& key : remoteKeys())
        keys[key.control] = {key.code, key.enabled};
    // Assigning into the map overwrites an earlier entry of the same name without a word, so only
    // the sizes reveal a duplicate.
    QCOMPARE(keys.size(), remoteKeys().size()); // no key twice
    QVERIFY(keys == expected);
}

void TestSystemCommands::matrixRates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index"); // -1: not a listed rate
    // The index is also what setMatrixRate takes and stores, so the order of the rates has to stay
    // as it is: moving one would change what an index already in a settings file means.
    QTest::newRow("115200") << "115200" << 9;
    QTest::newRow("1200") << "1200" << 0;
    QTest::newRow("9600 with spaces") << " 9600 " << 3;
    QTest::newRow("unlisted") << "9601" << -1;
    QTest::newRow("not a number") << "fast" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestSystemCommands::matrixRates()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    // An unlisted rate gives an empty optional, shown here as -1; 0 could not serve, since it is
    // the index of 1200.
    QCOMPARE(matrixRateIndex(text).value_or(-1), index);
}

void TestSystemCommands::settingsAreKeptForTheRunAndStored()
{
    // The file starts with hour 6, so reading 7 later proves that the value was replaced.
    const TempDataDir dir("[Normal]\r\nTimer_PowerOn_H=6\r\n");
    session::Session session(dir.path());
    session.load();
    // The spy is made after load(), so it counts only the changes made below.
    QSignalSpy timerChanges(&session, &session::Session::powerTimerChanged);

    switchIrregularMerge(session, 1);
    QCOMPARE(session.mergeMode(), 1);
    QCOMPARE(storedInteger(dir, Setting::MergeModeSelect), 1);

    // One call stores two keys, the index 9 and the rate 115200, and both have to stay in step.
    setMatrixRate(session, 9);
    QCOMPARE(session.matrixRate(), 115200);
    QCOMPARE(storedInteger(dir, Setting::BaudRateIndex), 9);
    QCOMPARE(storedInteger(dir, Setting::BaudRate), 115200);

    // The order is the switch, then the on hour and minute, then the off hour and minute.
    switchPowerTimer(session, {true, 7, 15, 22, 45});
    QVERIFY(holds(dir, "Timer_Enabled=1"));
    QCOMPARE(storedInteger(dir, Setting::TimerPowerOnHour), 7);
    QCOMPARE(storedInteger(dir, Setting::TimerPowerOnMinute), 15);
    QCOMPARE(storedInteger(dir, Setting::TimerPowerOffHour), 22);
    QCOMPARE(storedInteger(dir, Setting::TimerPowerOffMinute), 45);
    // Off keeps the stored times.
    switchPowerTimer(session, {false, 0, 0, 0, 0});
    QVERIFY(holds(dir, "Timer_Enabled=0"));
    QCOMPARE(storedInteger(dir, Setting::TimerPowerOnHour), 7);
    // One signal for each call to switchPowerTimer, carrying the new state of the switch.
    QCOMPARE(timerChanges.size(), 2);
    QCOMPARE(timerChanges.at(0).at(0).toBool(), true);
    QCOMPARE(timerChanges.at(1).at(0).toBool(), false);
}

void TestSystemCommands::productChoiceStopsThePcTimer()
{
    const TempDataDir dir;
    session::Session session(dir.path());
    session.load();
    switchPowerTimer(session, {true, 7, 0, 22, 0});
    QSignalSpy products(&session, &session::Session::productTypeChanged);

    // Product 2 stops the timer for this run only: its times stay in the session and the file
    // keeps the switch at 1. Turning it off through switchPowerTimer would write 0 instead.
    chooseProduct(session, 2);
    QCOMPARE(session.productType(), 2);
    QCOMPARE(storedInteger(dir, Setting::ProductType), 2);
    QCOMPARE(products.size(), 1);
    QVERIFY(!session.powerTimer().enabled);
    QCOMPARE(session.powerTimer().onHour, 7);
    QVERIFY(holds(dir, "Timer_Enabled=1")); // the stored switch is not changed

    chooseProduct(session, 0); // and a later choice does not switch it on again
    QVERIFY(!session.powerTimer().enabled);
    QCOMPARE(session.productType(), 0);
}

void TestSystemCommands::aFullDiskKeepsTheChoicesForTheRun()
{
    const TempDataDir dir("[Normal]\r\nProduct_Type=1\r\n");
    session::Session session(dir.path());
    session.load();
    QSignalSpy failures(&session, &session::Session::writeFailed);
    {
        // The file already holds 26 bytes, more than the 16 allowed, so no complete new version of
        // it can be written. The guard lives only in this block and is gone before the checks.
        const test::FileSizeLimit fullDisk(16);
        // Checked first, so that a limit that could not be set is reported as such and not as
        // missing failure signals.
        QVERIFY(fullDisk.isActive());
        switchIrregularMerge(session, 1);
        setMatrixRate(session, 9);
        switchPowerTimer(session, {true, 7, 15, 22, 45});
        chooseProduct(session, 2);
    }
    // Four calls give four signals. setMatrixRate stores two keys but reports a single failure.
    QCOMPARE(failures.size(), 4); // each told, none silently lost
    QCOMPARE(session.mergeMode(), 1);
    QCOMPARE(session.matrixRate(), 115200);
    QCOMPARE(session.powerTimer().offMinute, 45);
    QCOMPARE(session.productType(), 2);
    // The old content has to survive to the byte. Writing straight over the file would have left
    // it cut short at the limit.
    QCOMPARE(dir.settingsText(), QByteArray("[Normal]\r\nProduct_Type=1\r\n")); // the file is whole
}

// Runs the cases under a QCoreApplication, without a display. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSystemCommands)
#include "test_systemcommands.moc"
