// The settings file under faults: a disk that fills up part-way, files that are not regular
// files, damaged text, and the mode, owner and links of the file that is replaced.

#include "support/filesizelimit.h"

#include "core/files/atomicfile.h"
#include "core/files/datadir.h"
#include "core/files/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessara;
using files::Setting;

namespace {

// Checks that writing a settings file either replaces it whole or leaves it as it was. The tests
// prepare a file, link, FIFO or folder in a temporary directory, write through Settings or
// straight through replaceFile, and then look at the bytes, the mode, the directory listing and
// the error text. The helpers below read, write and stat paths without the code under test, so its
// mistakes cannot hide themselves.
const QString kFixtures = QStringLiteral(TESSARA_TEST_DATA);

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a caller that relies on the content has to
    // rule out an empty result itself.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The flush hands the buffered bytes to the system while the result can still be reported.
    // Left to the destructor, a failed write would go unnoticed.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

struct stat statOf(const QString& path)
{
    // lstat describes a link itself and not what it points to. The braces zero the structure, so a
    // failed call yields zeros and not leftover memory.
    struct stat info { };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// The two keys every odd-file case writes: one of a section the file may hold, one of a new one.
bool writeTwoKeys(files::Settings& settings)
{
    // Both keys go into one edit, so a single commit writes them together. The 1 beside
    // MatrixAvOutput becomes the number at the end of Matrix_AV_Output1.
    return settings.edit().set(Setting::Port, 15).set({Setting::MatrixAvOutput, 1}, 7).commit();
}

// Begins with an empty line because it is appended to existing text, from which it sets the first
// new section apart.
const QByteArray kTwoKeysCrLf("\r\n[Normal]\r\nPort=15\r\n\r\n[Matrix out]\r\nMatrix_AV_Output1=7\r\n");

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFullDiskLeavesTheOldFileWhole_data();
    void aFullDiskLeavesTheOldFileWhole();
    void oddFiles_data();
    void oddFiles();
    void aReplacedFileKeepsItsModeAndOwner();
    void aNewFileIsCreatedForItsOwnerOnly();
    void aLinkedFileIsReplacedAtItsTarget();
    void writeProblemsAreToldBeforeAnyWrite();
};

void TestAtomicFile::aFullDiskLeavesTheOldFileWhole_data()
{
    QTest::addColumn<int>("room"); // bytes the disk takes before it is full
    QTest::newRow("full") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("a few lines") << 100;
    // Still short of the fixture's size, so this write too breaks off before its end. The test
    // checks that size first.
    QTest::newRow("all but the last bytes") << 900;
}

void TestAtomicFile::aFullDiskLeavesTheOldFileWhole()
{
    QFETCH(int, room);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MWS_Cfg.ini"));
    // Works on a copy, so the fixture stays the same for the other rows and tests.
    QVERIFY(QFile::copy(kFixtures + QStringLiteral("/MWS_Cfg.ini"), path));
    const QByteArray before = contents(path);
    QVERIFY(before.size() > 900);
    files::Settings settings(path);
    QVERIFY(settings.load());

    // Starts as true so that only a commit that really reports failure can satisfy the check after
    // the block.
    bool written = true;
    {
        // The limit lasts for this block only. The checks and the second commit below need to run
        // without it.
        const test::FileSizeLimit disk(static_cast<rlim_t>(room));
        QVERIFY(disk.isActive());
        written = settings.edit().set(Setting::SceneId, 9).set(Setting::Port, 12).commit();
    }
    QVERIFY(!written);
    QCOMPARE(contents(path), before);
    // Hidden files are listed too, so a half-written temporary file left behind would be found
    // even if its name began with a dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("MWS_Cfg.ini")});
    // This is the system's text for EFBIG, the error of a write past the file size limit, which
    // stands in here for a full disk.
    QCOMPARE(settings.error(), path + QStringLiteral(": File too large"));
    // The failed edit must not leave its 12 in memory, or the program would show a port that was
    // never saved.
    QCOMPARE(settings.integer(Setting::Port), 5); // still what the file holds

    // The same object must recover: a later commit succeeds and clears the old error.
    QVERIFY(settings.edit().set(Setting::Port, 12).commit()); // with room again
    QVERIFY(settings.error().isEmpty());
}

void TestAtomicFile::oddFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");    // what a regular file holds
    QTest::addColumn<QByteArray>("expected"); // after the write; empty: the file is refused
    const QByteArray broken = contents(kFixtures + QStringLiteral("/broken-section.ini"));
    // A missing fixture would read as empty, and the row would then quietly test an empty file.
    QVERIFY(!broken.isEmpty());
    // Opening a FIFO to read blocks until a writer comes, and /dev/zero in the next row never
    // ends, so both must be refused by their type before any plain read.
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << QByteArray() << QByteArray();
    QTest::newRow("a link to /dev/zero") << QStringLiteral("zero") << QByteArray() << QByteArray();
    QTest::newRow("a folder") << QStringLiteral("folder") << QByteArray() << QByteArray();
    QTest::newRow("larger than the bound") << QStringLiteral("huge") << QByteArray() << QByteArray();
    QTest::newRow("a lone [") << QStringLiteral("file") << contents(kFixtures + QStringLiteral("/lone-bracket.ini"))
                              << QByteArray("[\r\n") + kTwoKeysCrLf;
    // Read as the profile functions read it: no [Normal] section (the stray CR splits its
    // line), so both keys are new; not a byte of the file is lost.
    QTest::newRow("the broken section line") << QStringLiteral("file") << broken << broken + kTwoKeysCrLf;
    // Shows both kinds of change: the existing Port line is altered where it stands, and the
    // missing section is added at the end after an empty line.
    QTest::newRow("a link to a settings file")
        << QStringLiteral("link") << QByteArray("[Normal]\r\nPort=3\r\n")
        << QByteArray("[Normal]\r\nPort=15\r\n\r\n[Matrix out]\r\nMatrix_AV_Output1=7\r\n");
}

void TestAtomicFile::oddFiles()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MWS_Cfg.ini"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.ini"));
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QStringLiteral("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (kind == QStringLiteral("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QStringLiteral("huge")) // sparse: no disk space needed
        QVERIFY(putFile(path, {}) && ::truncate(QFile::encodeName(path).constData(), files::kMaxFileSize + 1) == 0);
    else if (kind == QStringLiteral("link"))
        QVERIFY(putFile(elsewhere, bytes) && QFile::link(QStringLiteral("elsewhere.ini"), path));
    else
        QVERIFY(putFile(path, bytes));
    // Taken once the odd file is in place, to compare with its state after the refused write.
    const struct stat before = statOf(path);

    files::Settings settings(path);
    const bool loaded = settings.load();
    // The write is tried even when loading failed. It must be refused as well, or defaults would
    // replace a file that was never read.
    const bool written = writeTwoKeys(settings);
    if (expected.isEmpty()) {
        QVERIFY(!loaded);
        QVERIFY(!written);
        // The huge file is one byte longer than kMaxFileSize, the smallest size that is refused.
        // The number in the message is 16 x 1024 x 1024.
        const QString reason = kind == QStringLiteral("huge") ? QStringLiteral("larger than 16777216 bytes")
                                                              : QStringLiteral("not a regular file");
        QCOMPARE(settings.error(), path + QStringLiteral(": ") + reason);
        QCOMPARE(settings.integer(Setting::Port), 3); // the default
        const struct stat after = statOf(path);
        // st_mode holds the file type as well as the permissions, so this also proves that the
        // FIFO, link or folder has not been swapped for a regular file.
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_size, before.st_size);
        return;
    }
    QVERIFY(loaded);
    QVERIFY2(written, qPrintable(settings.error()));
    if (kind == QStringLiteral("link")) {
        // The path must still be a link, with the new text in the file it points to.
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(contents(elsewhere), expected);
    }
    QCOMPARE(contents(path), expected);
    // A new object can know the values only from the disk, not from the edit made above.
    files::Settings reread(path);
    QVERIFY(reread.load());
    QCOMPARE(reread.integer(Setting::Port), 15);
    QCOMPARE(reread.integer({Setting::MatrixAvOutput, 1}), 7);
}

void TestAtomicFile::aReplacedFileKeepsItsModeAndOwner()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MWS_Cfg.ini"));
    QVERIFY(putFile(path, "[Normal]\r\nPort=3\r\n"));
    // 0640 differs from the 0600 that a newly created file gets, so a mode that was not carried
    // over would show.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // Only root may give a file to another user. The ids need no accounts behind them.
    const bool mayChown = ::geteuid() == 0;
    if (mayChown)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 1234, 2345), 0);
    const struct stat before = statOf(path);

    QVERIFY(files::replaceFile(path, "[Normal]\r\nPort=4\r\n"));
    const struct stat after = statOf(path);
    QVERIFY(after.st_ino != before.st_ino); // replaced, not rewritten in place
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits.
    QCOMPARE(after.st_mode & 07777, mode_t{0640});
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    // Skipped only at the end, so an ordinary user still gets the inode and mode checks. The owner
    // checks prove little there, as old and new file belong to the same user anyway.
    if (!mayChown)
        QSKIP("the owner is kept only where the writer may set it: run as root to see it");
}

void TestAtomicFile::aNewFileIsCreatedForItsOwnerOnly()
{
    QTemporaryDir dir;
    // With no umask to take bits away, the 0600 expected below must come from the writing code
    // itself. The old value is put back before the first check, because a failed check leaves the
    // function at once.
    const mode_t umaskBefore = ::umask(0);
    // The folder "new" does not exist yet, so replaceFile has to make it.
    const QString path = dir.filePath(QStringLiteral("new/MWS_Cfg.ini"));
    const files::WriteResult written = files::replaceFile(path, "[Normal]\r\n");
    ::umask(umaskBefore);
    QVERIFY(written);
    QCOMPARE(statOf(path).st_mode & 07777, mode_t{0600});
}

void TestAtomicFile::aLinkedFileIsReplacedAtItsTarget()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real/data")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("wall")));
    const QString target = dir.filePath(QStringLiteral("real/data/walls.senses"));
    const QString link = dir.filePath(QStringLiteral("wall/tessara.senses"));
    QVERIFY(putFile(target, "old"));
    // The target is relative to the folder of the link, not to the working directory, and a writer
    // that resolves it otherwise would miss the file.
    QVERIFY(QFile::link(QStringLiteral("../real/data/walls.senses"), link)); // relative, as ln -s makes it
    QVERIFY(files::replaceFile(link, "new"));
    // A rename straight onto this path would have put a regular file in place of the link and left
    // the target old.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contents(target), QByteArray("new"));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("wall"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{QStringLiteral("tessara.senses")}); // no temporary file beside the link
    QCOMPARE(QDir(dir.filePath(QStringLiteral("real/data"))).entryList(QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("walls.senses")});
}

void TestAtomicFile::writeProblemsAreToldBeforeAnyWrite()
{
    QTemporaryDir dir;
    const files::DataDir data(dir.filePath(QStringLiteral("tessara")));
    QCOMPARE(data.writeProblems(), QStringList()); // not made yet: the first write makes it
    QVERIFY(QDir().mkpath(data.path()));
    QVERIFY(putFile(data.settingsFile(), "[Normal]\r\n"));
    QCOMPARE(data.writeProblems(), QStringList());

    QVERIFY(QFile::setPermissions(data.settingsFile(), QFile::ReadOwner));
    QCOMPARE(data.writeProblems(), QStringList{data.settingsFile() + QStringLiteral(": the file is read-only")});
    // Replacing a file by renaming needs write permission on the folder, not on the file, so the
    // system alone would not stop this write.
    QVERIFY(!files::replaceFile(data.settingsFile(), "x"));
    QCOMPARE(contents(data.settingsFile()), QByteArray("[Normal]\r\n"));

    QVERIFY(QFile::setPermissions(data.settingsFile(), QFile::ReadOwner | QFile::WriteOwner));
    // The execute bit stays so that the files inside can still be reached; only creating and
    // renaming are barred.
    QVERIFY(QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::ExeOwner));
    // Kept in a variable so that the permissions are restored before the comparison. A failed
    // check returns at once, and the temporary directory could then not be removed.
    const QStringList problems = data.writeProblems();
    QVERIFY(QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(problems, QStringList{data.path() + QStringLiteral(": the folder is read-only")}); // said once
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomicfile.moc"
