// The session's one loading call against settings files, and its setters: each stores what
// the file keeps (a second session loaded from the same file gets it back) and announces once;
// what it believes the panels show follows the commands that went out.

#include "core/link/commandcodes.h"
#include "core/link/frames.h"
#include "core/session/session.h"

#include "support/openport.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <map>

using namespace tessara;
using namespace Qt::StringLiterals;
using session::Session;

// The action may do to the bus line what the outside world does to it.
using Action = std::function<void(tessara::session::Session&, tessara::test::PtyPair&)>;
// QTest carries table cells in QVariant, which needs the type declared here before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(Action)

namespace {

// The session values the tables name, each as a text that tells a failure plainly.
const std::map<QString, std::function<QString(Session&)>>& values()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The keys are the texts the tables use in their "value" column.
    static const std::map<QString, std::function<QString(Session&)>> all{
        {u"product type"_s, [](Session& s) { return QString::number(s.productType()); }},
        {u"merge mode"_s, [](Session& s) { return QString::number(s.mergeMode()); }},
        {u"matrix rate"_s, [](Session& s) { return u"%1 %2"_s.arg(s.matrixRateIndex()).arg(s.matrixRate()); }},
        {u"power timer"_s,
            [](Session& s) {
                // Hours and minutes are printed without padding: 7:30 to 22:05 reads as "off
                // 7:30-22:5", and the expected texts are written the same way.
                const session::PowerTimer& t = s.powerTimer();
                return u"%1 %2:%3-%4:%5"_s.arg(t.enabled ? u"on"_s : u"off"_s)
                    .arg(t.onHour)
                    .arg(t.onMinute)
                    .arg(t.offHour)
                    .arg(t.offMinute);
            }},
        {u"current scene"_s, [](Session& s) { return QString::number(s.currentScene()); }},
        {u"language"_s, [](Session& s) { return QString::number(s.language()); }},
        {u"signal type"_s, [](Session& s) { return QString::number(s.signalType()); }},
        {u"input id"_s, [](Session& s) { return QString::number(s.inputId()); }},
        {u"company"_s, [](Session& s) { return s.company(); }},
        {u"matrix"_s,
            [](Session& s) {
                const matrix::MatrixSettings& m = s.matrixSettings();
                // Each arg call fills the lowest marker still open, so the calls must follow the
                // order of the numbers. The three ids go in with one call, which keeps a "%"
                // inside one id from being taken for a marker of the next. Flags print as 0 or 1:
                // "own 001" means that only the third family has its own port.
                return u"link %1 mix %2 input %3 delay %4 types %5,%6,%7 ids %8,%9,%10 own %11%12%13"_s.arg(m.linkageOn)
                    .arg(m.mixedOn)
                    .arg(m.matrixInput)
                    .arg(m.delayIndex)
                    .arg(m.typeNumbers[0])
                    .arg(m.typeNumbers[1])
                    .arg(m.typeNumbers[2])
                    .arg(m.idTexts[0], m.idTexts[1], m.idTexts[2])
                    .arg(m.ownPorts[0])
                    .arg(m.ownPorts[1])
                    .arg(m.ownPorts[2]);
            }},
        {u"input names"_s,
            [](Session& s) {
                QStringList names;
                for (const auto& [item, name] : s.matrixInputNames())
                    names << u"%1=%2"_s.arg(item).arg(name);
                return names.join(u';');
            }},
        {u"outputs"_s,
            [](Session& s) {
                // One output of each family is read, the same three that the "outputs" row sets:
                // AV 1, VGA 100 and DVI 7. The results are dereferenced unchecked, so these
                // numbers must exist in the table.
                return u"%1 %2 %3"_s.arg(*s.outputs().output(matrix::Family::Av, 1))
                    .arg(*s.outputs().output(matrix::Family::Vga, 100))
                    .arg(*s.outputs().output(matrix::Family::Dvi, 7));
            }},
        {u"ports"_s,
            [](Session& s) {
                // Two lists in one text: ports mapped in the settings appear as "COM7=...",
                // numbers remembered for a device as "#5=...".
                QStringList ports;
                for (const auto& [com, device] : s.portTable().explicitMap())
                    ports << u"COM%1=%2"_s.arg(com).arg(QString::fromStdString(device));
                for (const auto& [com, name] : s.portTable().remembered())
                    ports << u"#%1=%2"_s.arg(com).arg(QString::fromStdString(name));
                return ports.join(u';');
            }},
    };
    return all;
}

// A misspelt name in a table row ends the program at once, with the name in the message, instead
// of looking like a wrong value.
QString valueOf(Session& session, const QString& name)
{
    const auto found = values().find(name);
    if (found == values().end())
        qFatal("no session value named %s", qPrintable(name));
    return found->second(session);
}

// What the "matrix" value reads on a session without settings; rows whose matrix keys cannot be
// read expect it too.
constexpr auto kDefaultMatrix = "link 0 mix 0 input 3 delay 0 types 3,3,3 ids 3,3,3 own 000";

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadTakesWhatTheFileHolds_data();
    void loadTakesWhatTheFileHolds();
    void anUnreadableFileLeavesTheDefaults();
    void settersStoreAndAnnounce_data();
    void settersStoreAndAnnounce();
    void matrixSettingsAreKeptNormalised();
    void sentWallTakesOnlyCommandsThatWentOut_data();
    void sentWallTakesOnlyCommandsThatWentOut();
};

void TestSession::loadTakesWhatTheFileHolds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // Puts the keys under [Normal]. Empty text stays empty, which the test takes as "write no file
    // at all"; rows for other sections are added directly.
    const auto row = [](const char* name, const QByteArray& normal, const char* value, const QString& expected) {
        const QByteArray file = normal.isEmpty() ? QByteArray() : "[Normal]\r\n" + normal;
        QTest::newRow(name) << file << QString::fromLatin1(value) << expected;
    };
    row("no file: product type", {}, "product type", u"0"_s);
    row("product type", "Product_Type=2\r\n", "product type", u"2"_s);
    row("product type out of range", "Product_Type=3\r\n", "product type", u"0"_s);
    row("product type not a number", "Product_Type=RK200\r\n", "product type", u"0"_s);
    row("merge mode", "Merge_Mode_Select=1\r\n", "merge mode", u"1"_s);
    row("matrix rate", "BaudRate_Index=9\r\nBaudRate=115200\r\n", "matrix rate", u"9 115200"_s);
    // Index 10 is just past the accepted 9 and falls back to 3. The 0 behind it is the rate
    // itself, which this file does not give.
    row("matrix rate index out of range", "BaudRate_Index=10\r\n", "matrix rate", u"3 0"_s);
    // The times are taken from the file, but Timer_Enabled=1 is not: after loading the timer is
    // off.
    row("power timer: times, never switched on",
        "Timer_Enabled=1\r\nTimer_PowerOn_H=7\r\nTimer_PowerOn_M=30\r\n"
        "Timer_PowerOff_H=22\r\nTimer_PowerOff_M=5\r\n",
        "power timer", u"off 7:30-22:5"_s);
    // 24 and 60 are the first values past an hour and a minute; both become 0.
    row("power timer hour out of range", "Timer_PowerOn_H=24\r\nTimer_PowerOff_M=60\r\n", "power timer",
        u"off 0:0-0:0"_s);
    row("current scene", "SceneID=5\r\n", "current scene", u"5"_s);
    // The scene is pulled to the nearest end, 40 to 16, whereas other numbers out of range fall
    // back to their default. A text that is no number gives scene 1.
    row("current scene past the last is the last", "SceneID=40\r\n", "current scene", u"16"_s);
    row("current scene not a number", "SceneID=five\r\n", "current scene", u"1"_s);
    row("language Chinese", "Language_Select=0\r\n", "language", u"0"_s);
    row("language unknown is English", "Language_Select=2\r\n", "language", u"1"_s);
    row("no file: signal type", {}, "signal type", u"3"_s);
    row("signal type", "Source_Select=0\r\n", "signal type", u"0"_s);
    row("signal type out of range", "Source_Select=99\r\n", "signal type", u"3"_s);
    // 60 is the highest input ID taken; 61 in the next row already gives the default 3.
    row("input id", "InputID=60\r\n", "input id", u"60"_s);
    row("input id out of range", "InputID=61\r\n", "input id", u"3"_s);
    row("input id not a number", "InputID=-\r\n", "input id", u"3"_s);
    row("company", "Company=Acme Walls\r\n", "company", u"Acme Walls"_s);
    row("no file: matrix", {}, "matrix", QString::fromLatin1(kDefaultMatrix));
    // Input 1024 and delay 22 are the highest values accepted, one below those of the next row.
    // The only own-port key is the HDMI one, hence "own 001".
    row("matrix keys",
        "MATRIX_ENABLED=1\r\nMUX_MATRIX_ENABLED=1\r\nMATRIX_INPUT_NO=1024\r\nMatrix_delay_time=22\r\n"
        "AV_MATRIX_TYPE_NO=1\r\nVGA_MATRIX_TYPE_NO=2\r\nDVI_MATRIX_TYPE_NO=1\r\nAV_MATRIX_ID=300\r\n"
        "VGA_MATRIX_ID=0\r\nDVI_MATRIX_ID=12\r\nHDMI_Matrix_Only_Enabled=1\r\n",
        "matrix", u"link 1 mix 1 input 1024 delay 22 types 1,2,1 ids 300,0,12 own 001"_s);
    // Out of range does not mean the same for each key: the input falls back to 3, the delay to 0,
    // and the model numbers to 0, although a missing model number reads as 3. The ids have no keys
    // here and keep their 3.
    row("matrix values out of their ranges",
        "MATRIX_INPUT_NO=1025\r\nMatrix_delay_time=23\r\nAV_MATRIX_TYPE_NO=999\r\nVGA_MATRIX_TYPE_NO=-1\r\n"
        "DVI_MATRIX_TYPE_NO=0\r\n",
        "matrix", u"link 0 mix 0 input 3 delay 0 types 0,0,0 ids 3,3,3 own 000"_s);
    // Text that is no number counts like a missing key, so the models read 3 here and not the 0 of
    // the row above. "5ms" is refused as a whole and not read as 5.
    row("matrix values not numbers",
        "MATRIX_INPUT_NO=x\r\nMatrix_delay_time=5ms\r\nAV_MATRIX_TYPE_NO=VGA\r\nVGA_MATRIX_ID=A1\r\n", "matrix",
        QString::fromLatin1(kDefaultMatrix));
    // Items 4 and 1023 keep their names under the number in the key. The entry "*#" leaves item 0
    // without a name, and 1024 lies past the last item.
    QTest::newRow("input names") << QByteArray(
        "[MatrixInput_Name]\r\nMatrixInput_Name_4=Camera 5\r\nMatrixInput_Name_0=*#\r\n"
        "MatrixInput_Name_1023=Last\r\nMatrixInput_Name_1024=Beyond\r\n")
                                 << u"input names"_s << u"4=Camera 5;1023=Last"_s;
    // An output out of range (-4) and one that is no number (x) both read as 1.
    QTest::newRow("outputs") << QByteArray(
        "[Matrix out]\r\nMatrix_AV_Output1=12\r\nMatrix_VGA_Output100=-4\r\nMatrix_DVI_Output7=x\r\n")
                             << u"outputs"_s << u"12 1 1"_s;
    QTest::newRow("ports") << QByteArray("[Ports]\r\nCOM7=/dev/pts/9\r\n[PortNumbers]\r\nCOM5=usb-FTDI-1\r\n")
                           << u"ports"_s << u"COM7=/dev/pts/9;#5=usb-FTDI-1"_s;

    // A file edited by hand, in GBK, with blanks, hex, signs and values past their ranges.
    QFile fixture(QStringLiteral(TESSARA_TEST_DATA "/MWS_Cfg.ini"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray edited = fixture.readAll();
    // The same file serves each of these rows, and each row checks one value of it, so a failure
    // names the value that was misread.
    const auto editedRow = [&edited](const char* value, const QString& expected) {
        QTest::addRow("hand-edited file: %s", value) << edited << QString::fromLatin1(value) << expected;
    };
    editedRow("product type", u"1"_s);
    editedRow("merge mode", u"2"_s); // a flag: any number but 0 is on
    editedRow("matrix rate", u"3 0"_s);
    editedRow("power timer", u"off 7:0-0:0"_s);
    editedRow("current scene", u"16"_s);
    editedRow("language", u"0"_s);
    editedRow("signal type", u"2"_s);
    editedRow("input id", u"3"_s);
    editedRow("matrix", u"link 0 mix 0 input 3 delay 4 types 3,3,3 ids 300,3,3 own 000"_s);
    // The names must come out as real Chinese characters, which shows that the file's GBK bytes
    // were decoded.
    editedRow("input names", u"0=摄像机1;1023=最后一路"_s);
    editedRow("outputs", u"7 1 1"_s);
    editedRow("ports", u"COM3=/dev/ttyUSB0;COM7=/tmp/tessara-test-pty"_s);
}

void TestSession::loadTakesWhatTheFileHolds()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const test::TempDataDir dir;
    if (!file.isEmpty())
        QVERIFY(dir.writeSettings(file));
    Session session(dir.path());
    // The spies are set before load, since a signal sent during loading would otherwise go
    // unnoticed.
    QSignalSpy languages(&session, &Session::languageChanged);
    QSignalSpy matrix(&session, &Session::matrixSettingsChanged);
    // Loading succeeds without a file too: the "no file" rows come through here and expect the
    // defaults.
    QVERIFY(session.load());
    QCOMPARE(valueOf(session, value), expected);
    QCOMPARE(languages.size(), 0); // before the windows: nothing is announced
    QCOMPARE(matrix.size(), 0);
}

void TestSession::anUnreadableFileLeavesTheDefaults()
{
    const test::TempDataDir dir;
    // A folder under the settings file's name: something is there but cannot be read as a file,
    // which load must report as a failure, unlike a missing file.
    QVERIFY(QDir(dir.path()).mkdir(u"MWS_Cfg.ini"_s)); // not a regular file
    Session session(dir.path());
    QVERIFY(!session.load());
    QVERIFY2(session.settings().error().contains(u"not a regular file"_s), qPrintable(session.settings().error()));
    QCOMPARE(valueOf(session, u"matrix"_s), QString::fromLatin1(kDefaultMatrix));
    QCOMPARE(session.language(), int(session::English));
}

void TestSession::settersStoreAndAnnounce_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QMetaMethod>("signal"); // invalid: none to count
    QTest::addColumn<int>("announced");
    QTest::addColumn<QString>("value");    // read back from a session loaded anew; empty: not stored
    QTest::addColumn<QString>("expected"); // ... and from this session

    // Rows that leave out the last two texts check only the signal count; the test then returns
    // before it loads a second session.
    const auto row = [](const char* name, const Action& action, const QMetaMethod& signal, int announced,
                         const QString& value = {}, const QString& expected = {}) {
        QTest::newRow(name) << action << signal << announced << value << expected;
    };
    const QMetaMethod ports = QMetaMethod::fromSignal(&Session::portsChanged);
    // A default-built QMetaMethod is invalid, and the test then makes no spy. Rows that use it
    // check only the stored value, and their 0 is not compared.
    const QMetaMethod none;
    using PtyPair = test::PtyPair;

    row(
        "open a port", [](Session& s, PtyPair&) { QVERIFY(test::openPortNow(s, link::PortRole::Bus, 3, 9600)); }, ports,
        2); // its start and its end
    // No port is open in this row, yet closing one still announces once.
    row(
        "close a port", [](Session& s, PtyPair&) { s.closePort(link::PortRole::AvMatrix); }, ports, 1);
    // pulled is captured by value because the inner lambda is called long after this one has
    // returned.
    const auto openThenCheck = [](bool pulled) {
        return [pulled](Session& s, PtyPair& bus) {
            QVERIFY(test::openPortNow(s, link::PortRole::Bus, 3, 9600));
            if (pulled)
                bus.closeMaster(); // the adapter is pulled
            s.checkPortPresent(link::PortRole::Bus);
        };
    };
    // Opening announces twice, its start and its end. Finding the port gone adds a third; in the
    // next row the port is still there and the check adds nothing.
    row("a port found gone", openThenCheck(true), ports, 3);
    row("a port still there", openThenCheck(false), ports, 2);
    row(
        "edit the wall", [](Session& s, PtyPair&) { s.editWall([](files::SceneSlot& l) { l.scene.rows = 3; }); },
        QMetaMethod::fromSignal(&Session::wallChanged), 1);
    row(
        "product type", [](Session& s, PtyPair&) { s.setProductType(2); },
        QMetaMethod::fromSignal(&Session::productTypeChanged), 1, u"product type"_s, u"2"_s);
    row(
        "language", [](Session& s, PtyPair&) { s.setLanguage(session::Chinese); },
        QMetaMethod::fromSignal(&Session::languageChanged), 1, u"language"_s, u"0"_s);
    row(
        "role", [](Session& s, PtyPair&) { s.setAdministrator(true); }, QMetaMethod::fromSignal(&Session::roleChanged),
        1);
    row(
        "power timer",
        [](Session& s, PtyPair&) {
            s.setPowerTimer({true, 6, 0, 23, 0});
        },
        QMetaMethod::fromSignal(&Session::powerTimerChanged), 1);
    row(
        "matrix settings",
        [](Session& s, PtyPair&) {
            // Flipping a flag of the current settings makes sure that the new value differs from
            // the one held.
            matrix::MatrixSettings m = s.matrixSettings();
            m.mixedOn = !m.mixedOn;
            s.setMatrixSettings(m);
        },
        QMetaMethod::fromSignal(&Session::matrixSettingsChanged), 1);
    row(
        "merge mode", [](Session& s, PtyPair&) { s.setMergeMode(1); }, none, 0, u"merge mode"_s, u"1"_s);
    row(
        "matrix rate", [](Session& s, PtyPair&) { s.setMatrixRate(9, 115200); }, none, 0, u"matrix rate"_s,
        u"9 115200"_s);
    row(
        "signal type", [](Session& s, PtyPair&) { s.setSignalType(5); }, none, 0, u"signal type"_s, u"5"_s);
    row(
        "input id", [](Session& s, PtyPair&) { s.setInputId(42); }, none, 0, u"input id"_s, u"42"_s);
    row(
        "matrix input name", [](Session& s, PtyPair&) { s.setMatrixInputName(9, u"Camera 10"_s); }, none, 0,
        u"input names"_s, u"9=Camera 10"_s);
}

void TestSession::settersStoreAndAnnounce()
{
    QFETCH(Action, action);
    QFETCH(QMetaMethod, signal);
    QFETCH(int, announced);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    test::PtyPair bus;
    QVERIFY(bus.isValid());
    // COM3 leads to the pseudo terminal made above, so the actions open a real device and can lose
    // it when its other end closes.
    const test::TempDataDir dir("[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n");
    Session session(dir.path());
    QVERIFY(session.load());
    QSignalSpy failures(&session, &Session::writeFailed);
    // Made only if the row names a signal, and after load, so that it counts nothing but what the
    // action causes.
    std::unique_ptr<QSignalSpy> spy;
    if (signal.isValid())
        spy = std::make_unique<QSignalSpy>(&session, signal);

    // A QVERIFY that fails inside the action leaves only the lambda. The failure is recorded, but
    // the lines below still run.
    action(session, bus);

    if (spy)
        QCOMPARE(spy->size(), announced);
    QCOMPARE(failures.size(), 0);
    if (value.isEmpty())
        return;
    QCOMPARE(valueOf(session, value), expected);
    // The first session is still alive here, so the value must have reached the file when the
    // setter ran and not when the session is destroyed.
    Session again(dir.path());
    QVERIFY(again.load());
    QCOMPARE(valueOf(again, value), expected);
}

// Whoever sets them (a scene load brings bytes of any value), the session holds what the
// choices can show.
void TestSession::matrixSettingsAreKeptNormalised()
{
    const test::TempDataDir dir;
    Session session(dir.path());
    matrix::MatrixSettings stored;
    // 200 lies past the end of its model list and -3 below 0; both must come back as 0, while the
    // valid 1 beside them stays.
    stored.typeNumbers = {1, 200, -3};
    // Through the setter an input out of range becomes 0, whereas the loading test expects 3 for
    // one found in the file.
    stored.matrixInput = 2000;
    stored.delayIndex = 23;
    stored.idTexts = {u"300"_s, u"x"_s, u""_s}; // address boxes keep any text
    session.setMatrixSettings(stored);
    const matrix::MatrixSettings& held = session.matrixSettings();
    QCOMPARE(held.typeNumbers, (std::array<int, 3>{1, 0, 0}));
    QCOMPARE(held.matrixInput, 0);
    QCOMPARE(held.delayIndex, 0);
    QCOMPARE(held.idTexts, stored.idTexts);
    // Model numbers run up to and including the list's size. It is read from the list so that the
    // test still holds when models are added.
    const int lastVga = static_cast<int>(matrix::modelList(matrix::Family::Vga).size());
    stored.typeNumbers = {1, lastVga, 0};
    stored.matrixInput = 1024;
    stored.delayIndex = 22;
    session.setMatrixSettings(stored);
    // With each number at a valid value or at its upper limit, nothing may be changed, and the id
    // texts come back as they were set.
    QCOMPARE(session.matrixSettings(), stored);
}

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"

void TestSession::sentWallTakesOnlyCommandsThatWentOut_data()
{
    QTest::addColumn<bool>("stopAfterFirst");
    QTest::newRow("stopped after the power off") << true;
    QTest::newRow("run to the end") << false;
}

// Power off the 1 x 1 wall, a long pause, then freeze it: stopped during the pause, the panel
// is off but not frozen, as the box really is.
void TestSession::sentWallTakesOnlyCommandsThatWentOut()
{
    QFETCH(bool, stopAfterFirst);
    test::PtyPair bus;
    QVERIFY(bus.isValid());
    const test::TempDataDir dir("[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n");
    Session session(dir.path());
    QVERIFY(session.load());
    QVERIFY(test::openPortNow(session, link::PortRole::Bus, 3, 9600));
    const link::Region wall{0, 0, 0, 0, 1, 1};
    // The stopped run needs a pause long enough for the stop to fall inside it; the other run only
    // needs a short gap before the freeze.
    const auto pause = stopAfterFirst ? std::chrono::milliseconds(5000) : std::chrono::milliseconds(10);
    const link::Bytes off = link::commandFrame(link::code::PowerOff, wall, {});
    const link::Bytes freeze = link::commandFrame(link::code::Freeze, wall, {});
    // The spy has to exist before the submit so that it cannot miss the end of the plan.
    QSignalSpy finished(&session.runner(), &link::PlanRunner::finished);
    QVERIFY(session.submit(link::Plan({{link::PortRole::Bus, off, pause}, {link::PortRole::Bus, freeze}}), u"Test"_s));
    QVERIFY(session.sentWall().panel(0, 0).on); // nothing has gone out yet

    // Reading the power off at the far end of the line proves that it has gone out. Without this
    // wait the stop could come first, and the panel would rightly stay on.
    QCOMPARE(bus.read(int(off.size())).size(), qsizetype(off.size()));
    if (stopAfterFirst)
        session.runner().stop();
    // The plan counts as finished once in both rows, whether it was stopped or ran to its end.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QTRY_VERIFY(!session.sentWall().panel(0, 0).on);
    // After a stop during the pause the freeze never went out, so frozen must be false; in the
    // full run both commands went out and it must be true.
    QCOMPARE(session.sentWall().panel(0, 0).frozen, !stopAfterFirst);
}
