// The main window as a new user first meets it: it fits the screen, its caption and its
// language menu say where they are, and its menus and everyday operations answer the keyboard.

#include "gui/app/commandline.h"
#include "gui/app/mainwindowui.h"
#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/tempdatadir.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

using namespace tessara;
using gui::TFormMain;
using test::control;
using test::TempDataDir;

namespace {

// Free areas of the screens the window must fit: the screen less its panels, in logical pixels.
const QRect kLaptop1280x800{0, 27, 1280, 725}; // a top bar and a dock
// The task bar takes 40 of the 768 pixels here, so 728 are left.
const QRect kLaptop1366x768{0, 0, 1366, 728};  // a task bar
// At 150 % the logical screen is 1920 / 1.5 = 1280 by 1080 / 1.5 = 720, and the bar takes 32 of
// that height.
const QRect kFullHdAt150{0, 0, 1280, 688};     // 1920 × 1080 at 150 %, a task bar
const QRect kFullHd{0, 0, 1920, 1040};

} // namespace

class TestMainWindowUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A message box that waited for a click would hold the run up. The switch is static and
    // outlives a test, so cleanup() turns it off again.
    void init() { gui::MessageBox::setAutoAnswer(true); }
    void cleanup() { gui::MessageBox::setAutoAnswer(false); }
    void opensWithinTheScreen_data();
    void opensWithinTheScreen();
    void fitsSmallScreensWholeAndShowsWholeAtTheDesignedSize_data();
    void fitsSmallScreensWholeAndShowsWholeAtTheDesignedSize();
    void captionIsTheTitleOfTheLanguageOnly();
    void languageMenuMarksTheCurrentLanguage();
    void everyMenuItemHasAMnemonicOfItsOwn_data();
    void everyMenuItemHasAMnemonicOfItsOwn();
    void shortcutsClickTheirButtonsAndShowInToolTips_data();
    void shortcutsClickTheirButtonsAndShowInToolTips();
    void functionKeyTenOpensTheMenuBar();
};

// Each row gives the free area, the window's minimum and the size that must come out. Where the
// height is short, the frame takes 36 pixels of it: 725 - 36 = 689 and 688 - 36 = 652. At 1366 ×
// 768 the same sum leaves 692, which still holds the designed size.
void TestMainWindowUi::opensWithinTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("expected");
    const QSize minimum(980, 400);
    QTest::newRow("full HD: the designed size") << kFullHd << minimum << gui::kDesignedWindowSize;
    QTest::newRow("1366 × 768: the designed size") << kLaptop1366x768 << minimum << gui::kDesignedWindowSize;
    QTest::newRow("1280 × 800: a pixel shorter") << kLaptop1280x800 << minimum << QSize(1025, 689);
    QTest::newRow("full HD at 150 %: shorter") << kFullHdAt150 << minimum << QSize(1025, 652);
    // 800 × 300 is smaller than 980 × 400 both ways. The minimum wins, although the window then
    // reaches beyond the screen.
    QTest::newRow("a tiny screen: the minimum") << QRect(0, 0, 800, 300) << minimum << minimum;
}

void TestMainWindowUi::opensWithinTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QSize, minimum);
    QFETCH(QSize, expected);
    const QRect geometry = gui::openingGeometry(available, minimum);
    QCOMPARE(geometry.size(), expected);
    // openingGeometry() gives the area inside the frame, so the frame is added back before
    // comparing with the screen.
    const QRect frame = geometry.marginsAdded(gui::kFrameAllowance);
    // A window held at its minimum may be larger than the screen, so neither containment nor
    // centring is asked of it.
    if (expected != minimum) {
        QVERIFY(available.contains(frame));
        // Centred: the frame leaves the same room on either side, to a pixel.
        QVERIFY(qAbs((frame.left() - available.left()) - (available.right() - frame.right())) <= 1);
        // Distances count from the free area's own edges, since that area need not start at zero:
        // on the 1280 × 800 laptop it starts at y = 27.
        QVERIFY(qAbs((frame.top() - available.top()) - (available.bottom() - frame.bottom())) <= 1);
    }
}

// Texts differ in length between the languages, and with them the minimum size the layout asks
// for, so both are measured.
void TestMainWindowUi::fitsSmallScreensWholeAndShowsWholeAtTheDesignedSize_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::newRow("English") << QByteArray("1");
    QTest::newRow("Chinese") << QByteArray("0");
}

void TestMainWindowUi::fitsSmallScreensWholeAndShowsWholeAtTheDesignedSize()
{
    QFETCH(QByteArray, language);
    const TempDataDir dir("[Normal]\r\nLanguage_Select=" + language + "\r\n");
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("UserLogo")));
    QImage tallLogo(600, 400, QImage::Format_RGB32);
    tallLogo.fill(Qt::darkBlue);
    // The file name has no suffix from which Qt could tell the format, so PNG is named here. At
    // 400 pixels the logo is far taller than the 160 allowed to the bottom panel below.
    QVERIFY(tallLogo.save(dir.file(QStringLiteral("UserLogo/12345")), "PNG"));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (const QRect& screen : {kLaptop1280x800, kLaptop1366x768, kFullHdAt150}) {
        const QSize room = screen.marginsRemoved(gui::kFrameAllowance).size();
        // expandedTo() takes the larger width and the larger height, so the result equals the room
        // only if the minimum fits both ways. A minimum of 1300 × 600 would turn a room of 1270 ×
        // 690 into 1300 × 690 and fail.
        QVERIFY2(room.expandedTo(window.minimumSizeHint()) == room,
            qPrintable(QStringLiteral("minimum %1 × %2")
                           .arg(window.minimumSizeHint().width())
                           .arg(window.minimumSizeHint().height())));
        window.resize(gui::openingGeometry(screen, window.minimumSizeHint()).size());
        QTRY_VERIFY(window.size().height() <= room.height());
        // The status bar sits at the lower edge, so it is the first to be pushed out when the
        // contents need more height than the window has.
        QVERIFY(window.rect().contains(window.statusBar()->geometry()));
    }

    // The designed size lays out as designed, the right-hand panel whole, without a scroll bar.
    window.resize(gui::kDesignedWindowSize);
    // A resize may take effect only after events have run, and the checks below read the layout
    // that follows from it.
    QTRY_COMPARE(window.size(), gui::kDesignedWindowSize);
    QVERIFY(window.rect().contains(window.statusBar()->geometry()));
    QTRY_VERIFY(!control<QScrollArea>(window, "ScrollRight")->verticalScrollBar()->isVisible());
    // The grid takes the height the bottom panel leaves: no empty band above the status bar,
    // also after the window grew from its first layout, and with a logo taller than the panel.
    const auto* splitter = control<QWidget>(window, "Splitter1");
    const auto* bottom = control<QWidget>(window, "PanelBottom");
    // QRect::bottom() is the last row inside the rectangle: in a splitter 500 high, a panel that
    // touches the lower edge ends at 499.
    QTRY_COMPARE(bottom->geometry().bottom(), splitter->height() - 1);
    QVERIFY(bottom->height() < 160);
}

void TestMainWindowUi::captionIsTheTitleOfTheLanguageOnly()
{
    // Qt appends an application display name, when one is set, to every window caption.
    gui::nameProgram();
    QCOMPARE(QApplication::applicationName(), QStringLiteral("tessara"));
    // The display name falls back to the application name when it is unset, so equality is the way
    // to see that.
    QCOMPARE(QApplication::applicationDisplayName(), QApplication::applicationName()); // none set
    const TempDataDir dir;
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Tessara Control"));
}

void TestMainWindowUi::languageMenuMarksTheCurrentLanguage()
{
    const TempDataDir dir;
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    auto* chinese = control<QAction>(window, "chinese_select");
    auto* english = control<QAction>(window, "english_select");
    QVERIFY(english->isChecked());
    QVERIFY(!chinese->isChecked());
    // trigger() acts like a click on the menu entry, including the toggling of a checkable action.
    chinese->trigger();
    QVERIFY(chinese->isChecked());
    QVERIFY(!english->isChecked());
    // A checkable action on its own would toggle off at the second trigger.
    chinese->trigger(); // choosing the current language again keeps its mark
    QVERIFY(chinese->isChecked());
    control<QToolButton>(window, "ToolButton5")->click(); // the tool button switches, and so does the mark
    QCOMPARE(window.session().language(), int(gui::English));
    QVERIFY(english->isChecked());
    QVERIFY(!chinese->isChecked());
}

void TestMainWindowUi::everyMenuItemHasAMnemonicOfItsOwn_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << int(session::Chinese);
    QTest::newRow("English") << int(session::English);
}

// The menu bar and each of its menus: every entry has an Alt letter, none shared.
void TestMainWindowUi::everyMenuItemHasAMnemonicOfItsOwn()
{
    QFETCH(int, language);
    const TempDataDir dir;
    test::MainWindow main(dir.path());
    // The language changes after the window was built, so the texts read below are those of a
    // window switched while it exists.
    main.session.setLanguage(language);
    // The first list is the menu bar itself, then follows one for each menu. Letters must differ
    // within a list; two menus may use the same one.
    QList<QList<QAction*>> menus{main.window.menuBar()->actions()};
    // Each entry of the bar must own a menu, as its menu() is used without a check.
    for (const QAction* entry : main.window.menuBar()->actions())
        menus << entry->menu()->actions();
    for (const QList<QAction*>& entries : menus) {
        QSet<QKeySequence> letters;
        for (const QAction* entry : entries) {
            // mnemonic() turns "&File" into Alt+F and gives an empty sequence for a text without a
            // marked letter. An entry without text, such as a separator, would therefore fail here
            // as well.
            const QKeySequence letter = QKeySequence::mnemonic(entry->text());
            QVERIFY2(!letter.isEmpty(), qPrintable(entry->text()));
            QVERIFY2(!letters.contains(letter), qPrintable(entry->text()));
            letters.insert(letter);
        }
    }
    // Compared with the platform's standard key for quitting, not with fixed letters.
    QCOMPARE(control<QAction>(main.window, "ItemExit1")->shortcut(), QKeySequence(QKeySequence::Quit));
}

void TestMainWindowUi::shortcutsClickTheirButtonsAndShowInToolTips_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("merge") << "ToolButtonMerge" << QKeySequence(Qt::CTRL | Qt::Key_M);
    QTest::newRow("unmerge") << "ToolButtonUnmerge" << QKeySequence(Qt::CTRL | Qt::Key_U);
    QTest::newRow("screen on") << "ToolButton4" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
    QTest::newRow("screen off") << "ToolButton8" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    QTest::newRow("scene preset") << "ModeSet" << QKeySequence(Qt::CTRL | Qt::Key_P);
    QTest::newRow("settings") << "ToolButtonPic" << QKeySequence(Qt::CTRL | Qt::Key_Comma);
}

void TestMainWindowUi::shortcutsClickTheirButtonsAndShowInToolTips()
{
    QFETCH(QString, button);
    QFETCH(QKeySequence, keys);
    const TempDataDir dir;
    test::MainWindow main(dir.path());
    main.window.show();
    // Being exposed is not enough here: Qt delivers shortcuts to the active window.
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    auto* target = main.window.findChild<QAbstractButton*>(button);
    QVERIFY(target);
    // NativeText writes the keys as the platform shows them to its users, for example Ctrl+M.
    QVERIFY2(target->toolTip().contains(keys.toString(QKeySequence::NativeText)), qPrintable(target->toolTip()));
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    QTest::keySequence(&main.window, keys);
    // Exactly one click: none would mean that the keys reached nothing or that two owners claim
    // them, in which case Qt activates neither.
    QCOMPARE(clicked.size(), 1);
    for (QWidget* other : QApplication::topLevelWidgets()) {
        // A window left open could take the activation that the next row waits for.
        if (other != &main.window)
            other->hide(); // what the button opened
    }
}

void TestMainWindowUi::functionKeyTenOpensTheMenuBar()
{
    const TempDataDir dir;
    test::MainWindow main(dir.path());
    main.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    // Nothing is active beforehand, so the entry found active below is the work of the key.
    QVERIFY(!main.window.menuBar()->activeAction());
    QTest::keyClick(&main.window, Qt::Key_F10);
    QCOMPARE(main.window.menuBar()->activeAction(), main.window.menuBar()->actions().constFirst());
}

// Widgets need the QApplication that QTEST_MAIN creates. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMainWindowUi)
#include "test_mainwindowui.moc"
