// The Command Monitor window of the running program: it lists what the main window sends,
// filters by port, pauses its view while the list goes on, saves the shown lines and turns
// the log file on and off.

#include "gui/app/unitmain.h"
#include "gui/link/commandmonitorwindow.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/tempdatadir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace tessara;
using tessara::test::control;
using tessara::test::TempDataDir;

namespace {

// COM3 is mapped to a virtual port, so commands run through to "sent" with no device attached.
const QByteArray kVirtualBus = "[Normal]\r\nSSCOM=1\r\nPort=3\r\n[Ports]\r\nCOM3=virtual\r\n";

// Runs the program on a virtual bus, with the monitor window open unless a test asks otherwise.
// Until open() has run, monitor is null, and table() and cell() must not be called because they
// dereference it.
struct Program {
    explicit Program(bool openMonitor = true)
        : dir(kVirtualBus)
        , main(dir.path())
    {
        if (openMonitor)
            open();
    }
    void open() { monitor = test::openWindow<gui::CommandMonitorWindow>(main.window, "ItemCommandMonitor"); }
    [[nodiscard]] QTableView* table() const { return control<QTableView>(*monitor, "monitorTable"); }
    // Reads the text as the view shows it, through the table's own model, so filter, pause and
    // language all apply. Column 1 is the port, 2 the bytes, 3 their meaning, 4 the cause and 5
    // the state.
    [[nodiscard]] QString cell(int row, int column) const
    {
        return table()->model()->index(row, column).data().toString();
    }
    // Selects a single cell of the wall, so each call makes exactly one command and the tests can
    // count rows by counting calls.
    void powerOn()
    {
        control<gui::WallGridView>(main.window, "DrawGrid")
            ->setSelection({.top = 0, .left = 0, .bottom = 0, .right = 0});
        control<QPushButton>(main.window, "ButtonSimPowerOn")->click();
    }

    // The folder comes first because main reads its settings from there when it is built, and it
    // is removed only after main has gone.
    TempDataDir dir;
    tessara::test::MainWindow main;
    gui::CommandMonitorWindow* monitor = nullptr;
};

} // namespace

class TestCommandMonitorWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { gui::MessageBox::setAutoAnswer(true); }
    void cleanup() { gui::MessageBox::setAutoAnswer(false); }
    void listsWhatTheMainWindowSends();
    void listsWhatWasSentBeforeItsFirstOpening();
    void eachActionNamesItsCause_data();
    void eachActionNamesItsCause();
    void filtersByPort();
    void aPausedViewCatchesUpWhenResumed();
    void savesTheShownLines();
    void theLogCheckBoxStoresTheChoice();
};

void TestCommandMonitorWindow::listsWhatTheMainWindowSends()
{
    Program p;
    QVERIFY(p.monitor && p.monitor->isVisible());
    QVERIFY(p.main.session.port(link::PortRole::Bus).isVirtual());
    QCOMPARE(p.monitor->windowTitle(), QStringLiteral("Command Monitor"));
    p.powerOn();
    // The row arrives through the event loop after the click has returned, so the count is polled.
    // The cells can be read directly once it is there.
    QTRY_COMPARE(p.table()->model()->rowCount(), 1);
    QCOMPARE(p.cell(0, 1), QStringLiteral("Bus"));
    QVERIFY(p.cell(0, 2).startsWith(QStringLiteral("E0 ")));
    QVERIFY2(p.cell(0, 3).contains(QStringLiteral("ower")), qPrintable(p.cell(0, 3)));
    QCOMPARE(p.cell(0, 4), QStringLiteral("Power on"));
    QCOMPARE(p.cell(0, 5), QStringLiteral("sent"));
    QCOMPARE(control<QLabel>(*p.monitor, "monitorStatus")->text(), QStringLiteral("1 of 1 commands shown"));

    // The row was recorded while the language was English. Its state must change as well, so the
    // text is made when shown and not stored with the entry.
    p.main.session.setLanguage(session::Chinese);
    QCOMPARE(p.monitor->windowTitle(), QStringLiteral("命令监视器"));
    QCOMPARE(p.cell(0, 5), QStringLiteral("已发送"));
}

// The window is built when first opened; the monitor has recorded from the start.
void TestCommandMonitorWindow::listsWhatWasSentBeforeItsFirstOpening()
{
    Program p(false);
    QVERIFY(p.main.window.findChild<gui::CommandMonitorWindow*>() == nullptr);
    p.powerOn();
    // Lets the command finish before the window exists, so the row can only come from what the
    // monitor had recorded by then.
    QTRY_VERIFY(!p.main.session.runner().isBusy());
    p.open();
    QTRY_COMPARE(p.table()->model()->rowCount(), 1);
    QCOMPARE(p.cell(0, 4), QStringLiteral("Power on"));
    QCOMPARE(control<QLabel>(*p.monitor, "monitorStatus")->text(), QStringLiteral("1 of 1 commands shown"));
}

void TestCommandMonitorWindow::eachActionNamesItsCause_data()
{
    QTest::addColumn<QString>("name");   // an action or a button of the main window, or WINDOW/BUTTON
    QTest::addColumn<QString>("opener"); // the main window's control that opens WINDOW
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("chineseCause"); // the same row once the language is Chinese
    QTest::newRow("merge") << QStringLiteral("ToolButtonMerge") << QString() << QStringLiteral("Merge")
                           << QStringLiteral("合并");
    QTest::newRow("power off") << QStringLiteral("ButtonSimPowerOff") << QString() << QStringLiteral("Power off")
                               << QStringLiteral("关机");
    // The third entry of the source menu, by the caption the operator chose.
    QTest::newRow("a source, by its caption") << QStringLiteral("input_vga") << QString()
                                              << QStringLiteral("Source HDMI MHL") << QStringLiteral("信源 HDMI MHL");
    QTest::newRow("a function setting, by its group and button")
        << QStringLiteral("Soft_Configre/Button6") << QStringLiteral("ToolButton2")
        << QStringLiteral("HDMI/DVI Signal Strengthen Off") << QStringLiteral("HDMI/DVI信号增强 关");
    QTest::newRow("a picture setting, by its row and button")
        << QStringLiteral("FormPicture/ButtonBrightnessPlus") << QStringLiteral("ToolButtonPic")
        << QStringLiteral("Brightness +") << QStringLiteral("亮度 +");
}

void TestCommandMonitorWindow::eachActionNamesItsCause()
{
    QFETCH(QString, name);
    QFETCH(QString, opener);
    QFETCH(QString, cause);
    QFETCH(QString, chineseCause);
    Program p;
    control<gui::WallGridView>(p.main.window, "DrawGrid")->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});
    // A name without a slash gives a single part, so first() and last() are the same.
    // "FormPicture/ButtonBrightnessPlus" gives the window to open and the button to click in it.
    const QStringList path = name.split(u'/');
    // As the operator sees it, its texts applied.
    QWidget* window = opener.isEmpty()
        ? &p.main.window
        : test::openWindow<QWidget>(p.main.window, qPrintable(opener), qPrintable(path.first()));
    QVERIFY(window);
    window->show();
    // Menu entries are actions and the rest are buttons, so the action is looked up first and the
    // button only if there is none by that name.
    if (auto* action = window->findChild<QAction*>(path.last()))
        action->trigger();
    else
        control<QAbstractButton>(*window, path.last().toLatin1().constData())->click();
    QTRY_VERIFY(p.table()->model()->rowCount() > 0);
    // One action on the whole wall may send several commands, so the last row is compared, and the
    // same row is read again after the change of language.
    const int last = p.table()->model()->rowCount() - 1;
    QCOMPARE(p.cell(last, 4), cause);
    const QString meaning = p.cell(last, 3);
    p.main.session.setLanguage(session::Chinese);
    QCOMPARE(p.cell(last, 4), chineseCause);
    // The meaning must differ from the English one and contain at least one Chinese character, so
    // neither an unchanged nor an emptied text passes.
    QVERIFY2(p.cell(last, 3) != meaning && p.cell(last, 3).contains(QRegularExpression(QStringLiteral("\\p{Han}"))),
        qPrintable(p.cell(last, 3)));
}

void TestCommandMonitorWindow::filtersByPort()
{
    Program p;
    p.powerOn();
    QTRY_COMPARE(p.table()->model()->rowCount(), 1);
    auto* filter = control<QComboBox>(*p.monitor, "monitorPortFilter");
    QCOMPARE(filter->accessibleName(), QStringLiteral("Port filter"));
    filter->setCurrentIndex(3); // VGA matrix
    QCOMPARE(p.table()->model()->rowCount(), 0);
    // Going back to the bus brings the row back, so the filter only hides entries and does not
    // drop them.
    filter->setCurrentIndex(1); // bus
    QCOMPARE(p.table()->model()->rowCount(), 1);
}

void TestCommandMonitorWindow::aPausedViewCatchesUpWhenResumed()
{
    Program p;
    auto* pause = control<QCheckBox>(*p.monitor, "monitorPause");
    pause->setChecked(true);
    p.powerOn();
    p.powerOn();
    // The two counts are compared on purpose: the monitor holds 2 entries while the table still
    // shows 0 rows. Resuming must then show both without a new command being sent.
    QTRY_COMPARE(p.monitor->monitor().entries().size(), std::size_t(2));
    QTRY_COMPARE(
        control<QLabel>(*p.monitor, "monitorStatus")->text(), QStringLiteral("Paused: 2 new commands not shown yet"));
    QCOMPARE(p.table()->model()->rowCount(), 0);
    pause->setChecked(false);
    QCOMPARE(p.table()->model()->rowCount(), 2);
}

void TestCommandMonitorWindow::savesTheShownLines()
{
    Program p;
    p.powerOn();
    QTRY_COMPARE(p.table()->model()->rowCount(), 1);
    const QString path = p.dir.file(QStringLiteral("commands.txt"));
    // Replaces the file dialog, which would otherwise wait for an operator. The lambda captures by
    // reference, so path has to live until the click below.
    p.monitor->setFileChooser([&](QWidget*) { return path; });
    control<QPushButton>(*p.monitor, "monitorSave")->click();
    const QByteArray text = p.dir.read(QStringLiteral("commands.txt"));
    // One shown row makes one line, its columns separated by tabs and ended by a newline.
    QCOMPARE(text.count('\n'), 1);
    QVERIFY2(text.contains("\tBus\tE0 ") && text.endsWith("\tPower on\tsent\n"), text.constData());
    QCOMPARE(control<QLabel>(*p.monitor, "monitorStatus")->text(), QStringLiteral("Saved to ") + path);

    // A place that cannot take the file: a clear message, nothing else changes.
    p.monitor->setFileChooser([&](QWidget*) { return p.dir.path(); });
    // Empties the list first, so the text checked below comes from the failed save alone.
    gui::MessageBox::takeShown();
    control<QPushButton>(*p.monitor, "monitorSave")->click();
    const QString shown = gui::MessageBox::takeShown().join(u'|');
    QVERIFY2(shown.contains(p.dir.path()), qPrintable(shown));
    QCOMPARE(p.dir.read(QStringLiteral("commands.txt")), text);
}

void TestCommandMonitorWindow::theLogCheckBoxStoresTheChoice()
{
    Program p;
    auto* log = control<QCheckBox>(*p.monitor, "monitorLogToFile");
    QVERIFY(!log->isChecked());
    log->click();
    // The choice is in the settings file as soon as the box is clicked, without closing the window
    // or the program.
    QVERIFY(p.dir.settingsText().contains("Log_To_File=1"));
    p.powerOn();
    // Polled because the line is written only as the command runs, after the click has returned.
    // It ends like a line saved from the window.
    QTRY_VERIFY(p.dir.read(QStringLiteral("monitor.log")).endsWith("\tPower on\tsent\n"));
    log->click();
    QVERIFY(p.dir.settingsText().contains("Log_To_File=0"));
}

QTEST_MAIN(TestCommandMonitorWindow)
#include "test_commandmonitorwindow.moc"
