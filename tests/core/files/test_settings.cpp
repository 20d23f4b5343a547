// The settings as the program reads and writes them, against a settings file the Windows
// version wrote and its owner edited by hand.

#include "core/files/gbk.h"
#include "core/files/settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tessara::files;

Q_DECLARE_METATYPE(tessara::files::Setting)
Q_DECLARE_METATYPE(QStringConverter::Encoding)

namespace {

// TESSARA_TEST_DATA must be a string literal set by the build, since it is joined to the file name
// at compile time. Tests that write work on a WorkCopy, so this file stays the same for the
// others.
const QString kFixture = QStringLiteral(TESSARA_TEST_DATA "/MWS_Cfg.ini");

// A file that cannot be opened gives the same empty array as an empty file, so an empty result
// alone does not prove that the file exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY returns only from this helper: the test is marked as failed, but the caller goes on.
    // The file is closed when the helper returns, so the bytes are in place before a Settings
    // object loads them.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A copy of a fixture in a fresh folder.
struct WorkCopy {
    // Must stay declared before path, whose initializer asks it for a file name; members are
    // initialized in order of declaration. The folder is deleted with the object, so path is of
    // use only while the WorkCopy lives.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("MWS_Cfg.ini"));
    explicit WorkCopy(const QString& fixture = kFixture) { QFile::copy(fixture, path); }
};

QString fixture(const char* name)
{
    return QStringLiteral(TESSARA_TEST_DATA "/") + QLatin1StringView(name);
}

// The fixture as Windows Notepad saves it in each Unicode form.
void unicodeFixtures()
{
    // Columns and rows go to the table of the test now being prepared, which is why two _data
    // slots can share this function.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringConverter::Encoding>("encoding");
    QTest::newRow("UTF-16 LE") << fixture("MWS_Cfg-utf16le.ini") << QStringConverter::Utf16LE;
    QTest::newRow("UTF-16 BE") << fixture("MWS_Cfg-utf16be.ini") << QStringConverter::Utf16BE;
    QTest::newRow("UTF-8") << fixture("MWS_Cfg-utf8.ini") << QStringConverter::Utf8;
}

// The index keeps each default as UTF-8 text, also for integers. The conversion goes by the stated
// length and does not look for a closing NUL.
QString fallbackOf(const SettingEntry& entry)
{
    return QString::fromUtf8(entry.fallback.data(), static_cast<qsizetype>(entry.fallback.size()));
}

} // namespace

// Tests Settings through real files: load() reads the file into memory, integer(), text() and
// flag() answer from there, and edit() collects changes that commit() writes in one go. The
// reading tests take the fixture as it is, the writing tests a copy or a fresh folder. Many
// writing tests check both sides, the bytes left on disk and the values the object or a second
// Settings then gives. Each test makes its own objects, so no order between them matters.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheWindowsFile_data();
    void readsTheWindowsFile();
    void aMissingFileGivesEveryDefault();
    void theFileIsReadOnce();
    void integersThatAreNotDecimalGiveTheDefault_data();
    void integersThatAreNotDecimalGiveTheDefault();
    void sceneIdIsReadWithinOneToSixteen_data();
    void sceneIdIsReadWithinOneToSixteen();
    void timedPowerIsOffAfterStartUpUntilSwitchedOn();
    void writingChangesOnlyTheKeysWritten();
    void everyKeyOfTheIndexRoundTrips();
    void aReadOnlyFileOrFolderIsLeftAsItWas_data();
    void aReadOnlyFileOrFolderIsLeftAsItWas();
    void theDataFolderIsMadeByTheFirstWrite();
    void aKeyOutsideItsFamilyIsRefused();
    void portsSectionFeedsThePortTable();
    void rememberedPortNumbersAreKeptAcrossRuns();
    void namesThatOnlyLookLikeAKeyAreNone_data();
    void namesThatOnlyLookLikeAKeyAreNone();
    void unicodeFilesReadAsTheGbkFile_data() { unicodeFixtures(); }
    void unicodeFilesReadAsTheGbkFile();
    void unicodeFilesAreWrittenInTheirOwnEncoding_data() { unicodeFixtures(); }
    void unicodeFilesAreWrittenInTheirOwnEncoding();
    void aFileOfUnknownEncodingIsNeverWritten_data();
    void aFileOfUnknownEncodingIsNeverWritten();
    void writingASecretMakesTheFileTheOwnersOnly_data();
    void writingASecretMakesTheFileTheOwnersOnly();
};

// n and m select a member of a family of keys, as in roll group n, panel m, and are 0 where a key
// has no number. isDefault shows whether the file supplied the value, which the value alone cannot
// tell when it equals the default.
void TestSettings::readsTheWindowsFile_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("m");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("isDefault");
    const auto row = [](const char* name, Setting s, int n, int m, QVariant v, bool d) {
        QTest::newRow(name) << s << n << m << v << d;
    };
    // The file has the name in two spellings, and the first line counts, as for any duplicate
    // without regard to case.
    row("first of Port and PORT", Setting::Port, 0, 0, 5, false);
    row("absent: default", Setting::VgaMatrixPort, 0, 0, 3, true);
    row("address beyond a byte", Setting::AvMatrixId, 0, 0, 300, false);
    row("blanks around name and value", Setting::SourceSelect, 0, 0, 2, false);
    row("letters: default", Setting::InputId, 0, 0, 3, true);
    row("hex: default", Setting::BaudRate, 0, 0, 0, true);
    // The stored number comes back as it is: integer() gives 2, not 1.
    row("flag with 2 is on", Setting::MergeModeSelect, 0, 0, 2, false);
    row("minute 75: default", Setting::TimerPowerOnMinute, 0, 0, 0, true);
    row("hour 7", Setting::TimerPowerOnHour, 0, 0, 7, false);
    row("product type 1", Setting::ProductType, 0, 0, 1, false);
    row("matrix input 2000: default", Setting::MatrixInputNo, 0, 0, 3, true);
    // Out of range has two outcomes. The scene number is moved to the nearest end and still counts
    // as read from the file, while the matrix input 2000 above is dropped for the default.
    row("scene 40 read as 16", Setting::SceneId, 0, 0, 16, false);
    row("language 0", Setting::LanguageSelect, 0, 0, 0, false);
    row("delay +4", Setting::MatrixDelayTime, 0, 0, 4, false);
    row("Chinese title", Setting::Title, 0, 0, QStringLiteral("大屏控制系统"), false);
    row("English title", Setting::TitleEnglish, 0, 0, QStringLiteral("Lobby Wall"), false);
    row("company: one blank", Setting::Company, 0, 0, QStringLiteral(" "), true);
    row("logo", Setting::UserLogo, 0, 0, QStringLiteral("12345"), true);
    row("scene 1 name", Setting::SceneName, 1, 0, QStringLiteral("会议室"), false);
    // All scenes share one default, so scene 5 also answers "Sence1". The spelling is part of the
    // expected value.
    row("scene 5 unnamed", Setting::SceneName, 5, 0, QStringLiteral("Sence1"), true);
    row("output of panel 1", Setting::MatrixAvOutput, 1, 0, 7, false);
    // 70000 is beyond 65535 and so gives the default 1, while the -2 in the next row is in range
    // and is kept.
    row("output 70000 is no 16-bit value", Setting::MatrixAvOutput, 2, 0, 1, true);
    row("negative output", Setting::MatrixVgaOutput, 3, 0, -2, false);
    row("output of panel 100", Setting::MatrixDviOutput, 100, 0, 1, true);
    row("roll group 3 on", Setting::RollEnable, 3, 0, 1, false);
    row("roll group 3 counter", Setting::RollCounter, 3, 0, 12, false);
    row("roll group 3 panel 0", Setting::RollInput, 3, 0, 5, false);
    row("roll group 3 panel 99", Setting::RollInput, 3, 99, 17, false);
    row("roll group 4 panel 0", Setting::RollInput, 4, 0, 0, true);
    row("roll interval", Setting::RollTimeInterval, 0, 0, QStringLiteral("15"), false);
    row("input name 0", Setting::MatrixInputName, 0, 0, QStringLiteral("摄像机1"), false);
    // The same text as the default, but stored in the file, so isDefault is false. Input 500 below
    // gives the same text with isDefault true.
    row("input name 1 kept as no name", Setting::MatrixInputName, 1, 0, QStringLiteral("*#"), false);
    row("input name 1023", Setting::MatrixInputName, 1023, 0, QStringLiteral("最后一路"), false);
    row("input name 500 absent", Setting::MatrixInputName, 500, 0, QStringLiteral("*#"), true);
    row("scene poll list", Setting::SceneRollList, 0, 0, 5, false);
    // This interval is a text setting, so letters are not refused as they are for an integer such
    // as InputId.
    row("scene poll interval text as stored", Setting::SceneRollInterval, 0, 0, QStringLiteral("abc"), false);
    row("COM7 device", Setting::PortDevice, 7, 0, QStringLiteral("/tmp/tessara-test-pty"), false);
}

void TestSettings::readsTheWindowsFile()
{
    QFETCH(Setting, setting);
    QFETCH(int, n);
    QFETCH(int, m);
    QFETCH(QVariant, value);
    QFETCH(bool, isDefault);
    Settings settings(kFixture);
    QVERIFY(settings.load());
    const SettingKey key(setting, n, m);
    // The type of the expected value picks the accessor: a row with an int tests integer(), a row
    // with a QString tests text().
    if (value.typeId() == QMetaType::Int)
        QCOMPARE(settings.integer(key), value.toInt());
    else
        QCOMPARE(settings.text(key), value.toString());
    QCOMPARE(settings.isDefault(key), isDefault);
}

void TestSettings::aMissingFileGivesEveryDefault()
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("MWS_Cfg.ini")));
    // A missing file is no error: load() succeeds, and the check at the end shows that it has not
    // created the file either.
    QVERIFY(settings.load());
    for (const SettingKey& key : everyKey()) {
        const SettingEntry& entry = entryOf(key.setting);
        QVERIFY(settings.isDefault(key));
        // Defaults are text in the index, so an integer is turned into text for the comparison.
        // This also checks that the default of each integer setting is a plain decimal number.
        if (entry.type == SettingType::Text)
            QCOMPARE(settings.text(key), fallbackOf(entry));
        else
            QCOMPARE(QString::number(settings.integer(key)), fallbackOf(entry));
    }
    // A first start: English, bus port 3, signal type and input ID item 3, delay 0, timer off.
    QCOMPARE(settings.integer(Setting::LanguageSelect), 1);
    QCOMPARE(settings.integer(Setting::Port), 3);
    QCOMPARE(settings.integer(Setting::SourceSelect), 3);
    QCOMPARE(settings.integer(Setting::InputId), 3);
    QCOMPARE(settings.integer(Setting::MatrixDelayTime), 0);
    QVERIFY(!settings.flag(Setting::TimerEnabled));
    QCOMPARE(settings.text(Setting::TitleEnglish), QStringLiteral("Tessara Control"));
    QCOMPARE(settings.text(Setting::UserLogo), QStringLiteral("12345"));
    QVERIFY(!QFile::exists(settings.filePath()));
}

void TestSettings::theFileIsReadOnce()
{
    WorkCopy copy;
    Settings settings(copy.path);
    QVERIFY(settings.load());
    // With the file gone, a right answer can come only from memory. The keys asked for include the
    // last input name, so a reader that fetched values on demand would fail.
    QVERIFY(QFile::remove(copy.path));
    QCOMPARE(settings.integer(Setting::Port), 5);
    QCOMPARE(settings.text({Setting::MatrixInputName, 1023}), QStringLiteral("最后一路"));
}

void TestSettings::integersThatAreNotDecimalGiveTheDefault_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << QByteArray("12") << 12;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("minus sign") << QByteArray("-4") << -4;
    QTest::newRow("blanks around") << QByteArray("  42 ") << 42;
    // The whole value must be a number. Reading only the leading digits would give 12 here and 0
    // for the hex row, but both give the default 3.
    QTest::newRow("trailing letters") << QByteArray("12abc") << 3;
    QTest::newRow("hex") << QByteArray("0x1F") << 3;
    QTest::newRow("fraction") << QByteArray("1.5") << 3;
    QTest::newRow("empty") << QByteArray("") << 3;
    // 99999999999 is above 2147483647, the largest int. It gives the default and is neither cut to
    // 32 bits nor moved to the limit.
    QTest::newRow("beyond 32 bits") << QByteArray("99999999999") << 3;
    // These are digits in Unicode but not in ASCII, so a parser that accepts every Unicode digit
    // would wrongly return 12.
    QTest::newRow("full-width digits") << toGbk(u"１２") << 3;
}

void TestSettings::integersThatAreNotDecimalGiveTheDefault()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, value);
    WorkCopy copy;
    // Replaces the copied fixture with a file of one key, so nothing else in it can affect the
    // result.
    putFile(copy.path, "[Normal]\r\nAV_MATRIX_ID=" + stored + "\r\n");
    Settings settings(copy.path);
    QVERIFY(settings.load());
    QCOMPARE(settings.integer(Setting::AvMatrixId), value);
}

// Numbers outside 1 to 16 go to the nearer end: 17 and 40 become 16, 0 and -3 become 1. Letters
// also give 1, but as the default and not as a limit.
void TestSettings::sceneIdIsReadWithinOneToSixteen_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("sceneId");
    QTest::newRow("7") << QByteArray("7") << 7;
    QTest::newRow("17 after a normal exit") << QByteArray("17") << 16;
    QTest::newRow("40") << QByteArray("40") << 16;
    QTest::newRow("0") << QByteArray("0") << 1;
    QTest::newRow("-3") << QByteArray("-3") << 1;
    QTest::newRow("letters") << QByteArray("x") << 1;
}

void TestSettings::sceneIdIsReadWithinOneToSixteen()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, sceneId);
    WorkCopy copy;
    putFile(copy.path, "[Normal]\r\nSceneID=" + stored + "\r\n");
    Settings settings(copy.path);
    QVERIFY(settings.load());
    QCOMPARE(settings.integer(Setting::SceneId), sceneId);
}

// The stored 1 is ignored by each load(), so timed power has to be switched on anew in each run.
// The second load() on the same object stands for a restart: it must drop the 1 that commit() has
// just put in memory and on disk.
void TestSettings::timedPowerIsOffAfterStartUpUntilSwitchedOn()
{
    WorkCopy copy; // holds Timer_Enabled=1
    Settings settings(copy.path);
    QVERIFY(settings.load());
    QVERIFY(!settings.flag(Setting::TimerEnabled));
    QVERIFY(settings.isDefault(Setting::TimerEnabled));
    QVERIFY(settings.edit().set(Setting::TimerEnabled, 1).commit());
    QVERIFY(settings.flag(Setting::TimerEnabled));
    QVERIFY(settings.load()); // the next start
    QVERIFY(!settings.flag(Setting::TimerEnabled));
}

void TestSettings::writingChangesOnlyTheKeysWritten()
{
    WorkCopy copy;
    const QByteArray before = contents(copy.path);
    Settings settings(copy.path);
    QVERIFY(settings.load());
    // The batch mixes two existing keys with two that the file lacks, and ASCII with Chinese text,
    // so one commit covers replacing, adding and encoding.
    QVERIFY(settings.edit()
                .set(Setting::Port, 8)
                .set({Setting::SceneName, 1}, QStringLiteral("大堂"))
                .set({Setting::MatrixAvOutput, 5}, 12)
                .set(Setting::CompanyWebsite, QStringLiteral("https://example.org/墙"))
                .commit());

    // The expected file is made from the original bytes, so anything else the write touched shows
    // up as a difference. The search is case-sensitive, so the second spelling, PORT, is not
    // replaced.
    QByteArray expected = before;
    expected.replace("Port=5\r\n", "Port=8\r\n");
    expected.replace("scene1=" + toGbk(u"会议室"), "scene1=" + toGbk(u"大堂"));
    // A key the file lacks goes below the last key of its section. Password and Matrix_VGA_Output3
    // are those last keys in the fixture, so a key added below them there means a change here.
    expected.replace(
        "Password=123456\r\n", "Password=123456\r\nCompanyWebsite=https://example.org/" + toGbk(u"墙") + "\r\n");
    expected.replace("Matrix_VGA_Output3=-2\r\n", "Matrix_VGA_Output3=-2\r\nMatrix_AV_Output5=12\r\n");
    QCOMPARE(contents(copy.path), expected);

    // The object that wrote answers with the new value without another load(). The second object
    // then proves that the file says the same.
    QCOMPARE(settings.integer(Setting::Port), 8);
    Settings reread(copy.path);
    QVERIFY(reread.load());
    QCOMPARE(reread.text({Setting::SceneName, 1}), QStringLiteral("大堂"));
    QCOMPARE(reread.text(Setting::CompanyWebsite), QStringLiteral("https://example.org/墙"));
    QCOMPARE(reread.integer({Setting::MatrixAvOutput, 5}), 12);
    QVERIFY(reread.text({Setting::SceneName, 2}).endsWith(QStringLiteral("ab"))); // not GBK: shown, kept
    // The literal is split because a hex escape takes every hex digit that follows: "\xffab" would
    // be read as one character too large for a byte.
    QVERIFY(contents(copy.path).contains("scene2=\x81\x20\xff"
                                         "ab\r\n"));
}

void TestSettings::everyKeyOfTheIndexRoundTrips()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MWS_Cfg.ini"));
    const std::vector<SettingKey> keys = everyKey();
    // A lower bound of 1024 + 2500 + 300 = 3824 keys. If everyKey() came back empty or short, the
    // loops below would pass without testing much.
    QVERIFY(keys.size() > 1024 + 25 * 100 + 300);
    // Gives members different values where the range allows, so that mixed-up keys show. Text for
    // group 3, panel 99 is "值3-99", which needs an encoding beyond ASCII. For an integer the sum
    // 102 is moved into min to max, since a value outside could come back as something else.
    const auto wanted = [](const SettingKey& key, const SettingEntry& entry) {
        return entry.type == SettingType::Text
            ? QStringLiteral("值%1-%2").arg(key.n).arg(key.m)
            : QString::number(std::max(entry.min, std::min(entry.max, key.n + key.m)));
    };
    Settings settings(path);
    QVERIFY(settings.load());
    auto batch = settings.edit();
    for (const SettingKey& key : keys) {
        const SettingEntry& entry = entryOf(key.setting);
        if (entry.type == SettingType::Text)
            batch.set(key, wanted(key, entry));
        else
            batch.set(key, wanted(key, entry).toInt());
    }
    QVERIFY(batch.commit());

    Settings reread(path);
    QVERIFY(reread.load());
    // Compares order as well as content: each key must be found in the file once, in the order of
    // the index.
    QCOMPARE(reread.keysInFile(), keys);
    for (const SettingKey& key : keys) {
        const SettingEntry& entry = entryOf(key.setting);
        // Such a setting loads as its default whatever the file says, so there is no written value
        // to compare. That its key reached the file is covered by the keysInFile() check above.
        if (entry.defaultAtStart)
            continue;
        const QString value = entry.type == SettingType::Text ? reread.text(key) : QString::number(reread.integer(key));
        QCOMPARE(value, wanted(key, entry));
    }
}

void TestSettings::aReadOnlyFileOrFolderIsLeftAsItWas_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only folder") << true;
}

// Locks either the file or its folder, tries to write and expects a refusal that changes neither
// disk nor memory. The two cases differ: a write-protected file could still be replaced by
// renaming a new one over it if the folder allows writing, so commit() has to respect the file's
// own mode.
void TestSettings::aReadOnlyFileOrFolderIsLeftAsItWas()
{
    QFETCH(bool, folder);
    WorkCopy copy;
    const QByteArray before = contents(copy.path);
    const QString locked = folder ? copy.dir.path() : copy.path;
    const auto permissions = QFile::permissions(locked);
    // The execute bit matters in the folder case: without it the folder could not be entered and
    // the file inside not be read.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ReadOther));
    Settings settings(copy.path);
    QVERIFY(settings.load());
    const bool written = settings.edit().set(Setting::Port, 9).commit();
    // Permissions are put back before the first check of the result. A failing QVERIFY leaves the
    // function at once, and the temporary folder could then not be removed.
    QFile::setPermissions(locked, permissions);
    QVERIFY(!written);
    QCOMPARE(settings.integer(Setting::Port), 5);
    QCOMPARE(contents(copy.path), before);
    // Looks for leftovers of the failed write. Hidden files are listed too, as a temporary file
    // may have a name that begins with a dot.
    QCOMPARE(QDir(copy.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("MWS_Cfg.ini")});
}

void TestSettings::theDataFolderIsMadeByTheFirstWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/tessara/MWS_Cfg.ini"));
    Settings settings(path);
    QVERIFY(settings.load());
    QVERIFY(settings.edit().set(Setting::LanguageSelect, 0).commit());
    // Both missing folder levels are made by commit(), not by load(). The new file holds just the
    // key that was set, without the defaults of the others.
    QCOMPARE(contents(path), QByteArray("[Normal]\r\nLanguage_Select=0\r\n"));
}

void TestSettings::aKeyOutsideItsFamilyIsRefused()
{
    WorkCopy copy;
    const QByteArray before = contents(copy.path);
    Settings settings(copy.path);
    QVERIFY(settings.load());
    // Reading a scene number above 16 is harmless and gives the family's default. Only writing
    // such a key is refused.
    QCOMPARE(settings.text({Setting::SceneName, 17}), QStringLiteral("Sence1"));
    QVERIFY(settings.isDefault({Setting::RollInput, 25, 0}));
    // One key outside its family refuses the whole batch: Port=4 is valid and comes first, yet it
    // must not reach the file.
    QVERIFY(!settings.edit().set(Setting::Port, 4).set({Setting::SceneName, 17}, QStringLiteral("x")).commit());
    QCOMPARE(contents(copy.path), before);
    QVERIFY(settings.edit().set(Setting::Port, 4).commit()); // the refused batch left nothing behind
}

// Checks the map that Settings hands over and then the lookup in the table that takes it, so a
// change in how either side counts ports would show.
void TestSettings::portsSectionFeedsThePortTable()
{
    Settings settings(kFixture);
    QVERIFY(settings.load());
    const tessara::link::PortTable::ExplicitMap expected{{3, "/dev/ttyUSB0"}, {7, "/tmp/tessara-test-pty"}};
    QCOMPARE(settings.portMap(), expected);
    tessara::link::PortTable table;
    table.setExplicitMap(settings.portMap());
    QCOMPARE(table.deviceFor(7), std::string("/tmp/tessara-test-pty"));
}

void TestSettings::rememberedPortNumbersAreKeptAcrossRuns()
{
    WorkCopy copy;
    using tessara::link::PortTable;
    {
        // The inner block ends the first object's life, so the numbers read below can come only
        // from the file.
        Settings settings(copy.path);
        QVERIFY(settings.load());
        QVERIFY(settings.rememberedPorts().empty());
        QVERIFY(settings.rememberPorts({{2, "usb-Maker_A-port0"}, {5, "serial B7"}}));
        // B moved from 5 to 4: its old number is forgotten.
        QVERIFY(settings.rememberPorts({{2, "usb-Maker_A-port0"}, {4, "serial B7"}}));
    }
    const QByteArray written = contents(copy.path);
    Settings settings(copy.path);
    QVERIFY(settings.load());
    QCOMPARE(settings.rememberedPorts(), (PortTable::Remembered{{2, "usb-Maker_A-port0"}, {4, "serial B7"}}));
    // Giving back the list just read must succeed without changing a byte, so it can be done at
    // every start.
    QVERIFY(settings.rememberPorts(settings.rememberedPorts()));
    QCOMPARE(contents(copy.path), written); // nothing new: nothing written
    // The explicit map is another section, left as it was.
    QCOMPARE(settings.portMap(), (PortTable::ExplicitMap{{3, "/dev/ttyUSB0"}, {7, "/tmp/tessara-test-pty"}}));
}

void TestSettings::namesThatOnlyLookLikeAKeyAreNone_data()
{
    QTest::addColumn<QByteArray>("file");
    // The text after the family name must be exactly how the program writes the number. "01" has
    // the value 1 but is not written so, and taking it would give scene 1 two names in the file.
    QTest::newRow("a leading zero") << QByteArray("[Normal]\r\nscene01=x\r\n[MatrixRoll03]\r\nEnable=1\r\n");
    QTest::newRow("a sign") << QByteArray("[Normal]\r\nscene+1=x\r\n[Matrix out]\r\nMatrix_AV_Output-1=7\r\n");
    QTest::newRow("beyond the family") << QByteArray("[Normal]\r\nscene17=x\r\n[MatrixRoll25]\r\nEnable=1\r\n");
    QTest::newRow("the pattern itself") << QByteArray("[Normal]\r\nscene%d=x\r\n[MatrixRoll%d]\r\nEnable=1\r\n");
    // Covers three mix-ups: Port takes no number, scene needs one, and the roll interval is not a
    // key of a numbered group section.
    QTest::newRow("a number where none goes")
        << QByteArray("[Normal]\r\nPort1=7\r\nscene=x\r\n[MatrixRoll3]\r\nRoll_Time_Interval=4\r\n");
    // 4294967297 is 2^32 + 1. Reading it into 32 bits without an overflow check would leave 1 and
    // wrongly name scene 1 and roll group 1.
    QTest::newRow("a number too long") << QByteArray(
        "[Normal]\r\nscene4294967297=x\r\n[MatrixRoll4294967297]\r\nEnable=1\r\n");
}

// Member numbers are read from the ends of names: only a number as the program writes it names
// a member.
void TestSettings::namesThatOnlyLookLikeAKeyAreNone()
{
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MWS_Cfg.ini"));
    // One real key follows the false ones, so a reader that found nothing at all would not pass.
    putFile(path, file + "[MatrixRoll12]\r\nsubroll_in7=9\r\n");
    Settings settings(path);
    QVERIFY(settings.load());
    for (const SettingKey& key : everyKey()) {
        const bool isTheRealOne = key.setting == Setting::RollInput && key.n == 12 && key.m == 7;
        // Reads as exactly one: every key must be at its default except the real one, which must
        // not be. The key's name is the failure message, since the loop runs over thousands of
        // keys.
        QVERIFY2(settings.isDefault(key) != isTheRealOne, keyName(key)->key.constData());
    }
    QCOMPARE(settings.integer({Setting::RollInput, 12, 7}), 9);
    QCOMPARE(settings.keysInFile(), std::vector<SettingKey>{SettingKey(Setting::RollInput, 12, 7)});
}

void TestSettings::unicodeFilesReadAsTheGbkFile()
{
    QFETCH(QString, file);
    Settings gbk(kFixture);
    Settings unicode(file);
    QVERIFY(gbk.load());
    QVERIFY(unicode.load());
    for (const SettingKey& key : everyKey()) {
        if (key.setting == Setting::SceneName && key.n == 2)
            continue; // bytes that are not GBK, saved as U+FFFD
        const QByteArray name = keyName(key)->key;
        // Compares whether the file supplied the key before comparing values, so a key lost in the
        // Unicode file is noticed even if its value equals the default.
        QVERIFY2(unicode.isDefault(key) == gbk.isDefault(key), name.constData());
        if (entryOf(key.setting).type == SettingType::Text)
            QVERIFY2(unicode.text(key) == gbk.text(key), name.constData());
        else
            QVERIFY2(unicode.integer(key) == gbk.integer(key), name.constData());
    }
    QCOMPARE(unicode.text(Setting::Title), QStringLiteral("大屏控制系统"));
}

void TestSettings::unicodeFilesAreWrittenInTheirOwnEncoding()
{
    QFETCH(QString, file);
    QFETCH(QStringConverter::Encoding, encoding);
    // Encodes without a byte order mark. The pieces are looked for in the middle of the file,
    // where a mark would keep them from matching.
    const auto encoded = [encoding](const QString& text) { return QByteArray(QStringEncoder(encoding).encode(text)); };
    WorkCopy copy(file);
    const QByteArray before = contents(copy.path);
    Settings settings(copy.path);
    QVERIFY(settings.load());
    QVERIFY(settings.edit()
                .set(Setting::Port, 8)
                .set({Setting::SceneName, 1}, QStringLiteral("大堂"))
                .set(Setting::CompanyWebsite, QStringLiteral("https://example.org/墙"))
                .set({Setting::MatrixAvOutput, 5}, 12)
                .set(Setting::ControlTcpPort, 5000)
                .commit());

    QByteArray expected = before;
    const auto replace = [&](const QString& from, const QString& to) {
        // replace() does nothing when the text is not found, so its presence is checked first. A
        // failure leaves only this lambda, but still marks the test as failed.
        QVERIFY(expected.contains(encoded(from)));
        expected.replace(encoded(from), encoded(to));
    };
    // The leading line feed ties the match to the start of a line, so a longer name that ends in
    // Port is not changed too.
    replace(QStringLiteral("\nPort=5\r\n"), QStringLiteral("\nPort=8\r\n"));
    replace(QStringLiteral("scene1=会议室"), QStringLiteral("scene1=大堂"));
    replace(QStringLiteral("Password=123456\r\n"),
        QStringLiteral("Password=123456\r\nCompanyWebsite=https://example.org/墙\r\n"));
    replace(QStringLiteral("Matrix_VGA_Output3=-2\r\n"),
        QStringLiteral("Matrix_VGA_Output3=-2\r\nMatrix_AV_Output5=12\r\n"));
    // The file has no such section yet, so it is added at the end with a blank line before it, in
    // the encoding of the rest and without a second byte order mark.
    expected += encoded(QStringLiteral("\r\n[Control]\r\nTcpPort=5000\r\n"));
    QCOMPARE(contents(copy.path), expected);

    Settings reread(copy.path);
    QVERIFY(reread.load());
    QCOMPARE(reread.text({Setting::SceneName, 1}), QStringLiteral("大堂"));
    QCOMPARE(reread.text(Setting::CompanyWebsite), QStringLiteral("https://example.org/墙"));
    QCOMPARE(reread.integer(Setting::ControlTcpPort), 5000);
}

void TestSettings::aFileOfUnknownEncodingIsNeverWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("writable");
    const QString text = QStringLiteral("[Normal]\r\nPort=7\r\nTitle=大屏\r\n");
    // Encoded without a mark, as the rows need: the first uses it as it is, and the cut row puts
    // its own mark in front.
    const QByteArray utf16 = QStringEncoder(QStringConverter::Utf16LE).encode(text);
    QTest::newRow("UTF-16 without its mark") << utf16 << false;
    // The first two bytes are also the mark of UTF-16 LE, so only the two NULs after them show
    // that this is UTF-32. The length 4 keeps those NULs in the array.
    QTest::newRow("UTF-32 with its mark")
        << QByteArray("\xFF\xFE\0\0", 4) + QByteArray(QStringEncoder(QStringConverter::Utf32LE).encode(text)) << false;
    // Without its last byte the text has an odd number of bytes, so it ends in the middle of a
    // UTF-16 unit although its mark is right.
    QTest::newRow("UTF-16 cut in half a character") << "\xFF\xFE" + utf16.chopped(1) << false;
    QTest::newRow("GBK after NULs is GBK") << contents(fixture("broken-section.ini")) << true;
    // NULs alone do not make a file UTF-16: four of them as a value leave it writable.
    QTest::newRow("GBK with NULs in its values") << QByteArray("[Normal]\r\nTitle=") + QByteArray(4, '\0')
            + "\r\nPort=7\r\n" << true;
}

void TestSettings::aFileOfUnknownEncodingIsNeverWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, writable);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MWS_Cfg.ini"));
    putFile(path, file);
    Settings settings(path);
    QVERIFY(settings.load());
    // Taken before the write, because what such a file yields for Port is not the point. The
    // refused commit() must leave that answer as it was.
    const int port = settings.integer(Setting::Port);
    QCOMPARE(settings.edit().set(Setting::Port, 9).commit(), writable);
    if (writable) {
        QCOMPARE(settings.integer(Setting::Port), 9);
        return;
    }
    // The message begins with the path, so whoever reads it knows which file was left alone.
    QVERIFY2(
        settings.error().startsWith(path + QStringLiteral(": not written, the file ")), qPrintable(settings.error()));
    QCOMPARE(contents(path), file);
    QCOMPARE(settings.integer(Setting::Port), port);
}

void TestSettings::writingASecretMakesTheFileTheOwnersOnly_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("password, 0644") << Setting::Password << 0644 << 0600;
    QTest::newRow("control token, 0640") << Setting::ControlToken << 0640 << 0600;
    // This mode already gives nothing to group and others, so the owner's execute bit stays and
    // the mode is not forced to 0600.
    QTest::newRow("password, 0700 stays") << Setting::Password << 0700 << 0700;
    QTest::newRow("a plain key, 0644 stays") << Setting::Port << 0644 << 0644;
}

void TestSettings::writingASecretMakesTheFileTheOwnersOnly()
{
    QFETCH(Setting, setting);
    QFETCH(int, before);
    QFETCH(int, after);
    WorkCopy copy;
    const QByteArray path = QFile::encodeName(copy.path);
    // The mode is set here because a copied file takes its permissions from the fixture, which may
    // differ between checkouts.
    QCOMPARE(::chmod(path.constData(), mode_t(before)), 0);
    const QRegularExpression note(QStringLiteral("readable by its owner only"));
    if (before != after)
        QTest::ignoreMessage(QtWarningMsg, note); // said once: the second write finds it private
    // Together with the line above this expects the warning exactly once when the mode changes:
    // ignoreMessage fails the test if it never comes, and a second one fails it here. Where the
    // mode stays, a single warning is already a failure.
    QTest::failOnWarning(note);
    Settings settings(copy.path);
    QVERIFY(settings.load());
    for (const char* value : {"$6$first", "$6$second"})
        QVERIFY(settings.edit().set(setting, QString::fromLatin1(value)).commit());
    struct stat info { };
    QCOMPARE(::stat(path.constData(), &info), 0);
    // The mask removes the file type bits that st_mode also holds, leaving the permission bits to
    // compare with the octal column.
    QCOMPARE(int(info.st_mode & 07777), after);
}

// The macro defines main(), so each test file has to be built as a program of its own. The moc
// include after it is needed because the Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
