// tessara-ctl as a script would use it: output, exit codes and sending on a port.

#include "core/link/porttable.h"
#include "core/link/serialport.h"
#include "support/ctl.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using tessara::test::ctl;
using tessara::test::PtyPair;
using tessara::test::TempDataDir;
using namespace std::chrono_literals;

namespace {
// A region every wall has, for tests about something else than the region.
const QStringList kOneCell{QStringLiteral("--region"), QStringLiteral("0,0,0,0,1,1")};
} // namespace

// Runs tessara-ctl as a separate program and compares its standard output, standard error and exit
// code with exact texts. Most tests go through ctl(), which hands back those three results; one
// starts a QProcess itself because it must change the child's user first. Exit code 0 means done,
// 2 means the arguments were refused, and 1 means the arguments were fine but a device or file was
// not. Sending is checked on pseudo-terminals, whose far end the test reads, stops or holds open,
// and on the virtual wall, which answers in text. The tests share no state: folders and terminals
// are made inside the test that needs them.
class TestCtl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with the slot of the same name plus _data and calls the test once per
    // row, so the two names must change together. QFETCH looks columns up by name and type, and a
    // mismatch shows up at run time, not when compiling.
    void prints_data();
    void prints();
    void badUsage_data();
    void badUsage();
    void refusalsSayWhatIsWrong_data();
    void refusalsSayWhatIsWrong();
    void everyVerbPrintsItsUsage();
    void everyErrorLineNamesTheProgram_data();
    void everyErrorLineNamesTheProgram();
    void portsListsTheMappedNumbers();
    void sendsOnADevice();
    void sendsToTheVirtualWall_data();
    void sendsToTheVirtualWall();
    void anUnusableDeviceExitsWithOne_data();
    void anUnusableDeviceExitsWithOne();
    void aStalledLineExitsWithOneAtTheFirstStall();
    void aDeviceTheUserMayNotUseNamesItsOwner();
    void aBusyDeviceNamesTheProgramHoldingIt();
};

// Each row is a command line that must succeed and its complete output, final newline included. A
// wall frame is 16 bytes: the code is byte 4, the region fills bytes 5 to 10 in the order top,
// left, bottom, right, rows, columns, and bytes 11 to 15 hold up to five data values, padded with
// zeros.
void TestCtl::prints_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::newRow("power on a 2x2 wall") << QStringList{QStringLiteral("frame"), QStringLiteral("0x20"),
        QStringLiteral("--region"), QStringLiteral("0,0,1,1,2,2")}
                                         << QStringLiteral("E0 10 07 02 20 00 00 01 01 02 02 00 00 00 00 00\n");
    // Decimal 30 comes out as 1E. With --raw the region may be left out, and its six bytes are
    // zero; the single data value 0A lands in byte 11 and four zeros follow it.
    QTest::newRow("raw without a region, decimal code, data padded") << QStringList{QStringLiteral("frame"),
        QStringLiteral("30"), QStringLiteral("--raw"), QStringLiteral("--data"),
        QStringLiteral("0x0a")} << QStringLiteral("E0 10 07 02 1E 00 00 00 00 00 00 0A 00 00 00 00\n");
    // The numbers 20 and 17 pass through as 14 and 11 because --raw skips the wall check. Without
    // --raw the same region is refused, as the row "17 x 17 on a 16 x 16 bus" further down
    // expects.
    QTest::newRow("raw region no wall has") << QStringList{QStringLiteral("frame"), QStringLiteral("0x20"),
        QStringLiteral("--region"), QStringLiteral("0,0,20,20,17,17"), QStringLiteral("--raw")}
                                            << QStringLiteral("E0 10 07 02 20 00 00 14 14 11 11 00 00 00 00 00\n");
    // The largest region that passes the check: the last row and column are 15 (0F) because
    // positions count from 0, while the wall's size is a plain count, 16 (10).
    QTest::newRow("whole 16 x 16 wall") << QStringList{QStringLiteral("frame"), QStringLiteral("0x20"),
        QStringLiteral("--region"), QStringLiteral("0,0,15,15,16,16")}
                                        << QStringLiteral("E0 10 07 02 20 00 00 0F 0F 10 10 00 00 00 00 00\n");
    // For code 0x1C the data value 4 appears twice: in byte 11, its usual place, and in byte 5,
    // where it replaces the region's top, which was given as 0.
    QTest::newRow("scene recall: byte 5 is the scene") << QStringList{QStringLiteral("frame"), QStringLiteral("0x1C"),
        QStringLiteral("--region"), QStringLiteral("0,0,0,1,1,2"), QStringLiteral("--data"),
        QStringLiteral("4")} << QStringLiteral("E0 10 07 02 1C 04 00 00 01 01 02 04 00 00 00 00\n");
    // The second byte is the length of the whole frame, 7 here. The last byte is the inverted low
    // byte of the sum of those before it: E0+07+06+10+05+08 is 10A, its low byte is 0A, and
    // inverted that gives F5.
    QTest::newRow("data frame") << QStringList{QStringLiteral("data-frame"), QStringLiteral("0x10"),
        QStringLiteral("5"), QStringLiteral("--data"), QStringLiteral("8")}
                                << QStringLiteral("E0 07 06 10 05 08 F5\n");
    // Each argument is decoded on its own, and bytes that form no frame are described rather than
    // refused, so the exit code is still 0. The frame's 0-based rows 0 to 1 are printed as 1-2.
    QTest::newRow("decode a merge and garbage")
        << QStringList{QStringLiteral("decode"), QStringLiteral("E0 10 07 02 11 00 00 01 01 02 02 03 02 00 00 00"),
               QStringLiteral("FF")}
        << QStringLiteral(
               "Layout: rows 1-2, columns 1-2 of 2x2, source 3, merged, bezels 0/0 mm, input ID 0  "
               "[E0 10 07 02 11 00 00 01 01 02 02 03 02 00 00 00]\nRaw bytes: 1 bytes that are no frame  [FF]\n");
    // The right checksum for this frame is F5, so F4 must be reported as wrong while the command
    // still succeeds. The hex is accepted without spaces, and the whole JSON text is compared, so
    // the order of the keys and the compact form count as well.
    QTest::newRow("decode as JSON")
        << QStringList{QStringLiteral("decode"), QStringLiteral("--json"), QStringLiteral("E00706100508F4")}
        << QStringLiteral("{\"address\":5,\"checksumRight\":false,\"code\":16,\"data\":[8],\"hex\":\"E0 07 06 10 "
                          "05 08 F4\",\"kind\":\"data-frame\",\"known\":false,\"meaning\":\"box 5, data 08, "
                          "CHECKSUM WRONG\",\"name\":\"Unknown code 0x10\"}\n");
    // In ASCII these bytes read *5<3!, with the output before the input, which is why the text
    // says input 3 to output 5. The option --port hdmi selects this way of reading the bytes.
    QTest::newRow("decode a switcher command")
        << QStringList{QStringLiteral("decode"), QStringLiteral("--port"), QStringLiteral("hdmi"),
               QStringLiteral("2A 35 3C 33 21")}
        << QStringLiteral("HDMI/DVI switcher: input 3 to output 5, address 0 (JC_DVI)  [2A 35 3C 33 21]\n");
    // With no data the checksum directly follows the address and the length drops to 6:
    // E0+06+06+8A+01 is 177, the low byte 77 inverts to 88.
    QTest::newRow("data frame without data") << QStringList{QStringLiteral("data-frame"), QStringLiteral("0x8A"),
        QStringLiteral("1")} << QStringLiteral("E0 06 06 8A 01 88\n");
}

void TestCtl::prints()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    const auto run = ctl(arguments);
    // A failed QCOMPARE leaves the function at once, so standard error is compared first: when the
    // program refuses a command, the report then shows its message and not just a wrong exit code.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, output);
}

// Command lines that must be refused as wrong usage; the wording is left open here and pinned down
// for other cases in refusalsSayWhatIsWrong. The limits sit right next to the bad values: 256 is
// one above the largest code, and six data values are one more than a frame has room for.
void TestCtl::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no verb") << QStringList{};
    QTest::newRow("unknown verb") << QStringList{QStringLiteral("frames")};
    QTest::newRow("code too large") << QStringList{QStringLiteral("frame"), QStringLiteral("256")};
    QTest::newRow("code not a number") << QStringList{QStringLiteral("frame"), QStringLiteral("0xZZ")};
    QTest::newRow("short region") << QStringList{
        QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--region"), QStringLiteral("1,2")};
    QTest::newRow("too much data") << QStringList{
        QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--data"), QStringLiteral("1,2,3,4,5,6")};
    QTest::newRow("decode odd hex") << QStringList{QStringLiteral("decode"), QStringLiteral("E0 1")};
    QTest::newRow("decode unknown port") << QStringList{
        QStringLiteral("decode"), QStringLiteral("--port"), QStringLiteral("com3"), QStringLiteral("E0")};
    QTest::newRow("missing address") << QStringList{QStringLiteral("data-frame"), QStringLiteral("1")};
    QTest::newRow("unknown option") << QStringList{
        QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--regio"), QStringLiteral("1")};
    // The valid region is added so that the missing port is the only thing wrong. Without it the
    // row could pass because of the missing region. The + binds tighter than <<, so the two lists
    // are joined before the row receives them.
    QTest::newRow("send without a port") << QStringList{QStringLiteral("frame"), QStringLiteral("1"),
                                                QStringLiteral("--send")}
            + kOneCell;
    QTest::newRow("port without send") << QStringList{QStringLiteral("frame"), QStringLiteral("1"),
                                              QStringLiteral("--port"), QStringLiteral("1")}
            + kOneCell;
    QTest::newRow("delay index out of range")
        << QStringList{QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--send"), QStringLiteral("--port"),
               QStringLiteral("1"), QStringLiteral("--delay-index"), QStringLiteral("23")}
            + kOneCell;
}

void TestCtl::badUsage()
{
    QFETCH(QStringList, arguments);
    const auto run = ctl(arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    // Exactly one newline means one error line: no usage text after it, and no second message for
    // the same mistake.
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
}

// Refusals whose whole text matters because it tells the user what to change. Each row holds the
// arguments and the exact line expected on standard error.
void TestCtl::refusalsSayWhatIsWrong_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("negative code") << QStringList{QStringLiteral("frame"), QStringLiteral("-1")}
                                   << QStringLiteral("tessara-ctl frame: -1 is out of range: numbers are 0 or more\n");
    // Once the 0x is taken off, "+1f" is left, which common number parsers read as 31. The program
    // has to reject the sign itself, and the row would fail if it relied on such a parser alone.
    QTest::newRow("sign after 0x") << QStringList{QStringLiteral("frame"), QStringLiteral("0x+1f")}
                                   << QStringLiteral(
                                          "tessara-ctl frame: CODE must be a number from 0 to 255, not \"0x+1f\"\n");
    QTest::newRow("sign before a decimal") << QStringList{QStringLiteral("frame"),
        QStringLiteral("+5")} << QStringLiteral("tessara-ctl frame: CODE must be a number from 0 to 255, not \"+5\"\n");
    // The empty string is passed as a real argument, as a script does with an unset variable in
    // quotes. It must be refused as wrong usage, before anything is opened.
    QTest::newRow("empty device") << QStringList{QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--send"),
                                         QStringLiteral("--device"), QString()}
            + kOneCell << QStringLiteral("tessara-ctl frame: --device needs a path\n");
    // Builds the arguments for a region check, so the rows below differ in nothing but the six
    // numbers and the reason.
    const auto region = [](const char* values) {
        return QStringList{
            QStringLiteral("frame"), QStringLiteral("0x20"), QStringLiteral("--region"), QString::fromLatin1(values)};
    };
    const QString regionError = QStringLiteral("tessara-ctl frame: --region: %1 (--raw sends it anyway)\n");
    QTest::newRow("17 x 17 on a 16 x 16 bus")
        << region("0,0,20,20,17,17")
        << regionError.arg(QStringLiteral("a wall has 1 to 16 rows and 1 to 16 columns, not 17 x 17"));
    QTest::newRow("no rows") << region(
        "0,0,0,0,0,1") << regionError.arg(QStringLiteral("a wall has 1 to 16 rows and 1 to 16 columns, not 0 x 1"));
    // Positions are 0-based, so on a wall with 2 rows the largest valid bottom is 1, and 2 is the
    // first value outside.
    QTest::newRow("bottom outside the wall")
        << region("0,0,2,1,2,2")
        << regionError.arg(QStringLiteral("bottom 2 and right 1 must lie inside the 2 x 2 wall (0-based)"));
    QTest::newRow("top after bottom") << region(
        "1,0,0,1,2,2") << regionError.arg(QStringLiteral("top 1 and left 0 must not come after bottom 0 and right 1"));
    QTest::newRow("left after right") << region(
        "0,1,1,0,2,2") << regionError.arg(QStringLiteral("top 0 and left 1 must not come after bottom 1 and right 0"));
    QTest::newRow("no region") << QStringList{QStringLiteral("frame"), QStringLiteral("0x20")}
                               << QStringLiteral(
                                      "tessara-ctl frame: --region T,L,B,R,ROWS,COLS is needed (or --raw for "
                                      "six zero bytes)\n");
    // Shows the order of the checks: /dev/null alone would give "not a serial line" and exit code
    // 1, so getting the region error with exit code 2 proves the region is judged before the
    // device.
    QTest::newRow("refused before sending")
        << region("0,0,20,20,17,17")
            + QStringList{QStringLiteral("--send"), QStringLiteral("--device"), QStringLiteral("/dev/null")}
        << regionError.arg(QStringLiteral("a wall has 1 to 16 rows and 1 to 16 columns, not 17 x 17"));
}

void TestCtl::refusalsSayWhatIsWrong()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const auto run = ctl(arguments);
    QCOMPARE(run.err, error);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
}

void TestCtl::everyVerbPrintsItsUsage()
{
    // The verbs are taken from the program's own help and not from a list kept here, so a new verb
    // is covered as soon as the help shows it. Lines that begin with two spaces and the program's
    // name count as synopses, and mid(2) drops the indent.
    const auto help = ctl({QStringLiteral("--help")});
    QStringList verbs;
    for (const QString& line : help.out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("  tessara-ctl ")))
            verbs << line.mid(2);
    }
    // Guards the loop below, which would pass without checking anything if the layout of the help
    // changed and no line matched. Raise the number when verbs are added.
    QVERIFY(verbs.size() >= 11);
    for (const QString& synopsis : verbs) {
        // The second word of a synopsis is the verb. Its own help must start with the very same
        // synopsis, which keeps the general and the single help texts in step.
        const auto run = ctl({synopsis.section(QLatin1Char(' '), 1, 1), QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith(QStringLiteral("Usage: ") + synopsis + QLatin1Char('\n')), qPrintable(run.out));
        QVERIFY(run.out.contains(QStringLiteral("--help")));
    }
    // A huge argument is cut in the error line.
    const auto huge = ctl({QStringLiteral("frame"), QString(131000, QLatin1Char('1'))});
    // 131000 characters stay just below the 131072 bytes Linux usually allows for one argument, so
    // the program does start and has to deal with the text itself. The error line must stay under
    // 400 characters and end with the remark about the length.
    QCOMPARE(huge.exitCode, 2);
    QVERIFY(huge.err.size() < 400);
    QVERIFY(huge.err.endsWith(QStringLiteral(" characters)\n")));
}

// Errors found after the arguments were taken, each from its own path to stderr. DIR is a data
// folder whose settings file and scene store are folders.
void TestCtl::everyErrorLineNamesTheProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // DIR stands for a folder that does not exist yet when the rows are built; the test puts the
    // real path into both the arguments and the expected text.
    const QString unreadable = QStringLiteral("tessara-ctl: cannot read DIR/%1: not a regular file\n");
    QTest::newRow("a device that is no serial line") << QStringList{QStringLiteral("frame"), QStringLiteral("1"),
                                                            QStringLiteral("--send"), QStringLiteral("--device"),
                                                            QStringLiteral("/dev/null")}
            + kOneCell << QStringLiteral("tessara-ctl: cannot open /dev/null: not a serial line\n");
    QTest::newRow("ports, settings file unreadable")
        << QStringList{QStringLiteral("ports"), QStringLiteral("--data-dir"), QStringLiteral("DIR")}
        << unreadable.arg(QStringLiteral("MWS_Cfg.ini"));
    // A COM number can be mapped in the settings file, so that file is read before any port is
    // opened, and a failure there ends the command.
    QTest::newRow("sending on a COM number, settings file unreadable")
        << QStringList{QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--send"), QStringLiteral("--port"),
               QStringLiteral("3"), QStringLiteral("--data-dir"), QStringLiteral("DIR")}
            + kOneCell
        << unreadable.arg(QStringLiteral("MWS_Cfg.ini"));
    QTest::newRow("settings") << QStringList{QStringLiteral("settings"), QStringLiteral("--data-dir"),
        QStringLiteral("DIR")} << unreadable.arg(QStringLiteral("MWS_Cfg.ini"));
    // The settings file is a folder here too, yet the one expected line names the scene store, so
    // this verb must not stop at the settings.
    QTest::newRow("scenes") << QStringList{QStringLiteral("scenes"), QStringLiteral("--data-dir"),
        QStringLiteral("DIR")}
                            << unreadable.arg(QStringLiteral("tessara.senses"));
}

void TestCtl::everyErrorLineNamesTheProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const TempDataDir dir;
    for (const char* name : {"MWS_Cfg.ini", "tessara.senses"})
        QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(name)));
    // The replacement is case-sensitive, so DIR is filled in while the option --data-dir keeps its
    // name.
    arguments.replaceInStrings(QStringLiteral("DIR"), dir.path());
    const auto run = ctl(arguments);
    QCOMPARE(run.err, QString(error).replace(QStringLiteral("DIR"), dir.path()));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
}

// The mapped number and, as the window offers it, the virtual wall at the highest free number,
// which --port then reaches.
void TestCtl::portsListsTheMappedNumbers()
{
    QTemporaryDir dir;
    QFile settings(dir.filePath(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Ports]\r\nCOM200=/dev/ttyMapped\r\n");
    // Closing writes out what QFile still buffers; the program started next would otherwise find
    // an empty or partial file.
    settings.close();
    const auto text = ctl({QStringLiteral("ports"), QStringLiteral("--data-dir"), dir.path()});
    QCOMPARE(text.exitCode, 0);
    // Just the end of the list is compared, because the ports of the machine running the test may
    // come before these two lines.
    QVERIFY2(text.out.endsWith(QStringLiteral("COM200  /dev/ttyMapped  (mapped in the settings file)\n"
                                              "COM256  virtual  virtual wall\n")),
        qPrintable(text.out));
    const auto json
        = ctl({QStringLiteral("ports"), QStringLiteral("--json"), QStringLiteral("--data-dir"), dir.path()});
    QCOMPARE(json.exitCode, 0);
    const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QVERIFY(list.size() >= 2);
    // Counted from the end for the same reason: the virtual wall is last and the mapped number
    // comes right before it.
    const QJsonObject mapped = list.at(list.size() - 2).toObject();
    QCOMPARE(mapped.value(QStringLiteral("com")).toInt(), 200);
    QCOMPARE(mapped.value(QStringLiteral("device")).toString(), QStringLiteral("/dev/ttyMapped"));
    QCOMPARE(mapped.value(QStringLiteral("mapped")).toBool(), true);
    const QJsonObject wall = list.last().toObject();
    QCOMPARE(wall.value(QStringLiteral("com")).toInt(), 256);
    QCOMPARE(wall.value(QStringLiteral("device")).toString(), QStringLiteral("virtual"));
    QCOMPARE(wall.value(QStringLiteral("mapped")).toBool(), false);
    // With exactly two entries the first one is COM200 and is mapped. With more, the first is a
    // port of this machine, which must not be marked as mapped.
    QCOMPARE(list.first().toObject().value(QStringLiteral("mapped")).toBool(), list.size() == 2);

    const auto sent = ctl(QStringList{QStringLiteral("frame"), QStringLiteral("0x20"), QStringLiteral("--send"),
                              QStringLiteral("--port"), QStringLiteral("256"), QStringLiteral("--data-dir"), dir.path()}
        + kOneCell);
    QCOMPARE(sent.err, QString());
    QCOMPARE(sent.exitCode, 0);
    QVERIFY2(sent.out.startsWith(QStringLiteral("sent ")), qPrintable(sent.out));
}

void TestCtl::sendsOnADevice()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QByteArray received;
    // ctl() blocks until the program has ended, so a second thread reads the far end meanwhile. It
    // waits for 16 bytes, one whole frame, or gives up after 5 seconds.
    std::thread reader([&] { received = pty.read(16, 5s); });
    const auto run = ctl(
        {QStringLiteral("frame"), QStringLiteral("0x1F"), QStringLiteral("--region"), QStringLiteral("0,0,1,1,2,2"),
            QStringLiteral("--send"), QStringLiteral("--device"), QString::fromStdString(pty.devicePath())});
    // The join has to come before the comparisons. It makes the thread's write to received visible
    // here, and a failed QCOMPARE returns early, where destroying a thread that was not joined
    // would terminate the whole test program.
    reader.join();
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QString());
    QCOMPARE(received.toHex(' ').toUpper(), QByteArray("E0 10 07 02 1F 00 00 01 01 02 02 00 00 00 00 00"));
}

// Two ways to reach the virtual wall: by its name as a device, or by a COM number the settings map
// to that name. The option and its value form one argument with =, so a single column can hold
// either.
void TestCtl::sendsToTheVirtualWall_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("--device virtual") << QStringLiteral("--device=virtual") << QByteArray();
    QTest::newRow("a COM number mapped to it")
        << QStringLiteral("--port=9") << QByteArray("[Ports]\r\nCOM9=virtual\r\n");
}

void TestCtl::sendsToTheVirtualWall()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, settings);
    const TempDataDir dir(settings);
    const auto run = ctl({QStringLiteral("frame"), QStringLiteral("0x11"), QStringLiteral("--region"),
        QStringLiteral("0,0,1,1,2,2"), QStringLiteral("--data"), QStringLiteral("3,2,0,0,0"), QStringLiteral("--send"),
        target, QStringLiteral("--data-dir"), dir.path()});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // One line repeats the frame that was sent, then comes one line per panel of the 2 x 2 wall, 1
    // + 4 in all. Checking the first and the last panel shows that the merge reached both corners.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[0].startsWith(QStringLiteral("sent Layout: rows 1-2, columns 1-2 of 2x2, source 3, merged")),
        qPrintable(lines[0]));
    QVERIFY(lines[0].endsWith(QStringLiteral("[E0 10 07 02 11 00 00 01 01 02 02 03 02 00 00 00]")));
    QCOMPARE(lines[1], QStringLiteral("panel 1,1: source 3, merged rows 1-2 columns 1-2"));
    QCOMPARE(lines[4], QStringLiteral("panel 2,2: source 3, merged rows 1-2 columns 1-2"));
}

// The values "file" and "fifo" are marks, not paths: the test replaces them with something it
// creates in a temporary folder. The other paths are used as they stand.
void TestCtl::anUnusableDeviceExitsWithOne_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QStringLiteral("/nonexistent/tty") << QStringLiteral("no such device");
    QTest::newRow("pseudo-terminal multiplexer") << QStringLiteral("/dev/ptmx") << QStringLiteral("not a serial line");
    QTest::newRow("regular file") << QStringLiteral("file") << QStringLiteral("not a serial line");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("not a serial line");
}

void TestCtl::anUnusableDeviceExitsWithOne()
{
    QFETCH(QString, device);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    if (device == QStringLiteral("file"))
        QVERIFY(QFile(device = dir.filePath(device)).open(QIODevice::WriteOnly));
    else if (device == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo((device = dir.filePath(device)).toLocal8Bit().constData(), 0600), 0);
    const auto run = ctl(QStringList{QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--send"),
                             QStringLiteral("--device"), device}
        + kOneCell);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("tessara-ctl: cannot open %1: %2\n").arg(device, reason));
}

// A far end that stopped reading: the first command waits out the bounded wait, the rest are
// not tried, and the exit says so.
void TestCtl::aStalledLineExitsWithOneAtTheFirstStall()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    pty.stopLine();
    QStringList outputs;
    // A hundred outputs are too many for one command, so the program splits them into two, and the
    // count in the error line can show that it stopped at the first.
    for (int o = 101; o <= 200; ++o)
        outputs << QString::number(o);
    QElapsedTimer timer;
    timer.start();
    // Two commands with 300 ms after each.
    const auto run = ctl({QStringLiteral("multi"), QStringLiteral("44"), QStringLiteral("--input"), QStringLiteral("7"),
        QStringLiteral("--outputs"), outputs.join(QLatin1Char(',')), QStringLiteral("--send"),
        QStringLiteral("--device"), QString::fromStdString(pty.devicePath()), QStringLiteral("--delay-index"),
        QStringLiteral("8")});
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("tessara-ctl: the line stalled: 0 of 2 commands sent\n"));
    // The bounded wait is 1000 ms. The lower limit allows 50 ms for inexact timers, and the upper
    // one leaves 1.5 seconds for starting and ending the program on a slow machine.
    QVERIFY2(elapsed >= 1000 - 50 && elapsed < 1000 + 1500, qPrintable(QString::number(elapsed)));
    // The line must run again before the check: bytes held back by the stop could not arrive
    // earlier, and an empty read would prove nothing.
    pty.startLine();
    QVERIFY(pty.readAll(100ms).isEmpty()); // nothing of the abandoned frame is left to go out
}

// A pseudo-terminal the user may not open: as root, where every open succeeds, the program runs
// as the user nobody; otherwise the device loses its permissions.
void TestCtl::aDeviceTheUserMayNotUseNamesItsOwner()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    const QString device = QString::fromStdString(pty.devicePath());
    const bool root = ::geteuid() == 0;
    const passwd* nobody = ::getpwnam("nobody");
    if (root && nobody == nullptr)
        QSKIP("running as root without a user nobody to run as: EACCES cannot happen");
    // Mode 0600 shuts out the user nobody while root stays the owner. Without root the program
    // runs as the owner, so the owner's own permissions have to go too, hence 0000.
    QCOMPARE(::chmod(pty.devicePath().c_str(), root ? 0600 : 0000), 0);
    QProcess process;
    if (root) {
        // Both numbers are copied out because getpwnam returns a pointer to storage that a later
        // lookup may overwrite. The lambda then captures plain values.
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        // Runs in the child between fork and exec, so it keeps to bare system calls. The groups go
        // first: after setuid the process has lost the right to change them. _exit ends the child
        // without running the exit handlers it inherited from the test, and 99 marks this failure
        // for the check below.
        process.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(99);
        });
    }
    process.start(QStringLiteral(TESSARA_CTL),
        QStringList{
            QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--send"), QStringLiteral("--device"), device}
            + kOneCell);
    QVERIFY(process.waitForFinished(20000));
    if (process.exitCode() == 99)
        QSKIP("cannot run the program as the user nobody");
    // Owner and group differ between machines, so the expected text takes them from the device.
    // QFileInfo gives an empty string for an id without a name, and the check below stops the test
    // in that case.
    const QString group = QFileInfo(device).group();
    const QString owner = QFileInfo(device).owner();
    QVERIFY(!group.isEmpty() && !owner.isEmpty());
    // A pseudo-terminal's group (tty) opens every terminal: the user is not told to join it.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
        QStringLiteral("tessara-ctl: cannot open %1: permission denied: the device belongs to the user %2 and the "
                       "group %3, which is not one for serial lines: ask whoever runs this machine for access to it\n")
            .arg(device, owner, group));
    QCOMPARE(process.exitCode(), 1);
}

// The test program itself holds the device, so the name and process number the error line must
// show are known: test_ctl and its own process id. Renaming this test's executable changes the
// expected text.
void TestCtl::aBusyDeviceNamesTheProgramHoldingIt()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    const tessara::link::PortTable table;
    // The holder has to stay open until ctl() returns. It is declared after the table and
    // therefore destroyed before it.
    tessara::link::TSerialPort holder(table);
    QVERIFY(holder.OpenDevice(pty.devicePath(), 9600));
    const QString device = QString::fromStdString(pty.devicePath());
    const auto run = ctl(QStringList{QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--send"),
                             QStringLiteral("--device"), device}
        + kOneCell);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err,
        QStringLiteral("tessara-ctl: cannot open %1: in use by another program (test_ctl, process %2)\n")
            .arg(device)
            .arg(QCoreApplication::applicationPid()));
}

// Needs no display, since this main creates a QCoreApplication. The .moc include below has to
// stay, because the class with Q_OBJECT is defined in this .cpp and has no header for moc to read.
QTEST_GUILESS_MAIN(TestCtl)
#include "test_ctl.moc"
