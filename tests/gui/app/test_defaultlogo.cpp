// A first start shows our own logo and no message; the user's logo and files stay theirs.

#include "gui/app/defaultlogo.h"
#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/tempdatadir.h"

#include "core/files/datadir.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QtMath>

using namespace tessara;
using test::TempDataDir;

// Checks when the built-in logo is written into a data directory and how a logo file is then
// displayed. One test calls provideDefaultLogo directly on a temporary directory; the others build
// the main window over such a directory and look at the logo label or the messages recorded. Each
// test makes its own directories, so none rests on files left by another. The automatic answer of
// the message boxes is shared state, switched on before and off after each test.
class TestDefaultLogo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { gui::MessageBox::setAutoAnswer(true); }
    void cleanup() { gui::MessageBox::setAutoAnswer(false); }
    void writtenOnlyIntoANewDataDirectory_data();
    void writtenOnlyIntoANewDataDirectory();
    void aFirstStartIsQuietAndAMissingLogoIsStillReported();
    void aLargeLogoIsKeptAtTheWidthItIsShown();
};

void TestDefaultLogo::writtenOnlyIntoANewDataDirectory_data()
{
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<QByteArray>("userLogo"); // empty: none
    QTest::addColumn<bool>("written");
    QTest::newRow("a new directory") << false << QByteArray() << true;
    QTest::newRow("settings, no logo") << true << QByteArray() << false;
    QTest::newRow("the user's own logo") << false << QByteArray("their picture") << false;
}

void TestDefaultLogo::writtenOnlyIntoANewDataDirectory()
{
    QFETCH(bool, withSettings);
    QFETCH(QByteArray, userLogo);
    QFETCH(bool, written);
    const TempDataDir dir;
    if (withSettings)
        QVERIFY(dir.writeSettings("[Normal]\r\n"));
    if (!userLogo.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("UserLogo")));
        QVERIFY(dir.write(QStringLiteral("UserLogo/12345"), userLogo));
    }
    // The result says whether a logo was written; the file is read back below to hold that answer
    // against the disk.
    QCOMPARE(gui::provideDefaultLogo(files::DataDir(dir.path())), written);
    const QByteArray logo = dir.read(QStringLiteral("UserLogo/12345"));
    if (!userLogo.isEmpty())
        QCOMPARE(logo, userLogo); // never overwritten
    else if (written)
        QVERIFY(!QImage::fromData(logo, "PNG").isNull());
    else
        QVERIFY(logo.isEmpty());
    // In the first row the logo written by the first call is now in place, and in the others
    // whatever held the first call back is still there, so the second call has nothing to do in
    // each row.
    QCOMPARE(gui::provideDefaultLogo(files::DataDir(dir.path())), false); // once only
}

void TestDefaultLogo::aFirstStartIsQuietAndAMissingLogoIsStillReported()
{
    {
        // The inner scope destroys the first window and its directory before the second window is
        // built.
        const TempDataDir fresh;
        const tessara::test::MainWindow mainWindow(fresh.path());
        const tessara::gui::TFormMain& window = mainWindow.window;
        QCOMPARE(gui::MessageBox::takeShown(), QStringList());
        QVERIFY(!test::control<QLabel>(window, "Image_show_logo")->pixmap().isNull());
    }
    // The settings file makes this a directory already in use, as in the "settings, no logo" row
    // above, so no logo is supplied and its absence is reported.
    const TempDataDir used("[Normal]\r\nLanguage_Select=1\r\n");
    const tessara::test::MainWindow mainWindow(used.path());
    const QStringList shown = gui::MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().endsWith(QStringLiteral("UserLogo/12345!")), qPrintable(shown.first()));
}

// A photograph is not kept whole in memory: it is read at the width it is shown, its shape kept.
void TestDefaultLogo::aLargeLogoIsKeptAtTheWidthItIsShown()
{
    const TempDataDir dir("[Normal]\r\n");
    QImage photo(2470, 1260, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // The right half turns blue, so a cropped picture would show the wrong colours below. The
    // temporary painter ends with this statement, before the photo is saved.
    QPainter(&photo).fillRect(QRect(1235, 0, 1235, 1260), Qt::blue);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("UserLogo")));
    // The format is named because the file name has no suffix to derive it from.
    QVERIFY(photo.save(dir.file(QStringLiteral("UserLogo/12345")), "PNG"));
    const tessara::test::MainWindow mainWindow(dir.path());
    const auto* logo = test::control<QLabel>(mainWindow.window, "Image_show_logo");
    const QImage shown = logo->pixmap().toImage();
    // The width is counted in device pixels and rounded up: a label 247 wide at ratio 1.5 gives
    // 370.5, so 371, and a height of 1260 * 371 / 2470, about 189.
    QCOMPARE(shown.width(), qCeil(logo->width() * logo->devicePixelRatioF()));
    QCOMPARE(shown.height(), qRound(1260.0 * shown.width() / 2470));
    // The samples lie in the middle of each half, away from the seam, where scaling may mix the
    // two colours.
    QCOMPARE(shown.pixelColor(shown.width() / 4, shown.height() / 2), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(shown.width() * 3 / 4, shown.height() / 2), QColor(Qt::blue));
}

QTEST_MAIN(TestDefaultLogo)
#include "test_defaultlogo.moc"
