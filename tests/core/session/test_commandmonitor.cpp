// The command monitor lists every command the runner came to, with its meaning, its cause and
// its fate, keeps a bounded list, saves the shown lines and logs them to a rotated file.

#include "core/link/frames.h"
#include "core/session/commandmonitor.h"
#include "support/openport.h"
#include "support/tempdatadir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace tessara;
using session::CommandMonitor;
using session::MonitorEntry;
using tessara::test::TempDataDir;

namespace {

// The layout code under test. The tests expect a frame built with it to read as "Layout: ..." or
// "布局：...", so another code here would break their expected texts.
constexpr std::uint8_t kLayout = 0x11;

// A session whose bus is the virtual wall, open.
struct VirtualBus {
    // The settings must hold a COM3 line, because the constructor opens COM3 as the bus. A test
    // that passes its own text, such as the one for the log that cannot be written, has to repeat
    // the [Ports] section.
    explicit VirtualBus(const QByteArray& settings = "[Ports]\r\nCOM3=virtual\r\n")
        : dir(settings)
        , session(dir.path())
    {
        // The order counts: loading brings in the COM3 mapping, the table is then rebuilt from an
        // empty device list so that the machine's own ports play no part, and only then can port
        // number 3 be opened.
        session.load();
        session.portTable().rebuild(std::vector<std::string>{});
        test::openPortNow(session, link::PortRole::Bus, 3, 115200);
    }
    // count merges of the whole 2 x 2 wall, pause ms after each.
    link::Plan merges(int count, int pauseMs = 0)
    {
        link::PlanBuilder plan = session.newPlan();
        // commandsAreDecoded uses the same five bytes and shows their reading: source 3, merged,
        // bezels 0/0 mm, input ID 0.
        const std::uint8_t data[5] = {3, 2, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            plan.SendCommand(kLayout, link::Region::wholeWall(2, 2), data);
            // With the default of 0 the commands follow each other at once. A long pause keeps the
            // plan running after its first command, which gives a test the time to stop it.
            plan.pause(link::Millis{pauseMs});
        }
        return plan.take();
    }

    // The folder is declared before the session because members are built in this order and
    // destroyed in reverse: the session gets the folder's path when it is built, and the folder
    // outlives it.
    TempDataDir dir;
    session::Session session;
};

MonitorEntry entryAt(const QTime& time, link::PortRole port, link::Bytes bytes, std::optional<link::NotSent> why)
{
    // The time is taken as local time on a fixed day, and the expected lines show it unchanged, so
    // 15:34:58.123 must come back as the same text in whatever time zone the test runs. Meaning
    // and cause are plain texts, the same for each entry.
    return {QDateTime(QDate(2026, 12, 20), time).toMSecsSinceEpoch(), port, std::move(bytes), QStringLiteral("meaning"),
        QStringLiteral("Merge"), why};
}

} // namespace

class TestCommandMonitor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aLineSaysWhenWhereWhatWhyAndWhetherSent_data();
    void aLineSaysWhenWhereWhatWhyAndWhetherSent();
    void commandsAreDecoded();
    void everySentCommandIsListedWithItsCause();
    void theListKeepsTheNewest();
    void stoppedCommandsAreListedAsNotSent();
    void commandsForAClosedPortAreListedAsNotSent();
    void savingWritesTheShownPortsLines();
    void theLogIsOptionalStoredAndRotated();
    void aLogThatCannotBeWrittenIsReportedOnce();
};

void TestCommandMonitor::aLineSaysWhenWhereWhatWhyAndWhetherSent_data()
{
    // Port and reason travel as plain numbers and are cast to their enums in the test, so the rows
    // depend on the order of the enumerators: port 1 must be the AV matrix, reason 0 must be
    // "stopped".
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("why"); // -1: sent
    QTest::addColumn<QString>("line");
    const QString start = QStringLiteral("15:34:58.123\t");
    const QString rest = QStringLiteral("\tE0 01 FF\tmeaning\tMerge\t");
    QTest::newRow("bus, sent") << 0 << -1 << start + QStringLiteral("Bus") + rest + QStringLiteral("sent");
    QTest::newRow("av, stopped") << 1 << 0
                                 << start + QStringLiteral("AV matrix") + rest + QStringLiteral("not sent: stopped");
    QTest::newRow("vga, closed") << 2 << 1
                                 << start + QStringLiteral("VGA matrix") + rest
            + QStringLiteral("not sent: port closed");
    QTest::newRow("hdmi, stalled") << 3 << 2
                                   << start + QStringLiteral("HDMI matrix") + rest
            + QStringLiteral("not sent: line stalled");
}

void TestCommandMonitor::aLineSaysWhenWhereWhatWhyAndWhetherSent()
{
    QFETCH(int, port);
    QFETCH(int, why);
    QFETCH(QString, line);
    // A negative number becomes an empty optional, which stands for a sent command. The row "vga,
    // closed" carries 1 and becomes the reason printed as "port closed".
    const std::optional<link::NotSent> notSent
        = why < 0 ? std::nullopt : std::optional(static_cast<link::NotSent>(why));
    QCOMPARE(session::monitorLine(
                 entryAt(QTime(15, 34, 58, 123), static_cast<link::PortRole>(port), {0xE0, 0x01, 0xFF}, notSent)),
        line);
}

void TestCommandMonitor::commandsAreDecoded()
{
    const std::uint8_t data[5] = {3, 2, 0, 0, 0};
    const link::Bytes frame = link::commandFrame(kLayout, link::Region::wholeWall(2, 2), data);
    // In both languages, the same reading.
    const session::Bilingual merge = session::meaningOf(link::PortRole::Bus, frame);
    QCOMPARE(merge.english,
        QStringLiteral("Layout: rows 1-2, columns 1-2 of 2x2, source 3, merged, bezels 0/0 mm, input ID 0"));
    QCOMPARE(merge.chinese, QStringLiteral("布局：第 1-2 行，第 1-2 列（2×2），信源 3，合并，拼缝 0/0 mm，输入ID 0"));
    // Two frames in one write read as two commands; stray bytes stay visible.
    link::Bytes twice = frame;
    // The second copy is taken from frame and not from twice itself, since inserting may move the
    // storage of twice and leave iterators into it invalid.
    twice.insert(twice.end(), frame.begin(), frame.end());
    twice.push_back(0x42);
    const session::Bilingual both = session::meaningOf(link::PortRole::Bus, twice);
    // Two matches show that the reader goes on after the first frame's end. The single byte 0x42
    // left over must then be counted as "1 bytes" at the end of the text and not be dropped.
    QCOMPARE(both.english.count(QStringLiteral("Layout: ")), 2);
    QVERIFY(both.english.endsWith(QStringLiteral("; Raw bytes: 1 bytes that are no frame")));
    QCOMPARE(both.chinese.count(QStringLiteral("布局：")), 2);
    QVERIFY2(both.chinese.endsWith(QStringLiteral("；原始字节：1 个字节，不成帧")), qPrintable(both.chinese));
    // The port role picks the reader: these bytes go in as a VGA matrix command, so the text must
    // name the VGA switcher and not a layout.
    const session::Bilingual vga
        = session::meaningOf(link::PortRole::VgaMatrix, {0xBB, 0x04, 0x00, 0x02, 0x03, 0x05, 0x55});
    QVERIFY2(vga.english.startsWith(QStringLiteral("VGA switcher: input ")), qPrintable(vga.english));
    QVERIFY2(vga.chinese.startsWith(QStringLiteral("VGA矩阵：输入 ")), qPrintable(vga.chinese));
}

void TestCommandMonitor::everySentCommandIsListedWithItsCause()
{
    VirtualBus bus;
    CommandMonitor monitor(bus.session);
    QSignalSpy added(&monitor, &CommandMonitor::added);
    // Taken before the first submit, this is the lower bound for the time stamps; the upper bound
    // is the clock at the moment of each check.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    bus.session.submit(bus.merges(3), session::Cause(QStringLiteral("合并"), QStringLiteral("Merge")));
    bus.session.submit(bus.merges(1), QStringLiteral("Script 7")); // a plain text reads the same in both
    // Commands go out while the event loop runs, so the test waits for all four entries. Entries 0
    // to 2 then belong to the first plan and entry 3 to the second, which also shows that plans
    // run in the order they were submitted.
    QTRY_COMPARE(monitor.entries().size(), std::size_t(4));
    for (std::size_t i = 0; i < 4; ++i) {
        const MonitorEntry& entry = monitor.entries()[i];
        QCOMPARE(entry.cause.english, i < 3 ? QStringLiteral("Merge") : QStringLiteral("Script 7"));
        QCOMPARE(entry.cause.chinese, i < 3 ? QStringLiteral("合并") : QStringLiteral("Script 7"));
        QVERIFY(!entry.notSent);
        QCOMPARE(entry.port, link::PortRole::Bus);
        QVERIFY(entry.meaning.english.startsWith(QStringLiteral("Layout: ")));
        QVERIFY(entry.meaning.chinese.startsWith(QStringLiteral("布局：")));
        QVERIFY(entry.atMs >= before && entry.atMs <= QDateTime::currentMSecsSinceEpoch());
    }
    QVERIFY(monitor.entries()[0].atMs <= monitor.entries()[3].atMs);
    // The four came in one or two batches, not one announcement each.
    QTRY_VERIFY(added.count() >= 1);
    QVERIFY(added.count() <= 2);
}

void TestCommandMonitor::theListKeepsTheNewest()
{
    VirtualBus bus;
    // A limit of 3 with five entries added, at seconds 0 to 4: the entries at seconds 0 and 1 are
    // dropped, second 2 is at the front and second 4 at the back.
    CommandMonitor monitor(bus.session, 3);
    for (int second = 0; second < 5; ++second)
        monitor.add(entryAt(QTime(10, 0, second), link::PortRole::Bus, {0x01}, std::nullopt));
    QCOMPARE(monitor.entries().size(), std::size_t(3));
    // The count goes on over dropped entries, so it is 5 while the list holds 3.
    QCOMPARE(monitor.addedCount(), quint64(5));
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(monitor.entries().front().atMs).time().second(), 2);
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(monitor.entries().back().atMs).time().second(), 4);
}

void TestCommandMonitor::stoppedCommandsAreListedAsNotSent()
{
    VirtualBus bus;
    CommandMonitor monitor(bus.session);
    // Each merge is followed by a pause of 2000 ms. The first goes out at once, and the wait for
    // one entry ends well within its pause, so the stop finds four commands that have not been
    // sent.
    bus.session.submit(bus.merges(5, 2000), QStringLiteral("Merge"));
    QTRY_COMPARE(monitor.entries().size(), std::size_t(1));
    bus.session.runner().stop();
    QTRY_COMPARE(monitor.entries().size(), std::size_t(5));
    QVERIFY(!monitor.entries()[0].notSent);
    // Entry 0 had gone out before the stop and stays listed as sent. The other four must still be
    // listed, with the reason and the cause of their plan.
    for (std::size_t i = 1; i < 5; ++i) {
        QCOMPARE(monitor.entries()[i].notSent, link::NotSent::Stopped);
        QCOMPARE(monitor.entries()[i].cause.english, QStringLiteral("Merge"));
    }
}

void TestCommandMonitor::commandsForAClosedPortAreListedAsNotSent()
{
    VirtualBus bus;
    CommandMonitor monitor(bus.session);
    bus.session.closePort(link::PortRole::Bus);
    // The plan is still taken with the bus closed: its commands come to the monitor as entries
    // with a reason, not as a refused submit.
    bus.session.submit(bus.merges(2, 1), QStringLiteral("Unmerge"));
    QTRY_COMPARE(monitor.entries().size(), std::size_t(2));
    for (const MonitorEntry& entry : monitor.entries()) {
        QCOMPARE(entry.notSent, link::NotSent::PortClosed);
        QCOMPARE(entry.cause.english, QStringLiteral("Unmerge"));
        QVERIFY(entry.meaning.english.startsWith(QStringLiteral("Layout: ")));
        // The whole frame is kept even though none of it was written; the five data bytes of a
        // merge make a frame of 16 bytes.
        QCOMPARE(entry.bytes.size(), std::size_t(16));
    }
}

void TestCommandMonitor::savingWritesTheShownPortsLines()
{
    VirtualBus bus;
    CommandMonitor monitor(bus.session);
    // The entries are added directly, without the runner, so that their times and ports are known:
    // two for the bus with one for the VGA matrix between them, which the port filter has to leave
    // out.
    monitor.add(entryAt(QTime(9, 0), link::PortRole::Bus, {0x01}, std::nullopt));
    monitor.add(entryAt(QTime(9, 1), link::PortRole::VgaMatrix, {0x02}, std::nullopt));
    monitor.add(entryAt(QTime(9, 2), link::PortRole::Bus, {0x03}, link::NotSent::Stopped));

    const QString path = bus.dir.file(QStringLiteral("saved.txt"));
    QVERIFY(session::saveMonitorText(path, monitor.shown(link::PortRole::Bus)));
    const QString text = QString::fromUtf8(bus.dir.read(QStringLiteral("saved.txt")));
    // Each entry ends with a line feed, the last one too, so counting them counts the entries.
    QCOMPARE(text.count(u'\n'), 2);
    QVERIFY(text.startsWith(QStringLiteral("09:00:00.000\tBus\t01\t")));
    QVERIFY(text.contains(QStringLiteral("09:02:00.000\tBus\t03\tmeaning\tMerge\tnot sent: stopped\n")));
    QVERIFY(!text.contains(QStringLiteral("VGA")));
    // No port means the lines of all ports. The file is replaced and not added to: it has 3 lines
    // afterwards, where appending to the 2 already there would give 5.
    QVERIFY(session::saveMonitorText(path, monitor.shown(std::nullopt)));
    QCOMPARE(bus.dir.read(QStringLiteral("saved.txt")).count('\n'), 3);

    // A folder under the target's name makes the write fail whatever rights the test runs with,
    // which a read-only file would not do for root.
    QVERIFY(QDir(bus.dir.path()).mkdir(QStringLiteral("folder")));
    const files::WriteResult refused
        = session::saveMonitorText(bus.dir.file(QStringLiteral("folder")), monitor.shown({}));
    QVERIFY(!refused);
    QVERIFY2(refused.error.contains(QStringLiteral("folder")), qPrintable(refused.error));
}

void TestCommandMonitor::theLogIsOptionalStoredAndRotated()
{
    VirtualBus bus;
    // Held by pointer so that the test can destroy the monitor and build a second one on the same
    // session, as a restart would.
    auto monitor = std::make_unique<CommandMonitor>(bus.session);
    QVERIFY(!monitor->logging());
    bus.session.submit(bus.merges(1), QStringLiteral("Merge"));
    QTRY_COMPARE(monitor->entries().size(), std::size_t(1));
    // That a file does not appear cannot be waited for, so the test gives a late write 100 ms
    // before it looks.
    QTest::qWait(100);
    QVERIFY(!QFile::exists(monitor->logPath()));

    monitor->setLogging(true);
    QVERIFY(bus.dir.settingsText().contains("[Monitor]\r\nLog_To_File=1"));
    bus.session.submit(bus.merges(2), QStringLiteral("Merge"));
    // Two lines and not three: the merge listed before logging was switched on is not written
    // afterwards.
    QTRY_COMPARE(bus.dir.read(QStringLiteral("monitor.log")).count('\n'), 2);
    QVERIFY(bus.dir.read(QStringLiteral("monitor.log")).contains("\tBus\tE0 "));
    // Neither the group nor others may read the log, so the masked permissions must be empty.
    QCOMPARE(QFile(monitor->logPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions());

    // A log near its limit moves to monitor.log.1 before the next lines; an older .1 goes.
    monitor.reset();
    // The line added below has 39 bytes with its line feed. On top of a file 10 bytes short of the
    // limit it would end 29 bytes past it, so the file has to move away first.
    const QByteArray full(CommandMonitor::kLogLimit - 10, 'x');
    QVERIFY(bus.dir.write(QStringLiteral("monitor.log"), full));
    QVERIFY(bus.dir.write(QStringLiteral("monitor.log.1"), "oldest"));
    // The new monitor takes its logging state from the session's settings, where setLogging stored
    // it; nothing switches it on again here.
    monitor = std::make_unique<CommandMonitor>(bus.session);
    QVERIFY(monitor->logging());
    monitor->add(entryAt(QTime(11, 0), link::PortRole::Bus, {0x01}, std::nullopt));
    QTRY_VERIFY(bus.dir.read(QStringLiteral("monitor.log.1")) == full);
    QCOMPARE(bus.dir.read(QStringLiteral("monitor.log")), QByteArray("11:00:00.000\tBus\t01\tmeaning\tMerge\tsent\n"));
}

void TestCommandMonitor::aLogThatCannotBeWrittenIsReportedOnce()
{
    VirtualBus bus("[Monitor]\r\nLog_To_File=1\r\n[Ports]\r\nCOM3=virtual\r\n");
    // A folder takes the log's name, so the file can never be opened for writing.
    QVERIFY(QDir(bus.dir.path()).mkdir(QStringLiteral("monitor.log")));
    CommandMonitor monitor(bus.session);
    QSignalSpy failures(&bus.session, &session::Session::writeFailed);
    QSignalSpy added(&monitor, &CommandMonitor::added);
    monitor.add(entryAt(QTime(11, 0), link::PortRole::Bus, {0x01}, std::nullopt));
    // Waiting for the first announcement keeps the two entries in separate batches. Only then does
    // the single failure counted below show that a second batch does not report again.
    QTRY_COMPARE(added.count(), 1);
    monitor.add(entryAt(QTime(11, 1), link::PortRole::Bus, {0x01}, std::nullopt));
    QTRY_COMPARE(added.count(), 2);
    QCOMPARE(failures.count(), 1);
    QVERIFY2(failures.first().first().toString().contains(QStringLiteral("monitor.log")),
        qPrintable(failures.first().first().toString()));
    // The monitor goes on listing.
    QCOMPARE(monitor.entries().size(), std::size_t(2));
}

QTEST_MAIN(TestCommandMonitor)
#include "test_commandmonitor.moc"
