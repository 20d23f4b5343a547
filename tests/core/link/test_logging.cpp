// The logging categories: quiet below warnings until verbose logging is asked for.

#include "core/link/logging.h"

#include <QTest>

using namespace tessara;

// Checks that the five categories start with warnings on and info and debug off, then that
// enableVerboseLogging() turns on debug for them and not for a foreign category.
class TestLogging : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void warningsOnlyUntilVerbose();
};

void TestLogging::warningsOnlyUntilVerbose()
{
    const QList<const QLoggingCategory*> categories = {&lcLink(), &lcFiles(), &lcSystem(), &lcScenes(), &lcApp()};
    QStringList names;
    for (const QLoggingCategory* category : categories) {
        QVERIFY(QByteArray(category->categoryName()).startsWith("tessara."));
        names << QString::fromLatin1(category->categoryName());
        QVERIFY(category->isWarningEnabled());
        QVERIFY(!category->isInfoEnabled());
        QVERIFY(!category->isDebugEnabled());
    }
    // A shorter list would mean that two categories share a name.
    names.removeDuplicates();
    QCOMPARE(names.size(), categories.size());
    // The quiet checks must come before this call, since it changes the same category objects and
    // nothing here turns them back.
    enableVerboseLogging();
    for (const QLoggingCategory* category : categories)
        QVERIFY2(category->isDebugEnabled(), category->categoryName());
    const QLoggingCategory other("qt.other", QtWarningMsg); // only the program's own speak up
    QVERIFY(!other.isDebugEnabled());
}

QTEST_GUILESS_MAIN(TestLogging)
#include "test_logging.moc"
