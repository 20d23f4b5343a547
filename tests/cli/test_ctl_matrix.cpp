// tessara-ctl's switcher verbs as a script would use them: the model list, commands as hex,
// the reasons when nothing would be sent, bad usage, and sending with the matrix pause.

#include "support/ctl.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QProcess>
#include <QTest>

#include <thread>

using tessara::test::ctl;
using tessara::test::PtyPair;
using tessara::test::TempDataDir;
using namespace std::chrono_literals;

namespace {

// Runs the command-line tool through ctl() and checks what a script sees: the exit code, the
// standard output and the standard error. Table tests take their rows from the _data slot of the
// same name: prints() expects 0 and hex text, nothingToSend() expects 3 and a one-line reason,
// badUsage() expects 2 and a one-line message. The last test sends two commands into a
// pseudo-terminal and measures the gap between them from the times at which the chunks arrived.
QStringList args(const char* line)
{
    return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Gives 100 numbers of three digits with 99 commas, 399 characters, which the tool splits into two
// commands. The printing test and the sending test share it, so the lengths 298 and 106 in both
// depend on this range.
QString outputs101To200()
{
    QStringList outputs;
    for (int o = 101; o <= 200; ++o)
        outputs << QString::number(o);
    return outputs.join(QLatin1Char(','));
}
} // namespace

class TestCtlMatrix : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsEveryModel();
    void prints_data();
    void prints();
    void panelsAreLookedUpInTheDataDirectory();
    void aLongMultiOutputListPrintsOneCommandPerLine();
    void nothingToSend_data();
    void nothingToSend();
    void badUsage_data();
    void badUsage();
    void sendsWithTheMatrixPause();
};

void TestCtlMatrix::listsEveryModel()
{
    const auto run = ctl({QStringLiteral("models")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 142);
    QCOMPARE(lines.first(), QStringLiteral("0 VGA SAMPLEX_VGA SAMPLEX_VGA"));
    QCOMPARE(lines.last(), QStringLiteral("143 HDMI/DVI QM20_HDMI QM20_HDMI"));
    // QStringList::contains compares whole elements, so the number, the group and both names must
    // match to the letter. The two names in a line may differ, as for 49 and 71.
    for (const char* line :
        {"22 VGA VGA_MATRIX_1` VGA_MATRIX_1", "38 VGA TOPTRON_RGB TOPRRON_RGB", "49 AV SAMPLEX_AV SAMPLEX",
            "71 AV AKT_AV TIANDY_AV", "72 AV TIANDY_AV TIANDY_AV", "91 HDMI/DVI TYPE_NULL TYPE_NULL"})
        QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
}

void TestCtlMatrix::prints_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    const auto row = [](const char* tag, QStringList arguments, const char* output) {
        QTest::newRow(tag) << arguments << QString::fromLatin1(output);
    };
    // Read as ASCII this is PV03SW0712NT: id 3, input 7 and output 12, each as two digits.
    row("an output", args("matrix 0 --input 7 --output 12 --vga-id 3"), "50 56 30 33 53 57 30 37 31 32 4E 54\n");
    row("panel 0 gives output 0", args("matrix 0 --input 3 --panel 0 --vga-id 1"),
        "50 56 30 31 53 57 30 33 30 30 4E 54\n");
    row("a panel of the default table", args("matrix 0 --input 3 --panel 5 --vga-id 1"),
        "50 56 30 31 53 57 30 33 30 31 4E 54\n");
    row("all outputs", args("matrix 24 --input 3 --panel 0"), "FF 00 00 89 00 03 00 8C\n");
    // Input and output 46 both appear as 2D, which is 45, so this model counts from zero. The
    // first seven bytes add up to 196 hex; the row expects 6A last and not the low byte 96.
    row("checksum replaced", args("matrix 2 --input 46 --output 46 --vga-id 1"), "96 01 01 04 A0 2D 2D 6A\n");
    row("output groups", args("matrix 122 --input 5 --output 16"), "F0 0F 03 09 00 81 00 00 00 00 00 00 00 05\n");
    row("hex type number", args("matrix 0x2C --input 7 --output 12"), "37 2A 31 32 21\n");
    row("terminator", args("matrix 255 --input 1 --output 0"), "2E\n");
    // Built by hand because args() drops empty parts and would lose the empty list. The tool
    // accepts such a list and prints the input and a full stop, without the V of the rows below.
    row("multi, empty list",
        QStringList{QStringLiteral("multi"), QStringLiteral("44"), QStringLiteral("--input"), QStringLiteral("123"),
            QStringLiteral("--outputs"), QString()},
        "31 32 33 2E\n");
    row("multi, three outputs", args("multi 44 --input 7 --outputs 3,12,150"), "37 56 33 2C 31 32 2C 31 35 30 2E\n");
    // Both panels map to output 1, and the command keeps the duplicate: 7V1,1.
    row("multi, panels of the default table", args("multi 96 --input 7 --panels 1,2"), "37 56 31 2C 31 2E\n");
    row("SISO_AV address", args("av-address 6 --av-id 7"), "F2 00 00 21 01 07 00 27\n");
    row("HUIYU002_AV address", args("av-address 9 --av-id 7"), "F4 00 20 00 07 00 27 00\n");
}

void TestCtlMatrix::prints()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    const auto run = ctl(arguments);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, output);
}

void TestCtlMatrix::panelsAreLookedUpInTheDataDirectory()
{
    // Panel 5 has an entry for VGA and panel 2 one for DVI, so the runs below also show which
    // table a type uses: type 0 reads the VGA entry, type 96 the DVI one. Panel 1 has no entry and
    // still gives output 1.
    const TempDataDir dir("[Matrix out]\r\nMatrix_VGA_Output5=12\r\nMatrix_DVI_Output2=9\r\n");
    auto run = ctl({QStringLiteral("matrix"), QStringLiteral("0"), QStringLiteral("--input"), QStringLiteral("3"),
        QStringLiteral("--panel"), QStringLiteral("5"), QStringLiteral("--vga-id"), QStringLiteral("1"),
        QStringLiteral("--data-dir"), dir.path()});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.out, QStringLiteral("50 56 30 31 53 57 30 33 31 32 4E 54\n")); // output 12
    run = ctl({QStringLiteral("multi"), QStringLiteral("96"), QStringLiteral("--input"), QStringLiteral("7"),
        QStringLiteral("--panels"), QStringLiteral("1,2"), QStringLiteral("--data-dir"), dir.path()});
    QCOMPARE(run.out, QStringLiteral("37 56 31 2C 39 2E\n")); // outputs 1 and 9
    // A data directory that does not exist is a usage error; the tool must not fall back to the
    // default table.
    run = ctl({QStringLiteral("matrix"), QStringLiteral("0"), QStringLiteral("--input"), QStringLiteral("3"),
        QStringLiteral("--panel"), QStringLiteral("5"), QStringLiteral("--data-dir"), QStringLiteral("/nonexistent")});
    QCOMPARE(run.exitCode, 2);
}

void TestCtlMatrix::aLongMultiOutputListPrintsOneCommandPerLine()
{
    const auto run = ctl({QStringLiteral("multi"), QStringLiteral("44"), QStringLiteral("--input"), QStringLiteral("7"),
        QStringLiteral("--outputs"), outputs101To200()});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The list is split after 174. The first command has 74 outputs: 2 for 7V, 74 * 3 digits, 73
    // commas and the full stop make 298 bytes. The second has 26: 2 + 78 + 25 + 1 = 106.
    QCOMPARE(lines.size(), 2);
    // Three characters per byte, less the last blank.
    QCOMPARE(lines[0].size(), 298 * 3 - 1);
    QCOMPARE(lines[1].size(), 106 * 3 - 1);
}

void TestCtlMatrix::nothingToSend_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    const auto row = [](const char* tag, const char* line, const char* reason) {
        QTest::newRow(tag) << args(line) << QString::fromLatin1(reason);
    };
    row("a model without a command", "matrix 71 --input 3 --output 1", "AKT_AV");
    row("QM17_HDMI", "matrix 137 --input 3 --output 1", "QM17_HDMI");
    row("an unused number", "matrix 200 --input 3 --output 1", "type 200");
    row("address out of range", "matrix 0 --input 3 --output 1 --vga-id 100", "0 to 99");
    row("panel beyond the table", "matrix 0 --input 3 --panel 101", "panel");
    row("a 4 x 4 model, input 5", "matrix 101 --input 5 --output 1", "MATRIX_HDMI_1");
    row("no multi-output command", "multi 23 --input 3 --outputs 1,2", "multi-output");
    row("multi, panels beyond the table", "multi 44 --input 3 --panels 101,102", "panel");
    row("no address command", "av-address 3 --av-id 7", "GEN_AV0808");
    row("address command, address 100", "av-address 6 --av-id 100", "0 to 99");
    // The device does not exist, so an attempt to open it would fail with another message. Exit
    // code 3 with the model's name shows that the command is looked up first.
    row("nothing to send opens no port", "matrix 71 --input 3 --output 1 --send --device /nonexistent/tty", "AKT_AV");
}

void TestCtlMatrix::nothingToSend()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const auto run = ctl(arguments);
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
}

void TestCtlMatrix::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("models with an argument") << args("models 1");
    QTest::newRow("no type") << args("matrix --input 3 --output 1");
    QTest::newRow("type 256") << args("matrix 256 --input 3 --output 1");
    QTest::newRow("no input") << args("matrix 0 --output 1");
    // 65536 is one past the largest unsigned 16-bit number. The limit for outputs is lower, as the
    // row with 32768 shows.
    QTest::newRow("input 65536") << args("matrix 0 --input 65536 --output 1");
    QTest::newRow("neither output nor panel") << args("matrix 0 --input 3");
    QTest::newRow("output and panel") << args("matrix 0 --input 3 --output 1 --panel 1");
    QTest::newRow("negative output") << args("matrix 0 --input 3 --output -1");
    QTest::newRow("output beyond 16 bits") << args("matrix 0 --input 3 --output 32768");
    QTest::newRow("panel not a number") << args("matrix 0 --input 3 --panel x");
    QTest::newRow("multi, outputs and panels") << args("multi 44 --input 3 --outputs 1 --panels 1");
    QTest::newRow("multi, a bad output") << args("multi 44 --input 3 --outputs 1,x");
    QTest::newRow("av-address without a position") << args("av-address --av-id 7");
    QTest::newRow("av-address position 41") << args("av-address 41 --av-id 7");
    QTest::newRow("send without a port") << args("matrix 0 --input 3 --output 1 --send");
    // Type 71 has nothing to send and would exit with 3, but the missing port is found first and
    // gives 2.
    QTest::newRow("send without a port, nothing to send") << args("matrix 71 --input 3 --output 1 --send");
}

void TestCtlMatrix::badUsage()
{
    QFETCH(QStringList, arguments);
    const auto run = ctl(arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
}

void TestCtlMatrix::sendsWithTheMatrixPause()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    constexpr int kTotal = 298 + 106;
    std::vector<PtyPair::Chunk> chunks;
    // The reader must run before the tool starts, since ctl() returns after the tool has ended and
    // the arrival times would be lost. The main thread leaves chunks alone until join().
    std::thread reader([&] { chunks = pty.readTimed(kTotal, 10s); });
    // Delay index 8: 300 ms after each command, long enough that a reader slowed down by a
    // loaded machine still sees the two commands apart.
    const auto run = ctl({QStringLiteral("multi"), QStringLiteral("44"), QStringLiteral("--input"), QStringLiteral("7"),
        QStringLiteral("--outputs"), outputs101To200(), QStringLiteral("--send"), QStringLiteral("--device"),
        QString::fromStdString(pty.devicePath()), QStringLiteral("--delay-index"), QStringLiteral("8")});
    // Joined before the first check: a failing QCOMPARE returns from the function, and destroying
    // a std::thread that is still joinable ends the program.
    reader.join();
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QByteArray received;
    std::chrono::steady_clock::time_point firstDone{};
    std::chrono::steady_clock::time_point secondStart{};
    for (const auto& chunk : chunks) {
        // A chunk that crosses byte 298 holds the end of one command and the start of the next, so
        // no time could be measured between them.
        if (received.size() < 298 && received.size() + chunk.bytes.size() > 298)
            QFAIL("the two commands arrived in one piece, without a pause");
        // Tested before the bytes are added: with 298 received, this chunk begins the second
        // command. A zero time point stands for not yet set.
        if (received.size() == 298 && secondStart == std::chrono::steady_clock::time_point{})
            secondStart = chunk.at;
        received += chunk.bytes;
        // If the first command comes in pieces, say 200 and 98 bytes, the time of the last piece
        // counts.
        if (received.size() == 298)
            firstDone = chunk.at;
    }
    QCOMPARE(received.size(), kTotal);
    QVERIFY(received.startsWith("7V101,102,"));
    QCOMPARE(received.mid(290, 14), QByteArray("173,174.7V175,"));
    QVERIFY(received.endsWith(",199,200."));
    // The pause is 300 ms; 50 ms less is accepted because the times are those of arrival at the
    // reader.
    QVERIFY(secondStart - firstDone >= 250ms);
}

QTEST_GUILESS_MAIN(TestCtlMatrix)
#include "test_ctl_matrix.moc"
