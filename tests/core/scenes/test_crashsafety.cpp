// A writer killed at random moments while it saves scenes and settings leaves both files
// whole: each is the old or the new file, never a torn one, and nothing stored before is lost.

#include "crashrounds.h"

#include "core/files/gbk.h"
#include "core/scenes/scenestore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace tessara;
using namespace std::chrono_literals;

namespace {

constexpr int kKills = 60;
// Gap between the first rounds of two runs. Run 0 starts at 1, run 1 at 100001, and so on, so a
// round number tells which run wrote it as long as no run gets through 100000 rounds.
constexpr int kRoundsPerRun = 100000;
const QString kFixture = QStringLiteral(TESSARA_TEST_DATA "/MWS_Cfg.ini");

// A file that cannot be opened gives no bytes, which the size and line checks then report.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// n counts from 1, so slot 1 starts right after the header.
QByteArray slotBytes(const QByteArray& store, int n)
{
    return store.mid(static_cast<qsizetype>(scenes::kStoreHeaderSize + (n - 1) * scenes::kSceneSlotSize),
        static_cast<qsizetype>(scenes::kSceneSlotSize));
}

QByteArray bytesOf(const scenes::SceneSlot& slot)
{
    const scenes::SceneSlotBytes bytes = scenes::encodeSceneSlot(slot);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

} // namespace

// Starts the writer process again and again on one data directory, kills it and checks both files
// after each kill. The damage of any run would stay in the directory, so the test stops at the
// first failed check.
class TestCrashSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedWritersLeaveWholeFiles();

private:
    void checkStore(const files::DataDir& data, const QByteArray& storedBefore);
    void checkSettings(const files::DataDir& data, const QByteArray& fixture);
};

// Each written slot carries its round number in matrixInput. The whole slot is worked out again
// from that number and compared byte for byte, so a mix of two rounds cannot pass.
void TestCrashSafety::checkStore(const files::DataDir& data, const QByteArray& storedBefore)
{
    const QByteArray store = contents(data.sceneStore());
    QCOMPARE(store.size(), qsizetype(scenes::kStoreSize));
    // 16 + 8 * 3616 = 28944 bytes: the header and slots 1 to 8, which the writer does not touch.
    QCOMPARE(store.first(16 + 8 * 3616), storedBefore);
    for (int n = 9; n <= scenes::kSlotCount; ++n) {
        const QByteArray bytes = slotBytes(store, n);
        if (bytes.count('\0') == bytes.size())
            continue; // not written yet
        const std::optional<scenes::SceneSlot> slot = scenes::readSceneSlot(data, n);
        QVERIFY(slot);
        const int round = slot->link.matrixInput;
        // The mark must belong to this slot: round 100001 leaves 2 when divided by 9, so it may
        // stand only in slot 11.
        QCOMPARE(test::slotOfRound(round), n);
        QCOMPARE(bytes, bytesOf(test::savedOfRound(round)));
    }
}

void TestCrashSafety::checkSettings(const files::DataDir& data, const QByteArray& fixture)
{
    const QByteArray file = contents(data.settingsFile());
    const qsizetype lines = file.count("\r\n");
    const qsizetype fixtureLines = fixture.count("\r\n");
    // Before any save, after the scene keys (7 new lines), or also after the name (one more).
    QVERIFY2(lines == fixtureLines || lines == fixtureLines + 7 || lines == fixtureLines + 8,
        QByteArray::number(lines).constData());
    // Comments, unknown keys and raw bytes must survive each rewrite. One literal is split because
    // "ab" right after \xff would be read as part of the hex escape.
    for (const char* kept : {"; Tessara ", "Vendor_Key=keep me\r\n", "[Vendor Extras]\r\n",
             "scene2=\x81\x20\xff"
             "ab\r\n",
             "; end of file\r\n"})
        QVERIFY(file.contains(kept));

    files::Settings settings(data.settingsFile());
    QVERIFY(settings.load());
    QCOMPARE(settings.text(files::Setting::Title), QStringLiteral("大屏控制系统"));
    QCOMPARE(settings.integer(files::Setting::Port), 5);
    // The writer sets these two values in one batch, so they must come from the same round.
    const int round = settings.integer(files::Setting::SceneRollList);
    const QString name = settings.text({files::Setting::MatrixInputName, 5});
    if (name == QStringLiteral("*#")) // the name batch never went through: the fixture's list
        QCOMPARE(round, 5);
    else
        QCOMPARE(name, QStringLiteral("第%1轮").arg(round));
}

void TestCrashSafety::killedWritersLeaveWholeFiles()
{
    QElapsedTimer clock;
    clock.start();
    QTemporaryDir dir;
    const files::DataDir data(dir.path());
    const QByteArray fixture = contents(kFixture);
    QVERIFY(QFile::copy(kFixture, data.settingsFile()));
    // QFile::copy takes over the permissions, so a read-only fixture would give settings the
    // writer cannot save.
    QVERIFY(QFile::setPermissions(data.settingsFile(), QFile::ReadOwner | QFile::WriteOwner));
    // Negative rounds are not used by the writers, which start at 1, so these slots cannot be
    // mistaken for theirs.
    for (int n = 1; n <= 8; ++n)
        QVERIFY(scenes::writeSceneSlot(data, n, test::savedOfRound(-n)));
    const QByteArray storedBefore = contents(data.sceneStore()).first(16 + 8 * 3616);

    // The fixed seed gives the same delays in each run of the test.
    QRandomGenerator random(7);
    int rounds = 0; // whole rounds the writers got through, for the log
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess writer;
        writer.start(QStringLiteral(CRASH_WRITER), {data.path(), QString::number(kill * kRoundsPerRun + 1)});
        // "ready" comes after one whole round, so the kill falls in the saving loop and not in the
        // start-up.
        QVERIFY2(writer.waitForReadyRead(10000), writer.readAllStandardError().constData());
        // Less than 20 ms, in steps of a microsecond, to hit different points of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(20000)));
        writer.kill();
        QVERIFY(writer.waitForFinished(5000));
        // A normal exit would mean that the writer gave up on an error before it was killed.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        // Killed between naming its temporary file and renaming it, a writer leaves that file.
        const QStringList litter = QDir(data.path())
                                       .entryList(QDir::Files | QDir::Hidden)
                                       .filter(QRegularExpression(QStringLiteral("^(?!MWS_Cfg.ini$|tessara.senses$)")));
        for (const QString& name : litter)
            QFile::remove(QDir(data.path()).filePath(name));

        checkStore(data, storedBefore);
        checkSettings(data, fixture);
        // A failed check in a helper returns only from that helper, so the loop has to ask.
        if (QTest::currentTestFailed())
            return;
        files::Settings settings(data.settingsFile());
        settings.load();
        // The settings are saved last in a round, so the list value is the last whole round. A
        // value of 200014 after the run that began at 200001 adds 14.
        rounds += std::max(0, settings.integer(files::Setting::SceneRollList) - kill * kRoundsPerRun);
    }
    qInfo("%d kills after %d whole rounds of saves, in %lld ms", kKills, rounds, clock.elapsed());
    QVERIFY(clock.elapsed() < 60000);
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "test_crashsafety.moc"
