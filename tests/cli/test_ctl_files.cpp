// tessara-ctl on the program's files: settings, scenes, and COM numbers through the Ports map.

#include "support/ctl.h"
#include "support/ptypair.h"

#include "core/files/settingsindex.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <sys/stat.h>

using tessara::test::ctl;
using tessara::test::PtyPair;
using namespace std::chrono_literals;

namespace {

// Checks how tessara-ctl reads the settings file and the scene store, and how a COM number finds
// its device through the settings. Most tests fill a temporary DataDir with copies of fixtures,
// with nothing, or with something that is no regular file, pass it as --data-dir and compare the
// printed lines and the exit code. A missing file counts as defaults or empty slots and succeeds,
// an unreadable one gives exit code 1, and bad arguments give 2. The settings listing reads the
// fixture folder directly, which works because the verb only prints.
const QString kFixtures = QStringLiteral(TESSARA_TEST_DATA);

// A data directory holding copies of the named fixtures under the program's file names.
struct DataDir {
    // The folder and its contents are deleted with this object, so it must outlive every run that
    // uses its path.
    QTemporaryDir dir;
    explicit DataDir(const QString& settings = QString(), const QString& store = QString())
    {
        // An empty name leaves the file out altogether. That is how the tests get a folder without
        // settings or without a store.
        if (!settings.isEmpty())
            QFile::copy(kFixtures + u'/' + settings, dir.filePath(QStringLiteral("MWS_Cfg.ini")));
        if (!store.isEmpty())
            QFile::copy(kFixtures + u'/' + store, dir.filePath(QStringLiteral("tessara.senses")));
    }
    [[nodiscard]] QString path() const { return dir.path(); }
};

// Splits output into lines. Text ending in a newline gives one empty piece at the end, which is
// dropped: "a\nb\n" becomes a and b. Just one is dropped, so a stray blank line at the end still
// fails a comparison.
QStringList lines(const QString& text)
{
    QStringList result = text.split(u'\n');
    if (!result.isEmpty() && result.back().isEmpty())
        result.pop_back();
    return result;
}

} // namespace

class TestCtlFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsShowsEveryKey_data();
    void settingsShowsEveryKey();
    void settingsWithoutAFileAreAllDefaults();
    void scenesListsEverySlot();
    void sceneShowsItsFields();
    void sceneWithoutAStore();
    void badUsage_data();
    void badUsage();
    void anUnreadableFileExitsWithOne_data();
    void anUnreadableFileExitsWithOne();
    void portNumbersGoThroughThePortsMap();
};

// Each row is one full line the listing must contain, and the line doubles as the row's name. Text
// values stand in quotes, numbers do not, and " (default)" marks a value that did not come from
// the file. The password shows as (set), without its text.
void TestCtlFiles::settingsShowsEveryKey_data()
{
    QTest::addColumn<QString>("line");
    for (const char* line : {
             "[Normal] Port = 5",
             "[Normal] VgaMatrix_Port = 3 (default)",
             "[Normal] Timer_Enabled = 0 (default)",
             "[Normal] SceneID = 16",
             "[Normal] Title = \"大屏控制系统\"",
             "[Normal] Company = \" \" (default)",
             "[Normal] Password = (set)",
             "[Normal] scene1 = \"会议室\"",
             "[Matrix out] Matrix_AV_Output1 = 7",
             "[Matrix out] Matrix_DVI_Output100 = 1 (default)",
             "[MatrixRoll3] SubRoll_In99 = 17",
             "[MatrixRoll24] Enable = 0 (default)",
             "[MatrixInput_Name] MatrixInput_Name_1023 = \"最后一路\"",
             "[SenceRoll] SenceRollInternal = \"abc\"",
             "[Ports] COM7 = \"/tmp/tessara-test-pty\"",
             "[Schedule] CatchUpHours = 12 (default)",
         })
        QTest::newRow(line) << QString::fromUtf8(line);
}

void TestCtlFiles::settingsShowsEveryKey()
{
    QFETCH(QString, line);
    // Static, so the program runs once, for the first row, and the later rows check the same
    // output. This works because the arguments do not depend on the row.
    static const auto run = ctl({QStringLiteral("settings"), QStringLiteral("--data-dir"), kFixtures});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QStringList shown = lines(run.out);
    // One line per known key, so a key that is missing or printed twice changes the count even
    // when no row asks for it. The cast gives QCOMPARE the same type on both sides.
    QCOMPARE(shown.size(), qsizetype(tessara::files::everyKey().size()));
    QVERIFY2(shown.contains(line), qPrintable(line));
    QVERIFY(!run.out.contains(QStringLiteral("123456"))); // the password is never shown
}

void TestCtlFiles::settingsWithoutAFileAreAllDefaults()
{
    DataDir data;
    const auto run = ctl({QStringLiteral("settings"), QStringLiteral("--data-dir"), data.path()});
    QCOMPARE(run.exitCode, 0);
    for (const QString& line : lines(run.out))
        QVERIFY2(line.endsWith(QStringLiteral(" (default)")), qPrintable(line));
    // These exact lines also prove that something was printed; the loop above would pass on empty
    // output.
    QVERIFY(run.out.contains(QStringLiteral("[Normal] Password = (none) (default)\n")));
    QVERIFY(run.out.contains(QStringLiteral("[Normal] Title_English = \"Tessara Control\" (default)\n")));
    QVERIFY(QDir(data.path()).isEmpty()); // reading writes nothing
}

void TestCtlFiles::scenesListsEverySlot()
{
    DataDir data(QString(), QStringLiteral("scenes-rows-200.senses"));
    const auto run = ctl({QStringLiteral("scenes"), QStringLiteral("--data-dir"), data.path()});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QStringList expected;
    // Starts with 17 empty slots and then replaces the two the fixture fills. The width 2 pads
    // single digits, giving " 4" but "17", and slot n sits at index n - 1.
    for (int n = 1; n <= 17; ++n)
        expected << QStringLiteral("%1  empty").arg(n, 2);
    // A wall has at most 16 rows, so 200 marks the slot as damaged. It is still listed with its
    // name and size, and the command succeeds, so one bad slot does not hide the others.
    expected[3] = QStringLiteral(" 4  \"broken\"  200 × 3 (damaged: treated as empty)");
    expected[4] = QStringLiteral(" 5  \"大厅\"  2 × 3");
    QCOMPARE(lines(run.out), expected);
}

void TestCtlFiles::sceneShowsItsFields()
{
    DataDir data(QStringLiteral("MWS_Cfg.ini"), QStringLiteral("scenes-rows-200.senses")); // product type 1
    const auto run = ctl({QStringLiteral("scene"), QStringLiteral("5"), QStringLiteral("--data-dir"), data.path()});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    // Panels are numbered row by row: with 3 columns, row 2, column 2 is panel (2 - 1) * 3 + 2 =
    // 5. The matrix inputs 1024 and -1 are expected in the output as numbers, neither refused nor
    // replaced.
    const QStringList expected{
        QStringLiteral("slot 5"),
        QStringLiteral("name: \"大厅\""),
        QStringLiteral("size: 2 × 3"),
        QStringLiteral("panel 1 (row 1, column 1): source 8 HDMI, matrix input 1"),
        QStringLiteral("panel 2 (row 1, column 2): source 9 DVI, matrix input 2"),
        QStringLiteral("panel 3 (row 1, column 3): source 6 VGA, matrix input 3"),
        QStringLiteral("panel 4 (row 2, column 1): source 10 AV1, matrix input 0"),
        QStringLiteral("panel 5 (row 2, column 2): source 11 AV2, matrix input 1024"),
        QStringLiteral("panel 6 (row 2, column 3): source 16 AUTO, matrix input -1"),
        QStringLiteral("matrix input: 3"),
        QStringLiteral("matrix linkage: on"),
        QStringLiteral("mixed matrix: off"),
        QStringLiteral("delay index: 4"),
        QStringLiteral("matrix types: AV 3, VGA 5, DVI 7"),
        QStringLiteral("matrix addresses: AV 44, VGA 2, DVI 1"),
    };
    QCOMPARE(lines(run.out), expected);

    const auto damaged = ctl({QStringLiteral("scene"), QStringLiteral("4"), QStringLiteral("--data-dir"), data.path()});
    // The matrix input directly follows the size, so no panels are listed for a damaged scene,
    // while its other fields are still shown.
    QVERIFY(damaged.out.contains(QStringLiteral("size: 200 × 3 (damaged: treated as empty)\nmatrix input: 1\n")));
}

// Without a store a slot reads as empty, with no error. Slot 17 carries the extra label "last
// state", and the list still has all 17 lines.
void TestCtlFiles::sceneWithoutAStore()
{
    DataDir data;
    const auto run = ctl({QStringLiteral("scene"), QStringLiteral("17"), QStringLiteral("--data-dir"), data.path()});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.startsWith(QStringLiteral("slot 17 (last state)\nname: \"\"\nsize: empty\nmatrix input: 0\n")));
    const auto list = ctl({QStringLiteral("scenes"), QStringLiteral("--data-dir"), data.path()});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.out.count(QStringLiteral("  empty\n")), 17);
}

// Slots run from 1 to 17, so 0 and 18 are the nearest wrong values. A data folder that does not
// exist is a usage error, unlike an existing folder without files, which gives the defaults.
void TestCtlFiles::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString dir = kFixtures;
    const QString flag = QStringLiteral("--data-dir");
    QTest::newRow("slot 0") << QStringList{QStringLiteral("scene"), QStringLiteral("0"), flag, dir};
    QTest::newRow("slot 18") << QStringList{QStringLiteral("scene"), QStringLiteral("18"), flag, dir};
    QTest::newRow("slot not a number") << QStringList{QStringLiteral("scene"), QStringLiteral("five"), flag, dir};
    QTest::newRow("no slot") << QStringList{QStringLiteral("scene"), flag, dir};
    QTest::newRow("scenes takes no argument") << QStringList{QStringLiteral("scenes"), QStringLiteral("3"), flag, dir};
    QTest::newRow("no such data folder") << QStringList{
        QStringLiteral("settings"), flag, QStringLiteral("/nonexistent/tessara")};
    QTest::newRow("data folder without a value") << QStringList{QStringLiteral("settings"), flag};
}

void TestCtlFiles::badUsage()
{
    QFETCH(QStringList, arguments);
    const auto run = ctl(arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
}

void TestCtlFiles::anUnreadableFileExitsWithOne_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    const QString settings = QStringLiteral("MWS_Cfg.ini");
    const QString store = QStringLiteral("tessara.senses");
    // Three things that can be opened but are no regular file, each tried for both files. "zero"
    // is a link to /dev/zero, which never ends, so reading up to the end of the file would not
    // finish.
    for (const QString& kind : {QStringLiteral("folder"), QStringLiteral("fifo"), QStringLiteral("zero")}) {
        QTest::addRow("scenes, store is a %s", qPrintable(kind)) << QStringLiteral("scenes") << store << kind;
        QTest::addRow("settings, file is a %s", qPrintable(kind)) << QStringLiteral("settings") << settings << kind;
    }
    QTest::newRow("scene 1, store is a fifo") << QStringLiteral("scene") << store << QStringLiteral("fifo");
}

// Refused at once with the file and the reason on one line; a FIFO no longer hangs the tool.
void TestCtlFiles::anUnreadableFileExitsWithOne()
{
    QFETCH(QString, verb);
    QFETCH(QString, file);
    QFETCH(QString, kind);
    DataDir data;
    const QString path = QDir(data.path()).filePath(file);
    if (kind == QStringLiteral("folder"))
        QVERIFY(QDir(data.path()).mkdir(file));
    else if (kind == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    QStringList arguments{verb, QStringLiteral("--data-dir"), data.path()};
    // scene needs a slot right after the verb. Without it the program would stop at the arguments
    // with exit code 2 and not reach the file.
    if (verb == QStringLiteral("scene"))
        arguments.insert(1, QStringLiteral("1"));
    const auto run = ctl(arguments);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.count(u'\n'), 1);
    QVERIFY2(run.err.contains(path + QStringLiteral(": not a regular file")), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestCtlFiles::portNumbersGoThroughThePortsMap()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    DataDir data;
    QFile ini(QDir(data.path()).filePath(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // COM250 is written with spaces around the = and Port without, so the map must be found in
    // either style. Port=3 is there as well, and the number given with --port has to win over it.
    ini.write("[Normal]\r\nPort=3\r\n\r\n[Ports]\r\nCOM250 = " + QByteArray::fromStdString(pty.devicePath()) + "\r\n");
    ini.close();
    // Leaves out --data-dir, so both runs below use the same command and differ in nothing but the
    // folder.
    const QStringList frame{QStringLiteral("frame"), QStringLiteral("0x1F"), QStringLiteral("--region"),
        QStringLiteral("0,0,1,1,2,2"), QStringLiteral("--send"), QStringLiteral("--port"), QStringLiteral("250")};

    QByteArray received;
    std::thread reader([&] { received = pty.read(16, 5s); });
    const auto run = ctl(frame + QStringList{QStringLiteral("--data-dir"), data.path()});
    // Joined before the first check, because a failed check returns from the function and a
    // running thread must not be destroyed.
    reader.join();
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(received.toHex(' ').toUpper(), QByteArray("E0 10 07 02 1F 00 00 01 01 02 02 00 00 00 00 00"));

    DataDir withoutMap;
    // Without the map, 250 leads to no device: the arguments are valid, so the exit code is 1 and
    // not 2, and the error names the number the user typed.
    const auto unmapped = ctl(frame + QStringList{QStringLiteral("--data-dir"), withoutMap.path()});
    QCOMPARE(unmapped.exitCode, 1);
    QVERIFY(unmapped.err.contains(QStringLiteral("COM250")));
}

QTEST_GUILESS_MAIN(TestCtlFiles)
#include "test_ctl_files.moc"
