// One program per data directory: a second holder is refused and told who holds it, and the
// lock goes with its holder however that ends.

#include "core/files/datadirlock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

using tessara::files::DataDirLock;

namespace {

// A second process holding the lock on `folder` until it is killed.
struct Holder {
    QProcess process;
    // Returns only once the other process has printed "held", so the lock is surely taken when a
    // test goes on. Anything else within ten seconds aborts the whole run.
    explicit Holder(const QString& folder)
    {
        process.start(QStringLiteral(LOCK_HOLDER), {folder});
        if (!process.waitForReadyRead(10000) || process.readLine() != "held\n")
            qFatal("the lock holder did not take the lock");
    }
    ~Holder()
    {
        // The helper sleeps for ever and has to be killed. Waiting for its end makes sure the lock
        // is free again afterwards.
        process.kill();
        process.waitForFinished();
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
};

} // namespace

// Plays the second program in two ways: as a real process, through Holder or a plain QProcess, and
// as a second lock object in this one.
class TestDataDirLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSecondProcessIsRefusedAndToldTheHolder();
    void aKilledHolderLeavesNothingToDeleteByHand();
    void aSecondLockInOneProcessIsRefused();
    void aMissingFolderIsCreated();
    void aLinkInPlaceOfTheFileIsRefused();
};

void TestDataDirLock::aSecondProcessIsRefusedAndToldTheHolder()
{
    const QTemporaryDir dir;
    Holder holder(dir.path());
    DataDirLock lock(dir.path());
    QVERIFY(!lock.acquire());
    QVERIFY(!lock.isHeld());
    QCOMPARE(lock.holderPid(), holder.process.processId());
    QCOMPARE(
        lock.error(), QStringLiteral("%1 is in use by process %2").arg(dir.path()).arg(holder.process.processId()));
}

void TestDataDirLock::aKilledHolderLeavesNothingToDeleteByHand()
{
    const QTemporaryDir dir;
    {
        Holder holder(dir.path());
        ::kill(static_cast<pid_t>(holder.process.processId()), SIGKILL);
        // The lock goes with the process, so its end must be certain before this process tries to
        // take it.
        QVERIFY(holder.process.waitForFinished());
    }
    // The file stays with the dead holder's number in it, and is no obstacle.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("tessara.lock"))));
    DataDirLock lock(dir.path());
    QVERIFY2(lock.acquire(), qPrintable(lock.error()));
    QFile file(lock.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The new holder's number has replaced the dead one's completely, with no digits left over
    // from a longer number.
    QCOMPARE(file.readAll(), QByteArray::number(static_cast<qint64>(::getpid())) + '\n');

    // And held here, the next process is refused with this one's number.
    QProcess second;
    second.start(QStringLiteral(LOCK_HOLDER), {dir.path()});
    QVERIFY(second.waitForFinished(10000));
    // The helper ends with 1 when it is refused and 2 when its argument is missing, so this rules
    // out a wrong call.
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(second.readAll(), "refused " + QByteArray::number(static_cast<qint64>(::getpid())) + '\n');
}

void TestDataDirLock::aSecondLockInOneProcessIsRefused()
{
    const QTemporaryDir dir;
    {
        DataDirLock first(dir.path());
        QVERIFY(first.acquire());
        DataDirLock second(dir.path());
        QVERIFY(!second.acquire());
        // The refusal names this very process. Locks that count per process would let the second
        // object in.
        QCOMPARE(second.holderPid(), static_cast<qint64>(::getpid()));
    }
    // Both objects are gone by now, and the refused one must not have left anything that blocks a
    // new lock.
    DataDirLock again(dir.path());
    QVERIFY2(again.acquire(), qPrintable(again.error()));
}

void TestDataDirLock::aMissingFolderIsCreated()
{
    const QTemporaryDir dir;
    DataDirLock lock(dir.filePath(QStringLiteral("new/data")));
    QVERIFY2(lock.acquire(), qPrintable(lock.error()));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("new/data/tessara.lock"))));
    // 0x0077 covers Qt's permission flags for the group and for others, so none of these may be
    // set.
    QCOMPARE(QFile::permissions(lock.filePath()) & 0x0077, QFileDevice::Permissions());
}

void TestDataDirLock::aLinkInPlaceOfTheFileIsRefused()
{
    const QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("precious"));
    QFile precious(other);
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();
    // Opening the lock file through this link and writing the process number would destroy the
    // other file.
    QVERIFY(QFile::link(other, dir.filePath(QStringLiteral("tessara.lock"))));
    DataDirLock lock(dir.path());
    QVERIFY(!lock.acquire());
    // The error has to name the lock file, as here the obstacle is that file and not another
    // process.
    QVERIFY(lock.error().startsWith(lock.filePath()));
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("keep me"));
}

QTEST_GUILESS_MAIN(TestDataDirLock)
#include "test_datadirlock.moc"
