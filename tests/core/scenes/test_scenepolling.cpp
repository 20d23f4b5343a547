// Scene roll polling: its order and interval, and the preset window's settings.

#include "core/scenes/scenepolling.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessara;
using namespace tessara::scenes;
using namespace std::chrono_literals;

namespace {

// Each object owns a fresh temporary directory, so the settings file goes away with it and no two
// tests share one. dir is a member with no arguments, so it already exists when the constructor
// body asks for path().
struct SettingsFile {
    explicit SettingsFile(const QByteArray& text)
    {
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    [[nodiscard]] QString path() const { return dir.filePath(QStringLiteral("MWS_Cfg.ini")); }
    [[nodiscard]] QByteArray text() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads the file anew on each call, so the result shows what a save put on disk and not what
    // an earlier Settings object holds in memory.
    [[nodiscard]] files::Settings loaded() const
    {
        files::Settings settings(path());
        settings.load();
        return settings;
    }
    QTemporaryDir dir;
};

// Entries count from 0, so 1 stands for scene 2 and the highest usable entry is 15. Only flags are
// set, so the order of the entries is lost.
SceneTicks ticked(std::initializer_list<int> entries)
{
    SceneTicks ticks{};
    for (const int entry : entries)
        ticks[static_cast<std::size_t>(entry)] = true;
    return ticks;
}

} // namespace

class TestScenePolling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theTickedScenesComeRoundInListOrder();
    void nothingTickedIsNoPoll();
    void tickBitsBothWays();
    void interval_data();
    void interval();
    void presetSettingsFromTheFile_data();
    void presetSettingsFromTheFile();
    void savingThePollingSettings();
    void aNameIsStoredWhole();
};

void TestScenePolling::theTickedScenesComeRoundInListOrder()
{
    std::optional<ScenePoll> poll = ScenePoll::ofTicks(ticked({8, 1, 4})); // scenes 2, 5 and 9
    QVERIFY(poll);
    // The ticks were given as 8, 1, 4; the poll sorts them by position in the scene list.
    QCOMPARE(poll->scenes(), (std::vector<int>{1, 4, 8}));
    std::vector<int> recalled;
    // Seven calls make two rounds of three and one more. They show that the first call returns the
    // first scene instead of skipping it, and that 8 is followed by 1 again.
    for (int tick = 0; tick < 7; ++tick)
        recalled.push_back(poll->next());
    QCOMPARE(recalled, (std::vector<int>{1, 4, 8, 1, 4, 8, 1}));

    std::optional<ScenePoll> single = ScenePoll::ofTicks(ticked({15}));
    QVERIFY(single);
    // With one scene the round has length one, so every call gives that scene again.
    QCOMPARE(single->next(), 15);
    QCOMPARE(single->next(), 15);
}

void TestScenePolling::nothingTickedIsNoPoll()
{
    // The result is an empty optional, so a caller has to test it before asking for next().
    QVERIFY(!ScenePoll::ofTicks(SceneTicks{}));
}

void TestScenePolling::tickBitsBothWays()
{
    QCOMPARE(ticksOfBits(5), ticked({0, 2}));
    // Entry n is bit n: 2 + 16 + 256 = 274 for entries 1, 4 and 8.
    QCOMPARE(tickBits(ticked({1, 4, 8})), 274);
    QCOMPARE(tickBits(ticked({15})), 32768);
    QCOMPARE(ticksOfBits(0x1FFFF), ticksOfBits(0xFFFF)); // only sixteen scenes
    SceneTicks all{};
    all.fill(true);
    // -1 has every bit set, so the sixteen low bits tick every scene.
    QCOMPARE(ticksOfBits(-1), all);
}

void TestScenePolling::interval_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<qint64>("intervalMs");
    // The interval is the seconds plus two more, in milliseconds: (5 + 2) * 1000 = 7000.
    QTest::newRow("the default") << QStringLiteral("5") << 5 << qint64(7000);
    QTest::newRow("letters count as 5") << QStringLiteral("abc") << 5 << qint64(7000);
    QTest::newRow("empty counts as 5") << QString() << 5 << qint64(7000);
    QTest::newRow("blanks around") << QStringLiteral(" 10 ") << 10 << qint64(12000);
    // Zero is kept as a valid number and leaves just the two added seconds, while -3 below falls
    // back to 5.
    QTest::newRow("zero") << QStringLiteral("0") << 0 << qint64(2000);
    QTest::newRow("negative: no duration") << QStringLiteral("-3") << 5 << qint64(7000);
    // The seconds come back uncut, but the interval stops at the largest 32-bit value; multiplying
    // by 1000 in an int would overflow.
    QTest::newRow("longer than a timer counts") << QStringLiteral("2147483647") << 2147483647 << qint64(2147483647);
}

void TestScenePolling::interval()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QFETCH(qint64, intervalMs);
    QCOMPARE(pollSeconds(text), seconds);
    QCOMPARE(pollInterval(text).count(), intervalMs);
}

void TestScenePolling::presetSettingsFromTheFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("sceneNumber");
    // sceneNumber counts from 1 and shownScene from 0, so scene 9 is shown as 8.
    QTest::addColumn<int>("shownScene");
    QTest::newRow("no file") << QByteArray() << 1 << 0;
    QTest::newRow("after a normal exit: 17 selects 16, shows 1") << QByteArray("[Normal]\r\nSceneID=17\r\n") << 16 << 0;
    QTest::newRow("below 1") << QByteArray("[Normal]\r\nSceneID=0\r\n") << 1 << 0;
    QTest::newRow("not a number") << QByteArray("[Normal]\r\nSceneID=x\r\n") << 1 << 0;
    QTest::newRow("a user scene") << QByteArray("[Normal]\r\nSceneID=9\r\n") << 9 << 8;
    // Both 17 and 40 are cut to scene 16, but only 17 shows the first entry; 40 shows the last,
    // index 15.
    QTest::newRow("above the last state") << QByteArray("[Normal]\r\nSceneID=40\r\n") << 16 << 15;
}

void TestScenePolling::presetSettingsFromTheFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, sceneNumber);
    QFETCH(int, shownScene);
    // The appended name lines continue the [Normal] section that the row's text opened. The scene3
    // value is in GBK, two bytes for each character.
    const SettingsFile settings(file
        + "scene3=\xb4\xf3\xcc\xfc\r\nscene16=\r\n[SenceRoll]\r\nSenceList=5\r\n"
          "SenceRollInternal=abc\r\nSenceRollMatrixEnabled=1\r\n");
    const PresetSettings preset = readPresetSettings(settings.loaded());
    QCOMPARE(preset.sceneNumber, sceneNumber);
    QCOMPARE(preset.shownScene, shownScene);
    if (file.isEmpty())
        return; // the section holding the names went with the file
    QCOMPARE(preset.choiceNames[2], QStringLiteral("大厅"));
    QVERIFY(!preset.unnamed[2]);
    QCOMPARE(preset.choiceNames[0], QStringLiteral("Sence1")); // the same default for every scene
    QCOMPARE(preset.choiceNames[1], QStringLiteral("Sence1"));
    QVERIFY(preset.unnamed[1]);
    QCOMPARE(preset.choiceNames[15], QString()); // stored empty is a name too
    QVERIFY(!preset.unnamed[15]);
    QCOMPARE(preset.ticked, ticked({0, 2}));
    QCOMPARE(preset.intervalText, QStringLiteral("abc"));
    QVERIFY(preset.useMatrix);
}

void TestScenePolling::savingThePollingSettings()
{
    const SettingsFile settings("; kept\r\n[SenceRoll]\r\nSenceList=1\r\n");
    files::Settings loaded = settings.loaded();
    // The text "abc" is not written as typed: the file gets the 5 it counts as. The comment line
    // stays, and keys that were absent are added to their section.
    QVERIFY(savePollSettings(loaded, ticked({1, 4, 8}), QStringLiteral("abc"), true));
    QCOMPARE(settings.text(),
        QByteArray("; kept\r\n[SenceRoll]\r\nSenceList=274\r\nSenceRollInternal=5\r\n"
                   "SenceRollMatrixEnabled=1\r\n"));
    // Saves through the same Settings object a second time. The blanks around 12 must be gone when
    // the file is read again, and an empty selection must overwrite the earlier 274.
    QVERIFY(savePollSettings(loaded, SceneTicks{}, QStringLiteral(" 12 "), false));
    const PresetSettings preset = readPresetSettings(settings.loaded());
    QCOMPARE(preset.ticked, SceneTicks{});
    QCOMPARE(preset.intervalText, QStringLiteral("12"));
    QVERIFY(!preset.useMatrix);
}

void TestScenePolling::aNameIsStoredWhole()
{
    const SettingsFile settings("[Normal]\r\nscene3=old\r\n");
    files::Settings loaded = settings.loaded();
    // The scene number counts from 1 and goes into the key as it is. Both names take 14 bytes in
    // the file, the second with only seven characters.
    QVERIFY(saveSceneName(loaded, 3, QStringLiteral("Conference 2 A")));
    QVERIFY(saveSceneName(loaded, 16, QStringLiteral("大厅夜间模式一")));
    QCOMPARE(settings.text(),
        QByteArray("[Normal]\r\nscene3=Conference 2 A\r\n"
                   "scene16=\xb4\xf3\xcc\xfc\xd2\xb9\xbc\xe4\xc4\xa3\xca\xbd\xd2\xbb\r\n"));
}

QTEST_GUILESS_MAIN(TestScenePolling)
#include "test_scenepolling.moc"
