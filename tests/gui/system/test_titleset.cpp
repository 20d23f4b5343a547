// The title and logo window and the main window's logo and rolling-text controls: the title
// takes effect at once, a picture from another folder is copied and shown, the logo opens only
// web addresses, and the rolling-text program gets the token as its only argument.

#include "gui/app/unitmain.h"
#include "gui/system/titleset.h"
#include "gui/widgets/messagebox.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/tempdatadir.h"

#include "core/files/settings.h"
#include "core/system/titlelogo.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace tessara;
using namespace tessara::test;
using files::Setting;
using gui::TFormTitlSet;

namespace {

// Opened by its menu item the first time it is asked for: it is built then.
TFormTitlSet& titleWindow(QWidget& main)
{
    // The lookup gives null until the window has been built, and then the same window each time.
    // Asking for it can therefore open it as a side effect.
    if (auto* built = control<TFormTitlSet>(main, "FormTitlSet"))
        return *built;
    return *test::openWindow<TFormTitlSet>(main, "menu_titl_set");
}

// Searches below the title window and not below the main window, since names as plain as Button1
// are used in more than one window.
template <typename T> T* inTitleWindow(QWidget& main, const char* name)
{
    return control<T>(titleWindow(main), name);
}

// Triggers the menu item even if the window was built before. A test can thus call titleWindow
// first, prepare the window, and then open it as the operator would.
void openTitleWindow(QWidget& main)
{
    control<QAction>(main, "menu_titl_set")->trigger();
    QVERIFY(titleWindow(main).isVisible());
}

QString stored(const TempDataDir& dir, Setting setting)
{
    // Loads the file afresh, so the tests see what has reached the disk and not what the running
    // main window holds in memory.
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    settings.load();
    return settings.text(setting);
}

// Takes the place of the desktop's "open" for every scheme a logo address might name.
class OpenRecorder : public QObject {
    Q_OBJECT
public:
    // URL handlers hold for the whole process, and the slot is found by its name "open", so
    // renaming it needs a change here too.
    OpenRecorder()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers point at this object and must be taken back before it is gone, or a later
    // openUrl would call into a destroyed receiver.
    ~OpenRecorder() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }

private:
    // Holds the schemes that must be refused as well as the two accepted ones. If one of the
    // refused were opened by mistake, it would land in the list and fail the comparison instead of
    // starting a desktop program.
    static constexpr const char* kSchemes[] = {"http", "https", "file", "javascript", "ftp", "mailto"};
};

} // namespace

class TestTitleSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Set before and reset after each test function and data row; cleanup also runs when a test
    // has failed.
    void init() { gui::MessageBox::setAutoAnswer(true); }
    void cleanup() { gui::MessageBox::setAutoAnswer(false); }

    void showsDefaultsAndStoresTheTitleAtOnce();
    void copiesAndShowsAPictureFromAnotherFolder();
    void pictureDialogStartsInPicturesOrHome();
    void storesOnlyWebAddresses_data();
    void storesOnlyWebAddresses();
    void logoOpensOnlyWebAddresses_data();
    void logoOpensOnlyWebAddresses();
    void rollingTextGetsTheTokenAlone();
};

void TestTitleSet::showsDefaultsAndStoresTheTitleAtOnce()
{
    // Language 1 is English. The new title is nevertheless expected in both title settings, so it
    // stays the same when the language changes.
    TempDataDir dir("[Normal]\r\nLanguage_Select=1\r\n");
    MainWindow main(dir.path());
    openTitleWindow(main.window);
    auto* title = inTitleWindow<QLineEdit>(main.window, "Edit_Soft_Title");
    QCOMPARE(title->text(), QStringLiteral("Tessara Control"));
    QCOMPARE(inTitleWindow<QLineEdit>(main.window, "Edit_User_Name")->text(), QStringLiteral("Tessara Control"));
    QVERIFY(!inTitleWindow<QLineEdit>(main.window, "Edit_User_Name")->isEnabled());
    QCOMPARE(title->maxLength(), 50);

    // Latin and Chinese characters together show that the title survives being written to the
    // settings file and read back.
    title->setText(QStringLiteral("Lobby wall 大厅"));
    inTitleWindow<QPushButton>(main.window, "Button1")->click();
    QCOMPARE(main.window.windowTitle(), QStringLiteral("Lobby wall 大厅"));
    QCOMPARE(stored(dir, Setting::Title), QStringLiteral("Lobby wall 大厅"));
    QCOMPARE(stored(dir, Setting::TitleEnglish), QStringLiteral("Lobby wall 大厅"));

    inTitleWindow<QLineEdit>(main.window, "Edit_User_Web_Addr")->setText(QStringLiteral("https://example.com"));
    inTitleWindow<QPushButton>(main.window, "Button4")->click();
    QCOMPARE(stored(dir, Setting::CompanyWebsite), QStringLiteral("https://example.com"));
    inTitleWindow<QPushButton>(main.window, "Button3")->click();
    QVERIFY(!titleWindow(main.window).isVisible());
}

void TestTitleSet::copiesAndShowsAPictureFromAnotherFolder()
{
    TempDataDir dir;
    QTemporaryDir elsewhere;
    const QString picked = QDir(elsewhere.path()).filePath(QStringLiteral("brand.png"));
    // The odd size of 7 x 5 identifies the picture wherever it turns up, and the pixel read later
    // at (3, 2) is its centre.
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(picked));
    MainWindow main(dir.path());
    // Replaces the file dialog, which nobody could answer here. The lambda refers to picked, which
    // is declared before main and so outlives the window that holds it.
    titleWindow(main.window).setPictureChooser([&picked](QWidget*) { return picked; });
    openTitleWindow(main.window);
    auto* logo = control<QLabel>(main.window, "Image_show_logo");
    const QString logoBefore = stored(dir, Setting::UserLogo);

    // "Ok" before any "Open" does nothing.
    inTitleWindow<QPushButton>(main.window, "logo_ok")->click();
    QCOMPARE(stored(dir, Setting::UserLogo), logoBefore);
    QVERIFY(logo->pixmap().size() != QSize(7, 5));

    // Opening a picture fills only the preview. The main window's logo, the copy and the setting
    // follow with logo_ok.
    inTitleWindow<QPushButton>(main.window, "logo_load")->click();
    QCOMPARE(inTitleWindow<QLabel>(main.window, "Image_logo_set")->pixmap().size(), QSize(7, 5));
    inTitleWindow<QPushButton>(main.window, "logo_ok")->click();
    QCOMPARE(logo->pixmap().toImage().pixelColor(3, 2), QColor(Qt::red));
    // The bare file name is stored, without its folder, because the picture is now read from the
    // copy under UserLogo and the original may disappear.
    QCOMPARE(stored(dir, Setting::UserLogo), QStringLiteral("brand.png"));
    QCOMPARE(QImage(dir.file(QStringLiteral("UserLogo/brand.png"))).size(), QSize(7, 5));
}

// Never the working directory, which for a program started from a menu is anywhere.
void TestTitleSet::pictureDialogStartsInPicturesOrHome()
{
    QTemporaryDir home;
    const QByteArray homeBefore = qgetenv("HOME");
    const bool configWasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // The desktop's folder list is read from the configuration directory, and there it could name
    // a pictures folder outside this home. Both variables therefore have to point into the
    // temporary home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    // Makes the working directory differ from the home, so that a result taken from it could not
    // pass.
    QDir::setCurrent(QDir::tempPath());
    const QString withoutPictures = TFormTitlSet::pictureFolder();
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Pictures")));
    const QString withPictures = TFormTitlSet::pictureFolder();
    // The environment is put back before the two comparisons, because a failing QCOMPARE returns
    // at once and would skip this.
    qputenv("HOME", homeBefore);
    // qgetenv gives an empty value both for an unset variable and for an empty one, so the flag
    // taken earlier decides whether to set it or remove it.
    if (configWasSet)
        qputenv("XDG_CONFIG_HOME", configBefore);
    else
        qunsetenv("XDG_CONFIG_HOME");
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link.
    QCOMPARE(QDir(withoutPictures).canonicalPath(), QDir(home.path()).canonicalPath());
    QCOMPARE(QDir(withPictures).canonicalPath(), QDir(home.filePath(QStringLiteral("Pictures"))).canonicalPath());
}

void TestTitleSet::storesOnlyWebAddresses_data()
{
    // The column "stored" says whether the address is taken. An empty one is accepted and clears
    // the setting; one without a scheme is refused and not completed.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("stored");
    QTest::newRow("https") << 1 << "https://example.com/" << true;
    QTest::newRow("http") << 1 << "http://example.com/path?q=1" << true;
    QTest::newRow("empty clears it") << 1 << "" << true;
    QTest::newRow("file") << 1 << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << 1 << "javascript:alert(1)" << false;
    QTest::newRow("no scheme") << 1 << "www.example.com" << false;
    QTest::newRow("file, in Chinese") << 0 << "file:///etc/passwd" << false;
}

void TestTitleSet::storesOnlyWebAddresses()
{
    QFETCH(int, language);
    QFETCH(QString, address);
    QFETCH(bool, stored);
    // An address is already stored, so a refusal can be told from a cleared setting: the old value
    // must still be there.
    TempDataDir dir(QByteArray("[Normal]\r\nCompanyWebsite=https://before.example\r\nLanguage_Select=")
        + QByteArray::number(language) + "\r\n");
    MainWindow main(dir.path());
    openTitleWindow(main.window);
    // Drops what start-up and opening the window may have shown, so that the list read below comes
    // from the button alone.
    gui::MessageBox::takeShown();
    inTitleWindow<QLineEdit>(main.window, "Edit_User_Web_Addr")->setText(address);
    inTitleWindow<QPushButton>(main.window, "Button4")->click();

    // The fetched flag named stored hides the helper function, hence the leading colons.
    QCOMPARE(::stored(dir, Setting::CompanyWebsite), stored ? address : QStringLiteral("https://before.example"));
    const QStringList shown = gui::MessageBox::takeShown();
    if (stored) {
        QCOMPARE(shown, QStringList());
        return;
    }
    // The message names the accepted forms in the window's language.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QLatin1String("http://")) && shown.first().contains(QLatin1String("https://")),
        qPrintable(shown.first()));
    QCOMPARE(shown.first().contains(QStringLiteral("公司网址")), language == 0);
}

void TestTitleSet::logoOpensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.com/" << true;
    QTest::newRow("http") << "http://example.com/" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("a path") << "/usr/bin/xterm" << false;
    QTest::newRow("mailto") << "mailto:someone@example.com" << false;
}

void TestTitleSet::logoOpensOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    // The address is written straight into the settings file and so bypasses the check in the
    // title window. The click on the logo has to do its own checking, since the file can be edited
    // by hand.
    TempDataDir dir("[Normal]\r\nCompanyWebsite=" + address.toUtf8() + "\r\n");
    MainWindow main(dir.path());
    OpenRecorder recorder;
    QTest::mouseClick(control<QLabel>(main.window, "Image_show_logo"), Qt::LeftButton);
    // The comparison covers the whole list, so an accepted address must be opened exactly once and
    // a refused one not at all.
    QCOMPARE(recorder.opened, opened ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
}

void TestTitleSet::rollingTextGetsTheTokenAlone()
{
    TempDataDir dir("[Normal]\r\nRollTextToken=wxyz0042\r\n");
    MainWindow main(dir.path());
    auto* button = control<QToolButton>(main.window, "ToolButton11");
    QVERIFY(button->isEnabled());
    // Missing program: nothing happens.
    button->click();

    QVERIFY(QDir().mkpath(dir.file(QStringLiteral("roll"))));
    // The script changes to its own folder, so its output lands there whatever the working
    // directory is. It writes the number of arguments and then each argument on a line. The rename
    // at the end lets argv.txt appear only when complete, so the waiting test cannot read half of
    // it.
    const QByteArray script = "#!/bin/sh\n"
                              "cd \"$(dirname \"$0\")\"\n"
                              "echo $# > argv.tmp\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> argv.tmp; done\n"
                              "mv argv.tmp argv.txt\n";
    QVERIFY(dir.write(QStringLiteral("roll/roll"), script));
    // A shell script needs the right to be read as well as to be executed, because the interpreter
    // opens the file itself.
    QVERIFY(QFile::setPermissions(dir.file(QStringLiteral("roll/roll")), QFile::ReadOwner | QFile::ExeOwner));
    button->click();
    // The program runs as a separate process, so the click returns before the file is there and
    // the test has to wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.file(QStringLiteral("roll/argv.txt"))), 10000);
    QCOMPARE(dir.read(QStringLiteral("roll/argv.txt")), QByteArray("1\nwxyz0042\n"));
}

// Both Q_OBJECT classes are defined in this source file, OpenRecorder even in an unnamed
// namespace, so the moc output must be compiled as part of it.
QTEST_MAIN(TestTitleSet)
#include "test_titleset.moc"
