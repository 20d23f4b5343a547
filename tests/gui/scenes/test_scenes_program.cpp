// The last state through the real program: loaded at start, saved when SIGTERM ends it.

#include "scenewindows.h"

#include "support/program.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace tessara::test;

class TestScenesProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sigtermSavesTheLastState_data();
    void sigtermSavesTheLastState();
};

void TestScenesProgram::sigtermSavesTheLastState_data()
{
    QTest::addColumn<bool>("withStore");
    QTest::newRow("a store from the Windows version") << true;
    QTest::newRow("a first start") << false;
}

void TestScenesProgram::sigtermSavesTheLastState()
{
    QFETCH(bool, withStore);
    const TempDataDir dir("[Normal]\r\nSceneID=5\r\n");
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("UserLogo")));
    QVERIFY(dir.write(QStringLiteral("UserLogo/12345"), "not a picture, but a file"));
    // The lobby of the Windows version's store as its last state.
    QByteArray store;
    if (withStore) {
        QFile fixture(kFixtures + QStringLiteral("/scenes-rows-200.senses"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        store = fixture.readAll();
        store.replace(16 + 16 * 3616, 3616, slotOfStore(store, 5));
        QVERIFY(dir.write(QStringLiteral("tessara.senses"), store));
    }

    QVERIFY(tessara::test::signalledProgramExitsCleanly(dir.path(), SIGTERM)); // closed itself, not killed

    const QByteArray after = dir.read(QStringLiteral("tessara.senses"));
    QCOMPARE(after.size(), 61488);
    QCOMPARE(storedText(dir, tessara::files::Setting::SceneId), QStringLiteral("17"));
    const QByteArray lastState = slotOfStore(after, 17);
    if (!withStore) {
        QCOMPARE(lastState.at(12), '\x02');
        QCOMPARE(lastState.at(13), '\x02');
        QCOMPARE(lastState.at(16), '\x08');
        return;
    }
    QCOMPARE(after.first(16 + 16 * 3616), store.first(16 + 16 * 3616)); // the user's scenes as they were
    QCOMPARE(lastState.first(3600), slotOfStore(store, 5).first(3600)); // the wall shown since the start
    QCOMPARE(lastState.sliced(3606, 1), QByteArray("\x04"));            // the delay byte is kept
    QCOMPARE(lastState.sliced(3613), QByteArray("\xAA\xBB\xCC"));       // and so are the reserved bytes
}

QTEST_GUILESS_MAIN(TestScenesProgram)
#include "test_scenes_program.moc"
