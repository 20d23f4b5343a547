// COM numbering of the machine's serial devices.

#include "core/link/porttable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessara::link;

// Checks how PortTable turns device paths into sorted COM numbers, and how two discovery helpers
// read what it is built from. Each test fills its own table: the explicit map and the remembered
// names go in first, then rebuild() works out the entries that the queries read. The last test
// hands what one table remembers to the next, so its runs depend on each other. The discovery
// tests lay out their own temporary folders, so the machine's real hardware does not matter.
class TestPortTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbersAreSortedAscending();
    void rememberedNumberSelectsItsItem();
    void explicitMapWins();
    void adaptersTakeTheLowestFreeNumbersInAStableOrder();
    void explicitMapIgnoresNumbersOutsideTheRange();
    void discoveryKeepsOnlyDevicesWithHardware();
    void adaptersKeepTheirNumbersWhenTheKernelRenamesThem();
    void stableNamesAreReadFromTheLinks();
    void adaptersKeepTheirNumbersWhenOthersComeAndGo();
};

void TestPortTable::numbersAreSortedAscending()
{
    PortTable table;
    // ttyS<n> gets COM n+1, so 9, 2 and 0 become 10, 3 and 1. Gaps stay open, and the order is
    // numeric: as text, COM10 would come before COM3.
    table.rebuild({"/dev/ttyS9", "/dev/ttyS2", "/dev/ttyS0"});
    QCOMPARE(table.count(), 3);
    QCOMPARE(comName(table.comNumberAt(0)), std::string("COM1"));
    QCOMPARE(comName(table.comNumberAt(1)), std::string("COM3"));
    QCOMPARE(comName(table.comNumberAt(2)), std::string("COM10"));
    // One past the last item gives 0, which is outside the range of COM numbers, instead of
    // failing.
    QCOMPARE(table.comNumberAt(3), 0);
}

void TestPortTable::rememberedNumberSelectsItsItem()
{
    PortTable table;
    table.rebuild({"/dev/ttyS9", "/dev/ttyS2", "/dev/ttyS0"});
    // itemOf() goes from number to position: COM3 is the second of 1, 3 and 10.
    QCOMPARE(table.itemOf(3), 1);
    QCOMPARE(table.itemOf(7), 0); // not listed: the first item
    PortTable empty;
    // An empty table also answers 0, so the result alone does not prove that an item exists;
    // count() does.
    QCOMPARE(empty.itemOf(3), 0);
    QCOMPARE(empty.count(), 0);
}

void TestPortTable::explicitMapWins()
{
    PortTable table;
    // /dev/pts/7 is not in the list given to rebuild() below; being in the map is enough to be
    // listed.
    table.setExplicitMap({{3, "/dev/pts/7"}, {1, "/dev/ttyUSB0"}});
    table.rebuild({"/dev/ttyS0", "/dev/ttyS2", "/dev/ttyUSB0"});
    // ttyS2 would be COM3 and ttyS0 COM1; the map took both numbers, so they move up.
    const std::vector<PortTable::Entry> expected
        = {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}, {3, "/dev/pts/7"}, {4, "/dev/ttyS2"}};
    // ttyS0 wants 1 and gets the next free number, 2; ttyS2 wants 3 and gets 4. ttyUSB0 is both
    // mapped and discovered, yet appears once.
    QCOMPARE(table.entries(), expected);
    QCOMPARE(table.deviceFor(3), std::string("/dev/pts/7"));
}

void TestPortTable::adaptersTakeTheLowestFreeNumbersInAStableOrder()
{
    PortTable table;
    // The ttyS devices claim 1 and 2 wherever they stand in the list. The adapters fill up from 3,
    // ttyACM before ttyUSB, and by the value of the suffix: 2 before 10, which a text sort would
    // reverse.
    table.rebuild({"/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyACM0", "/dev/ttyS1"});
    const std::vector<PortTable::Entry> expected
        = {{1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {3, "/dev/ttyACM0"}, {4, "/dev/ttyUSB2"}, {5, "/dev/ttyUSB10"}};
    QCOMPARE(table.entries(), expected);
}

void TestPortTable::explicitMapIgnoresNumbersOutsideTheRange()
{
    PortTable table;
    // 0 and 257 lie just outside the range and 256 is its upper end. Number 5 is in range but
    // dropped because its path is empty.
    table.setExplicitMap({{0, "/dev/a"}, {257, "/dev/b"}, {256, "/dev/c"}, {5, ""}});
    QCOMPARE(table.explicitMap(), (PortTable::ExplicitMap{{256, "/dev/c"}}));
}

void TestPortTable::discoveryKeepsOnlyDevicesWithHardware()
{
    QTemporaryDir sys;
    QVERIFY(sys.isValid());
    // Imitates one entry of the system's tty folder: the device subfolder stands for hardware
    // behind the name, and a null type leaves the type file out.
    const auto addTty = [&](const QString& name, bool device, const char* type) {
        QDir(sys.path()).mkpath(name + (device ? QStringLiteral("/device") : QString()));
        if (type) {
            QFile file(sys.path() + QLatin1Char('/') + name + QStringLiteral("/type"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(type);
        }
    };
    addTty(QStringLiteral("tty0"), false, nullptr); // a virtual console
    addTty(QStringLiteral("ttyS0"), true, "4\n");   // a 16550A
    addTty(QStringLiteral("ttyS1"), true, "0\n");   // an empty slot
    // No type file is no reason to drop a device. The two are added as 10 and 2 to show that the
    // result is sorted by number.
    addTty(QStringLiteral("ttyUSB10"), true, nullptr);
    addTty(QStringLiteral("ttyUSB2"), true, nullptr);
    const std::vector<std::string> expected = {"/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyUSB10"};
    QCOMPARE(discoverSerialDevices(sys.path().toStdString()), expected);
}

void TestPortTable::adaptersKeepTheirNumbersWhenTheKernelRenamesThem()
{
    // Two adapters plugged into other sockets: the kernel swaps ttyUSB0 and ttyUSB1, and one
    // without a stable name (ttyACM0) follows them whatever its kernel name.
    PortTable before;
    // ttyS0 gets its fixed 1, then the named adapters follow in the order of their stable names,
    // then the unnamed one. ttyACM0 therefore ends at 4 although it is listed first.
    before.rebuild(std::vector<SerialDevice>{{"/dev/ttyACM0", "", ""},
        {"/dev/ttyUSB0", "usb-FTDI_FT232R_A-if00-port0", "FTDI FT232R (serial A)"},
        {"/dev/ttyUSB1", "usb-FTDI_FT232R_B-if00-port0", ""}, {"/dev/ttyS0", "", ""}});
    const std::vector<PortTable::Entry> expectedBefore
        = {{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB1"}, {4, "/dev/ttyACM0"}};
    QCOMPARE(before.entries(), expectedBefore);
    QCOMPARE(before.descriptionOf("/dev/ttyUSB0"), std::string("FTDI FT232R (serial A)"));
    QCOMPARE(before.descriptionOf("/dev/ttyUSB1"), std::string());

    PortTable after;
    // Nothing is remembered from the first table: adapter A gets 2 again only because its stable
    // name sorts first, although its path is now ttyUSB1.
    after.rebuild(std::vector<SerialDevice>{{"/dev/ttyUSB1", "usb-FTDI_FT232R_A-if00-port0", ""},
        {"/dev/ttyUSB0", "usb-FTDI_FT232R_B-if00-port0", ""}, {"/dev/ttyACM0", "", ""}, {"/dev/ttyS0", "", ""}});
    const std::vector<PortTable::Entry> expectedAfter
        = {{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB1"}, {3, "/dev/ttyUSB0"}, {4, "/dev/ttyACM0"}};
    QCOMPARE(after.entries(), expectedAfter);
}

void TestPortTable::stableNamesAreReadFromTheLinks()
{
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    QDir(dev.path()).mkpath(QStringLiteral("serial/by-id"));
    QFile tty(dev.path() + QStringLiteral("/ttyUSB3"));
    QVERIFY(tty.open(QIODevice::WriteOnly));
    // The target is relative to the folder of the link, so two levels up from serial/by-id is the
    // temporary folder itself.
    QVERIFY(
        QFile::link(QStringLiteral("../../ttyUSB3"), dev.path() + QStringLiteral("/serial/by-id/usb-Maker_X-port0")));
    QVERIFY(QFile::link(QStringLiteral("../../gone"), dev.path() + QStringLiteral("/serial/by-id/usb-Dangling")));
    const auto names = stableDeviceNames((dev.path() + QStringLiteral("/serial/by-id")).toStdString());
    // Keys are fully resolved paths. The temporary folder may itself lie behind a symbolic link,
    // so its plain path() might not match.
    const std::map<std::string, std::string> expected
        = {{QDir(dev.path()).canonicalPath().toStdString() + "/ttyUSB3", "usb-Maker_X-port0"}};
    QCOMPARE(names, expected);
    QVERIFY(stableDeviceNames("/nonexistent/by-id").empty());
}

void TestPortTable::adaptersKeepTheirNumbersWhenOthersComeAndGo()
{
    const SerialDevice a{"/dev/ttyUSB0", "usb-Maker_A-port0", ""};
    const SerialDevice b{"/dev/ttyUSB1", "usb-Maker_B-port0", ""};
    const SerialDevice c{"/dev/ttyUSB2", "usb-Maker_C-port0", ""};
    const SerialDevice unnamed{"/dev/ttyACM0", "", ""};
    PortTable::Remembered kept; // what each run leaves for the next
    // One call stands for one start of the program: map and remembered names go in before
    // rebuild(), and the new memory replaces the old. Reordering the calls below changes their
    // results.
    const auto run = [&](const std::vector<SerialDevice>& devices, const PortTable::ExplicitMap& map = {}) {
        PortTable table;
        table.setExplicitMap(map);
        table.setRemembered(kept);
        table.rebuild(devices);
        kept = table.remembered();
        return table.entries();
    };
    using Entries = std::vector<PortTable::Entry>;

    QCOMPARE(run({b}), (Entries{{1, b.path}}));
    // A sorts before B but comes later: B keeps COM1.
    QCOMPARE(run({a, b, unnamed}), (Entries{{1, b.path}, {2, a.path}, {3, unnamed.path}}));
    // B is away: its number is not given to a newcomer while others are free (a device
    // without a stable name cannot be remembered and follows the adapters).
    QCOMPARE(run({a, c, unnamed}), (Entries{{2, a.path}, {3, c.path}, {4, unnamed.path}}));
    QCOMPARE(run({c, b, a}), (Entries{{1, b.path}, {2, a.path}, {3, c.path}}));
    // The settings give B's number to another device: B moves, and keeps its new number.
    QCOMPARE(run({a, b}, {{1, "/dev/ttyS4"}}), (Entries{{1, "/dev/ttyS4"}, {2, a.path}, {4, b.path}}));
    // COM1 is free again, but B stays on 4, because the run before replaced its remembered number.
    QCOMPARE(run({b, a}), (Entries{{2, a.path}, {4, b.path}}));
    // C was absent from the last two runs and still holds 3, which is why B had to move to 4 and
    // not to 3.
    QCOMPARE(kept, (PortTable::Remembered{{2, a.stableName}, {3, c.stableName}, {4, b.stableName}}));
}

QTEST_GUILESS_MAIN(TestPortTable)
#include "test_porttable.moc"
