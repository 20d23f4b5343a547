// The scene store: reading and writing slots, damaged stores, and the scene save sequence.

#include "support/filesizelimit.h"

#include "core/scenes/scenestore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tessara;
using namespace tessara::scenes;

namespace {

const QString kFixtures = QStringLiteral(TESSARA_TEST_DATA);
// The length is given because the header contains zero bytes; without it the array would end at
// the first of them.
const QByteArray kHeader("DMQX\x10\0\0\0\x01\x11\0\0\0\0\0\0", 16);

// A file that cannot be opened gives the same empty array as an empty file, so tests that depend
// on existence check that separately.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray bytesOf(const SceneSlot& slot)
{
    const SceneSlotBytes bytes = encodeSceneSlot(slot);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Slots count from 1. Slot 17 starts at 16 + 16 * 3616 = 57872 and ends at 61488, the size of a
// whole store. mid() cuts at the end of the data, so a short store gives a short or empty result.
QByteArray slotIn(const QByteArray& store, int n)
{
    return store.mid(
        static_cast<qsizetype>(kStoreHeaderSize + (n - 1) * kSceneSlotSize), static_cast<qsizetype>(kSceneSlotSize));
}

// The fixture is read on the first call only, and later callers get a reference to the same bytes.
const QByteArray& lobbyBytes()
{
    static const QByteArray bytes = contents(kFixtures + QStringLiteral("/lobby-slot.bin"));
    return bytes;
}

// The fixture may be no longer than one slot, because std::copy does not check the room in the
// target. Decoding real stored bytes gives the tests a scene that was not built by the code's own
// defaults.
SceneSlot lobby()
{
    SceneSlotBytes bytes{};
    std::copy(lobbyBytes().begin(), lobbyBytes().end(), bytes.begin());
    return decodeSceneSlot(bytes);
}

// The mark goes into the name and into a cell, so slots with different marks differ in their bytes
// and a write to the wrong slot shows up.
SceneSlot numbered(int mark)
{
    SceneSlot slot = defaultLiveState();
    files::setSceneName(slot.scene, QStringLiteral("scene %1").arg(mark));
    slot.scene.cell(0, 0).matrixInput = mark;
    return slot;
}

MatrixSettings controls()
{
    MatrixSettings c;
    c.matrixInput = 5;
    c.linkageOn = true;
    c.delayIndex = 7;
    c.typeNumbers = {3, 5, 7};
    // The three texts are chosen for their edge cases: 300 does not fit a byte, " 2 " has blanks
    // to trim, and -1 is negative. As stored bytes they become 44, 2 and 255.
    c.idTexts = {QStringLiteral("300"), QStringLiteral(" 2 "), QStringLiteral("-1")};
    return c;
}

// dir has to stand before data: members are initialised in the order of declaration, and data
// takes its path from dir.
struct Scratch {
    QTemporaryDir dir;
    files::DataDir data{dir.path()};
};

} // namespace

// Each test works in its own Scratch folder. Most save or damage a store there and then compare
// the raw bytes with a copy taken before, because a comparison through the reader alone would miss
// changes outside the slot it reads.
class TestSceneStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutAStoreNothingIsRead();
    void theFirstSaveMakesAWholeStore();
    void damagedStores_data();
    void damagedStores();
    void bytesAfterTheSlotsAreKept();
    void slotNumbersOutsideOneToSeventeen();
    void aReadOnlyStoreIsLeftAsItWas_data();
    void aReadOnlyStoreIsLeftAsItWas();
    void capturingTheMatrixControls();
    void applyingAStoredLink();
    void savingAScene();
    void aSaveStopsOnAnAddressThatIsNotANumber();
    void aFailedStoreWritesNoSettings();
    void aFullDiskLeavesTheStoreWhole();
    void aStoreThatIsNotARegularFileIsRefused_data();
    void aStoreThatIsNotARegularFileIsRefused();
    void aFailedSettingsWriteAfterTheStoreIsReported();
};

void TestSceneStore::withoutAStoreNothingIsRead()
{
    Scratch scratch;
    QVERIFY(!readSceneSlot(scratch.data, 1));
    QVERIFY(!readSceneSlot(scratch.data, 17));
}

void TestSceneStore::theFirstSaveMakesAWholeStore()
{
    Scratch scratch;
    QVERIFY(writeSceneSlot(scratch.data, 5, lobby()));
    // A single save into an empty folder writes the header and all 17 slots, the unused ones as
    // zero bytes, 16 + 17 * 3616 = 61488 in all. Slot 5 then starts after the header and four
    // slots.
    QByteArray expected = kHeader + QByteArray(17 * 3616, '\0');
    expected.replace(16 + 4 * 3616, 3616, lobbyBytes());
    QCOMPARE(contents(scratch.data.sceneStore()), expected);

    const std::optional<SceneSlot> slot3 = readSceneSlot(scratch.data, 3);
    QVERIFY(slot3);
    // A slot of zero bytes decodes to the same value as a default-made SceneSlot, so an unused
    // slot is a valid, empty scene and not a read failure.
    QCOMPARE(*slot3, SceneSlot{});
    QVERIFY(files::isEmpty(slot3->scene));
    QCOMPARE(readSceneSlot(scratch.data, 5), std::optional<SceneSlot>(lobby()));
}

void TestSceneStore::damagedStores_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("lobbySlot"); // where the fixture holds the lobby scene; 0: nowhere
    QTest::addColumn<int>("emptySlot"); // a slot that must read as empty
    QTest::newRow("short: header and slot 1 only") << QStringLiteral("scenes-short.senses") << 1 << 2;
    QTest::newRow("empty file") << QStringLiteral("scenes-empty.senses") << 0 << 1;
    // A wrong magic does not keep the slots from being read: the lobby scene still comes out of
    // slot 2.
    QTest::newRow("wrong magic") << QStringLiteral("scenes-wrong-magic.senses") << 2 << 1;
    QTest::newRow("200 rows") << QStringLiteral("scenes-rows-200.senses") << 5 << 4;
}

// Read as they are, then repaired by the next save, which keeps every other slot.
void TestSceneStore::damagedStores()
{
    QFETCH(QString, fixture);
    QFETCH(int, lobbySlot);
    QFETCH(int, emptySlot);
    Scratch scratch;
    QVERIFY(QFile::copy(kFixtures + u'/' + fixture, scratch.data.sceneStore()));
    // The copy takes over the permissions of the fixture. If the fixtures are read-only the save
    // below would be refused, so owner write access is set first.
    QVERIFY(QFile::setPermissions(scratch.data.sceneStore(), QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray before = contents(scratch.data.sceneStore());

    if (lobbySlot > 0)
        QCOMPARE(readSceneSlot(scratch.data, lobbySlot), std::optional<SceneSlot>(lobby()));
    const std::optional<SceneSlot> empty = readSceneSlot(scratch.data, emptySlot);
    QVERIFY(empty);
    QVERIFY(files::isEmpty(empty->scene));
    // Slot 17 lies past the end of the short and empty fixtures, yet the read still has to give a
    // value.
    QVERIFY(readSceneSlot(scratch.data, 17));

    QVERIFY(writeSceneSlot(scratch.data, 17, numbered(17)));
    const QByteArray after = contents(scratch.data.sceneStore());
    QCOMPARE(after.size(), 61488);
    // The save writes a correct header whatever stood there before, which is what repairs the
    // wrong magic.
    QCOMPARE(after.first(16), kHeader);
    QCOMPARE(slotIn(after, 17), bytesOf(numbered(17)));
    // leftJustified() adds zeros at the end up to the full size, which is how missing slots must
    // come out. The comparison starts at byte 16, since the header may change, and covers slots 1
    // to 16, since slot 17 was just written.
    const QByteArray padded = before.leftJustified(61488, '\0');
    QCOMPARE(after.sliced(16, 16 * 3616), padded.sliced(16, 16 * 3616));
}

void TestSceneStore::bytesAfterTheSlotsAreKept()
{
    Scratch scratch;
    QVERIFY(writeSceneSlot(scratch.data, 1, numbered(1)));
    QFile file(scratch.data.sceneStore());
    // Makes the store five bytes longer than its 17 slots need; the next save has to carry them
    // along while it changes slot 2.
    QVERIFY(file.open(QIODevice::Append));
    file.write("extra");
    file.close();
    QVERIFY(writeSceneSlot(scratch.data, 2, numbered(2)));
    const QByteArray store = contents(scratch.data.sceneStore());
    QCOMPARE(store.size(), 61488 + 5);
    QVERIFY(store.endsWith("extra"));
    QCOMPARE(slotIn(store, 1), bytesOf(numbered(1)));
}

void TestSceneStore::slotNumbersOutsideOneToSeventeen()
{
    Scratch scratch;
    QVERIFY(writeSceneSlot(scratch.data, 1, numbered(1)));
    const QByteArray before = contents(scratch.data.sceneStore());
    // 0 and 18 are the nearest numbers outside the range. Turning n into an offset without a check
    // would point before the first slot or past the last one.
    for (const int n : {0, 18, -1}) {
        QVERIFY(!readSceneSlot(scratch.data, n));
        QVERIFY(!writeSceneSlot(scratch.data, n, numbered(n)));
    }
    QCOMPARE(contents(scratch.data.sceneStore()), before);
}

void TestSceneStore::aReadOnlyStoreIsLeftAsItWas_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("read-only store") << false;
    QTest::newRow("read-only folder") << true;
}

void TestSceneStore::aReadOnlyStoreIsLeftAsItWas()
{
    QFETCH(bool, folder);
    Scratch scratch;
    QVERIFY(writeSceneSlot(scratch.data, 1, numbered(1)));
    const QByteArray before = contents(scratch.data.sceneStore());
    // Locks either the store itself or the folder that holds it; in both cases the save has to
    // fail without changing the store.
    const QString locked = folder ? scratch.dir.path() : scratch.data.sceneStore();
    const auto permissions = QFile::permissions(locked);
    // The execute right lets a locked folder still be entered, so only writing is taken away.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // The result is kept and tested later because a failing QVERIFY leaves the function at once,
    // and the permissions would then never be put back, which the removal of the temporary folder
    // needs.
    const bool written = static_cast<bool>(writeSceneSlot(scratch.data, 2, numbered(2)));
    QFile::setPermissions(locked, permissions);
    QVERIFY(!written);
    QCOMPARE(contents(scratch.data.sceneStore()), before);
    // Hidden files are listed too, so a temporary file left by the failed save would be noticed.
    QCOMPARE(
        QDir(scratch.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tessara.senses")});
}

void TestSceneStore::capturingTheMatrixControls()
{
    SceneMatrixLink link;
    link.delayIndex = 9;
    link.reserved = {1, 2, 3};
    // With Keep the link's own delay index 9 stays, although the controls say 7. The reserved
    // bytes are not part of the controls and stay as well.
    QVERIFY(captureMatrixLink(controls(), DelayIndex::Keep, link));
    // 300 - 256 = 44, and -1 becomes 255.
    const SceneMatrixLink kept{5, 1, 0, 9, {3, 5, 7}, {44, 2, 255}, {1, 2, 3}}; // 300 keeps its low byte
    QCOMPARE(link, kept);
    QVERIFY(captureMatrixLink(controls(), DelayIndex::Carry, link));
    QCOMPARE(link.delayIndex, 7);

    MatrixSettings bad = controls();
    bad.idTexts[VgaMatrix] = QStringLiteral("12a");
    const SceneMatrixLink unchanged = link;
    // One text that is not a number refuses the whole capture, and the link keeps its earlier
    // contents in full.
    QVERIFY(!captureMatrixLink(bad, DelayIndex::Carry, link));
    QCOMPARE(link, unchanged);
}

void TestSceneStore::applyingAStoredLink()
{
    const SceneMatrixLink link{12, 1, 2, 4, {3, 5, 7}, {44, 2, 255}, {}};
    MatrixSettings shown = controls();
    applyMatrixLink(link, DelayIndex::Keep, shown);
    QCOMPARE(shown.matrixInput, 12);
    QVERIFY(shown.linkageOn);
    QVERIFY(shown.mixedOn); // any byte but 0
    QCOMPARE(shown.delayIndex, 7);
    QCOMPARE(shown.typeNumbers, (std::array<int, 3>{3, 5, 7}));
    // The texts are made from the stored bytes, so an address entered as 300 comes back as 44 and
    // -1 as 255.
    QCOMPARE(shown.idTexts, (std::array<QString, 3>{QStringLiteral("44"), QStringLiteral("2"), QStringLiteral("255")}));
    applyMatrixLink(link, DelayIndex::Carry, shown);
    QCOMPARE(shown.delayIndex, 4);
}

void TestSceneStore::savingAScene()
{
    Scratch scratch;
    QVERIFY(QFile::copy(kFixtures + QStringLiteral("/MWS_Cfg.ini"), scratch.data.settingsFile()));
    files::Settings settings(scratch.data.settingsFile());
    QVERIFY(settings.load());
    SceneSlot live = lobby();
    // storeScene() also changes live: the link captured from the controls is put into it. The
    // comparison with slot 6 therefore uses live as it is after the call.
    QCOMPARE(storeScene(scratch.data, settings, 6, live, controls(), DelayIndex::Carry), SaveResult::Saved);
    QCOMPARE(readSceneSlot(scratch.data, 6), std::optional<SceneSlot>(live));
    QCOMPARE(live.link.ids[AvMatrix], 44);
    QCOMPARE(live.link.delayIndex, 7);

    files::Settings reread(scratch.data.settingsFile());
    QVERIFY(reread.load());
    using files::Setting;
    // The settings keep the addresses as entered, 300 and -1, while the slot holds only their low
    // bytes 44 and 255.
    const std::vector<std::pair<Setting, int>> keys{{Setting::SceneId, 6}, {Setting::MatrixEnabled, 1},
        {Setting::MixedMatrixEnabled, 0}, {Setting::MatrixInputNo, 5}, {Setting::AvMatrixId, 300},
        {Setting::VgaMatrixId, 2}, {Setting::DviMatrixId, -1}, {Setting::AvMatrixTypeNo, 3},
        {Setting::VgaMatrixTypeNo, 5}, {Setting::DviMatrixTypeNo, 7}};
    for (const auto& [key, value] : keys) {
        // Without this check a key that was never written could pass, if its default happened to
        // equal the expected value.
        QVERIFY(!reread.isDefault(key));
        QCOMPARE(reread.integer(key), value);
    }
    // A key the program does not use must survive the rewrite together with its line ending.
    QVERIFY(contents(scratch.data.settingsFile()).contains("Vendor_Key=keep me\r\n"));
}

void TestSceneStore::aSaveStopsOnAnAddressThatIsNotANumber()
{
    Scratch scratch;
    files::Settings settings(scratch.data.settingsFile());
    // Loading succeeds although there is no file yet; a missing settings file is no error.
    QVERIFY(settings.load());
    SceneSlot live = lobby();
    MatrixSettings bad = controls();
    bad.idTexts[DviMatrix] = QStringLiteral("three");
    QCOMPARE(storeScene(scratch.data, settings, 2, live, bad, DelayIndex::Keep), SaveResult::NotADecimalId);
    // The texts are checked before anything is changed: the live scene is as it was, and neither a
    // store nor a settings file has been created.
    QCOMPARE(live, lobby());
    QVERIFY(QDir(scratch.dir.path()).isEmpty());
}

void TestSceneStore::aFailedStoreWritesNoSettings()
{
    Scratch scratch;
    QVERIFY(QDir().mkpath(scratch.data.sceneStore())); // a folder where the store should be
    files::Settings settings(scratch.data.settingsFile());
    QVERIFY(settings.load());
    SceneSlot live = lobby();
    QCOMPARE(storeScene(scratch.data, settings, 2, live, controls(), DelayIndex::Keep), SaveResult::StoreFailed);
    // The settings are written only after the store has succeeded, so they cannot name a scene
    // that was not saved.
    QVERIFY(!QFile::exists(scratch.data.settingsFile()));
}

// A store of 17 scenes on a disk with room for 8 192 bytes: the save fails, says why, and
// every slot stays as it was.
void TestSceneStore::aFullDiskLeavesTheStoreWhole()
{
    Scratch scratch;
    // Fills the store to its full 61488 bytes before the limit is set, well above the 8192 bytes
    // allowed later.
    for (int n = 1; n <= kSlotCount; ++n)
        QVERIFY(writeSceneSlot(scratch.data, n, numbered(n)));
    const QByteArray before = contents(scratch.data.sceneStore());
    files::Settings settings(scratch.data.settingsFile());
    QVERIFY(settings.load());
    SceneSlot live = lobby();
    QString reason;
    SaveResult result = SaveResult::Saved;
    {
        // The inner block ends the limit's life before the results are compared; only the save
        // runs under it.
        const test::FileSizeLimit disk(8192);
        QVERIFY(disk.isActive());
        result = storeScene(scratch.data, settings, kLastStateSlot, live, controls(), DelayIndex::Keep, &reason);
    }
    QCOMPARE(result, SaveResult::StoreFailed);
    // The text after the path is the system's message for a file that goes over its size limit.
    QCOMPARE(reason, scratch.data.sceneStore() + QStringLiteral(": File too large"));
    QCOMPARE(contents(scratch.data.sceneStore()), before);
    QCOMPARE(
        QDir(scratch.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tessara.senses")});
}

void TestSceneStore::aStoreThatIsNotARegularFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    QTest::newRow("a link to /dev/zero") << QStringLiteral("zero");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

// Refused at once, the thing left where it is: a FIFO no longer hangs the program.
void TestSceneStore::aStoreThatIsNotARegularFileIsRefused()
{
    QFETCH(QString, kind);
    Scratch scratch;
    const QString path = scratch.data.sceneStore();
    // The FIFO gets read and write rights for its owner, so a refusal is not a matter of
    // permissions. Opening a FIFO for reading normally waits for a writer, and /dev/zero never
    // reaches an end, so the kind of file has to be checked before reading.
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QStringLiteral("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else
        QVERIFY(QDir().mkdir(path));
    const QString refused = path + QStringLiteral(": not a regular file");
    QCOMPARE(readSceneStore(scratch.data).error, refused);
    QVERIFY(!readSceneSlot(scratch.data, 1));
    QCOMPARE(writeSceneSlot(scratch.data, 1, numbered(1)).error, refused);
    // One entry is expected after two failed reads and one failed write, so the message is not
    // repeated for each call.
    QCOMPARE(scratch.data.writeProblems(), QStringList{refused});
    QVERIFY(!QFileInfo(path).isFile()); // not replaced by a regular file
}

void TestSceneStore::aFailedSettingsWriteAfterTheStoreIsReported()
{
    Scratch scratch;
    QVERIFY(QDir().mkpath(scratch.data.settingsFile())); // a folder where the settings should be
    files::Settings settings(scratch.data.settingsFile());
    // Unlike a missing file, a folder at this path makes the load fail. The save is tried all the
    // same, because the store does not depend on it.
    QVERIFY(!settings.load());
    SceneSlot live = lobby();
    QString reason;
    QCOMPARE(
        storeScene(scratch.data, settings, 3, live, controls(), DelayIndex::Keep, &reason), SaveResult::SettingsFailed);
    QCOMPARE(reason, scratch.data.settingsFile() + QStringLiteral(": not a regular file"));
    // The store comes first in the sequence, so when the settings fail the scene is already in
    // slot 3 and is not taken back.
    QCOMPARE(readSceneSlot(scratch.data, 3), std::optional<SceneSlot>(live)); // the scene itself is kept
}

QTEST_GUILESS_MAIN(TestSceneStore)
#include "test_scenestore.moc"
