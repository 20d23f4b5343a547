// The main window as the operator meets it: start-up from the settings file, languages,
// the bus port and the wall grid. Drives the real window by control names.

#include "gui/app/maintexts.h"
#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/filesizelimit.h"
#include "support/mainwindow.h"
#include "support/ptypair.h"
#include "support/storedsettings.h"
#include "support/tempdatadir.h"

#include "core/files/settings.h"
#include "core/files/wallscene.h"
#include "core/matrix/catalogue.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

using namespace tessara;
using gui::MessageBox;
using gui::TFormMain;
using test::control;
using test::FileSizeLimit;
using test::PtyPair;
using test::storedInteger;
using test::TempDataDir;

namespace {

// Starts the window over temporary data directories, works its controls and compares what they
// show with the wall scene, the session and the settings file on disk. The directory is filled
// first, because the window takes its settings while it is built; only then does a test click,
// choose or read. Message boxes answer themselves during a test and their texts are fetched with
// takeShown. After a click that opens the bus port, waitForPorts has to come before the result is
// read. Status texts are read by number: panel 5 is the label named StatusPanel5.
QString statusPanel(const QWidget& window, int panel)
{
    return control<QLabel>(window, QStringLiteral("StatusPanel%1").arg(panel).toLatin1().constData())->text();
}

} // namespace

// In each test the directory is declared before the window, and a pseudo-terminal before both.
// Locals are destroyed in reverse order, so the window goes first, while its files and its port
// still exist.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void firstStartWithoutSettings();
    void settingsFileSetsTheControls();
    void everyTextRowNamesAControl();
    void windowsAreBuiltOnTheirFirstOpening();
    void languageSwitching();
    void aFailedWriteIsReportedAndTheFileKept();
    void aReadOnlyDataFolderIsNamedAtStartUp();
    void autoOpenShowsThePortOpened();
    void openAndCloseTheBusPort();
    void portsAreListedInOrderAndTheRememberedOneChosen();
    void aMissingPortIsReportedAndRemembered();
    void gridNumbersPanelsRowByRow();
    void cellsShowSourcesByProductAndMatrixInputs();
    void wallSizeKeepsTheCellsOutsideIt();
    void administratorRules();
};

void TestMainWindow::init()
{
    // Without the automatic answer a box would run its own event loop until someone closed it, and
    // the test would hang.
    MessageBox::setAutoAnswer(true);
}

void TestMainWindow::cleanup()
{
    // Qt Test calls cleanup after a failed test as well, so the setting does not leak out of it.
    MessageBox::setAutoAnswer(false);
}

void TestMainWindow::firstStartWithoutSettings()
{
    TempDataDir dir;
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    // With no settings file each value checked here is a built-in default.
    QCOMPARE(window.session().language(), int(gui::English));
    QCOMPARE(window.windowTitle(), QStringLiteral("Tessara Control"));
    QCOMPARE(control<QPushButton>(window, "Button8")->text(), QStringLiteral("Open COM"));
    QCOMPARE(control<QComboBox>(window, "RadioGroupMergeSource")->currentIndex(), 3);
    QCOMPARE(control<QComboBox>(window, "RadioGroupMergeSource")->currentText(), QStringLiteral("HDMI 4K"));
    QCOMPARE(control<QComboBox>(window, "ComboBox_INPUT_ID")->currentIndex(), 3);
    QCOMPARE(control<QComboBox>(window, "comb_matrix_daly")->currentIndex(), 0);
    QCOMPARE(control<QComboBox>(window, "ComboBoxMuxChannelNum")->currentIndex(), 2);
    QCOMPARE(statusPanel(window, 0), QStringLiteral("Com Closed"));
    QCOMPARE(statusPanel(window, 5), QStringLiteral("Operator"));
    QCOMPARE(MessageBox::takeShown(), QStringList()); // our own logo stands in for the user's
    QCOMPARE(window.wallScene().rows, 2);
    QCOMPARE(window.wallScene().columns, 2);

    // The matrix tab: the three model lists, each on its stored position 3 (item 2).
    for (const auto& [name, count] : {std::pair{"ComboBox_AV_MATRIX_TYEP", 41},
             std::pair{"ComboBox_VGA_MATRIX_TYPE", 48}, std::pair{"ComboBox3_DVI_MATRIX_TYPE", 53}}) {
        QCOMPARE(control<QComboBox>(window, name)->count(), count);
        QCOMPARE(control<QComboBox>(window, name)->currentIndex(), 2);
    }
    // Signal type "HDMI 4K" on product type 0 follows the HDMI/DVI choice.
    const auto dvi = matrix::modelAt(matrix::Family::Dvi, 2);
    // Ends the test if there is no such model, before the optional is read below.
    QVERIFY(dvi.has_value());
    // The label is converted with its length, so it need not end in a zero byte.
    QCOMPARE(control<QLabel>(window, "Label_Matrix_Type")->text(),
        QString::fromUtf8(dvi->label.data(), qsizetype(dvi->label.size())));
}

void TestMainWindow::settingsFileSetsTheControls()
{
    // The title is stored in a Chinese encoding that is not UTF-8 and has to come out as the two
    // characters compared below. The logo name tries to climb out of its folder with backslashes.
    const TempDataDir dir(QByteArray("[Normal]\r\nLanguage_Select=0\r\nSource_Select=1\r\nInputID=7\r\n"
                                     "Matrix_delay_time=3\r\nTitle=\xc6\xb4\xbd\xd3\r\nMATRIX_ENABLED=1\r\n"
                                     "Product_Type=1\r\nMATRIX_INPUT_NO=5\r\nUserLogo=..\\..\\etc\\passwd\r\n"
                                     "[MatrixInput_Name]\r\nMatrixInput_Name_4=Camera\r\nMatrixInput_Name_5=*#\r\n"));
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    // Language_Select holds 0 for Chinese and 1 for English.
    QCOMPARE(window.session().language(), int(gui::Chinese));
    QCOMPARE(window.windowTitle(), QStringLiteral("拼接"));
    QCOMPARE(control<QPushButton>(window, "Button8")->text(), QStringLiteral("打开串口"));
    QCOMPARE(control<QComboBox>(window, "RadioGroupMergeSource")->currentText(), QStringLiteral("AV2"));
    QCOMPARE(control<QComboBox>(window, "ComboBox_INPUT_ID")->currentIndex(), 7);
    QCOMPARE(control<QComboBox>(window, "comb_matrix_daly")->currentIndex(), 3);
    auto* inputs = control<QComboBox>(window, "ComboBoxMuxChannelNum");
    // The stored input number counts from 1, so 5 selects item 4, while the name keys count from
    // 0: MatrixInput_Name_4 names that same item.
    QCOMPARE(inputs->currentIndex(), 4);
    QCOMPARE(inputs->itemText(4), QStringLiteral("Camera"));
    QCOMPARE(inputs->itemText(5), QStringLiteral("6")); // "*#" keeps the number
    QVERIFY(inputs->isEnabled());                       // linkage is on
    // The logo name cannot leave the logo folder.
    const QStringList shown = MessageBox::takeShown();
    // Of ..\..\etc\passwd only the last part is kept, so the one message is about a file in
    // UserLogo that does not exist.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().endsWith(QStringLiteral("UserLogo/passwd!")), qPrintable(shown.first()));
}

void TestMainWindow::everyTextRowNamesAControl()
{
    TempDataDir dir;
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    // The result lists the rows that found no control, so an empty list means that each row
    // matched. Both languages are applied, as the window switches between them while it runs.
    QCOMPARE(gui::applyTexts(&window, gui::maintexts::kControls, gui::English), QStringList());
    QCOMPARE(gui::applyTexts(&window, gui::maintexts::kControls, gui::Chinese), QStringList());
    for (const int language : {int(gui::English), int(gui::Chinese)}) {
        // Names are checked in each language, since two that differ in English could still be the
        // same in Chinese.
        QCOMPARE(gui::applyAccessibleNames(&window, gui::maintexts::kAccessibleNames, language), QStringList());
        // The choices and boxes of the main window itself, told apart by their names.
        QStringList names;
        // The search goes through the whole tree, including windows that are children of this one;
        // the window() test below leaves their controls out.
        for (QWidget* control : window.findChildren<QWidget*>()) {
            // An editable choice's own line edit is part of the choice.
            const bool choiceOrBox = qobject_cast<QComboBox*>(control)
                || (qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control->parentWidget()));
            if (control->window() == &window && choiceOrBox)
                names << control->accessibleName();
        }
        // A control without an accessible name adds an empty string, which this finds.
        QVERIFY(!names.contains(QString()));
        // A set drops duplicates, so equal sizes mean that no two controls share a name.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }
}

// Only the scene preset is there from the start; every other window, the command monitor's too,
// comes once, by whichever of its controls opens it first, and stays the same window after.
void TestMainWindow::windowsAreBuiltOnTheirFirstOpening()
{
    TempDataDir dir;
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    // Searches again at each call, so the same lambda gives the list before and after an opening.
    // Only direct children of the main window count.
    const auto windows = [&window] {
        QStringList names;
        for (const QDialog* dialog : window.findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
            names << dialog->objectName();
        return names;
    };
    const QStringList atStart{QStringLiteral("ModePreset")};
    QCOMPARE(windows(), atStart);
    QDialog* settings = tessara::test::openWindow(window, "ToolButton2", "Soft_Configre");
    QVERIFY(settings && settings->isVisible());
    // Hidden, not destroyed, so the next opening has to bring the same object back.
    settings->hide();
    // Comparing pointers shows that a second control leads to the same window and not to a new one
    // with the same name.
    QCOMPARE(tessara::test::openWindow(window, "SoftConfig", "Soft_Configre"), settings);
    QCOMPARE(tessara::test::openWindow(window, "ItemSetPicture", "Soft_Configre"), settings);
    QVERIFY(settings->isVisible());
    // Three openings have added just one window to the list.
    QCOMPARE(windows(), atStart + QStringList{QStringLiteral("Soft_Configre")});
}

void TestMainWindow::languageSwitching()
{
    TempDataDir dir;
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    auto* chinese = control<QAction>(window, "chinese_select");
    auto* english = control<QAction>(window, "english_select");
    auto* toggle = control<QToolButton>(window, "ToolButton5");

    english->trigger(); // already English: nothing happens, nothing is written
    // The directory began without a settings file, so any text here would have been written by the
    // start or by the needless choice.
    QVERIFY(dir.settingsText().isEmpty());
    chinese->trigger();
    QCOMPARE(window.session().language(), int(gui::Chinese));
    // No title is stored in this directory, so the built-in one appears and changes with the
    // language.
    QCOMPARE(window.windowTitle(), QStringLiteral("液晶拼接墙控制软件"));
    QCOMPARE(statusPanel(window, 5), QStringLiteral("操作员"));
    QCOMPARE(storedInteger(dir, files::Setting::LanguageSelect), 0);
    // The button flips between the two languages: after Chinese (0) it stores 1, and the next
    // click stores 0 again.
    toggle->click();
    QCOMPARE(window.session().language(), int(gui::English));
    QCOMPARE(control<QToolButton>(window, "ToolButton5")->text(), QStringLiteral("Lan reflesh"));
    QCOMPARE(storedInteger(dir, files::Setting::LanguageSelect), 1);
    toggle->click();
    QCOMPARE(storedInteger(dir, files::Setting::LanguageSelect), 0);
}

// A full disk: the settings file stays as it was, and the operator hears it once per reason,
// with the reason also in the status bar.
void TestMainWindow::aFailedWriteIsReportedAndTheFileKept()
{
    const QByteArray stored = "[Normal]\r\nLanguage_Select=1\r\n; the operator's own note\r\n";
    TempDataDir dir(stored);
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    // Emptying the list here lets the count below cover the failed writes alone.
    MessageBox::takeShown(); // the logo this file names is not there
    auto* toggle = control<QToolButton>(window, "ToolButton5");
    {
        // Stands in for a full disk until the closing brace: a file cannot grow past 16 bytes,
        // which is less than the stored text.
        const FileSizeLimit fullDisk(16);
        QVERIFY(fullDisk.isActive());
        // Two clicks make two failed writes with the same reason. The first switches to Chinese
        // and the second back to English, which sets the language of the texts checked below.
        toggle->click();
        toggle->click();
    }
    // The whole text is compared, so the operator's note has to survive as well.
    QCOMPARE(dir.settingsText(), stored);
    const QStringList shown = MessageBox::takeShown();
    // Two writes failed but only one box came up, because the reason was the same.
    QCOMPARE(shown.size(), 1);
    // In Chinese: the switch took effect for this run, only the file could not keep it.
    QVERIFY2(shown.first().startsWith(QStringLiteral("文件保存失败，原文件保持不变："))
            && shown.first().contains(QStringLiteral("MWS_Cfg.ini")),
        qPrintable(shown.first()));
    // The status bar keeps the last one, in the language of that moment.
    QVERIFY(statusPanel(window, 1).startsWith(QStringLiteral("A file could not be saved; it is as it was: ")));
    QVERIFY(statusPanel(window, 1).endsWith(QStringLiteral("MWS_Cfg.ini: File too large")));
    // The language is English again after the two clicks, so this one switches to Chinese and
    // stores 0.
    toggle->click(); // room again: written as usual
    QCOMPARE(storedInteger(dir, files::Setting::LanguageSelect), 0);
}

// A folder the program may not write to is named once at start-up, in one box, before anything
// is lost.
void TestMainWindow::aReadOnlyDataFolderIsNamedAtStartUp()
{
    TempDataDir dir("[Normal]\r\nLanguage_Select=1\r\n");
    // The permission is taken away before the window is built, because the check under test
    // belongs to the start.
    QVERIFY(QFile::setPermissions(dir.file(QStringLiteral("MWS_Cfg.ini")), QFile::ReadOwner));
    {
        tessara::test::MainWindow mainWindow(dir.path());
        // One box: the default logo missing from a folder nobody can write to follows from it.
        const QStringList shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(
            shown.first().startsWith(QStringLiteral("The data folder cannot be written; changes will not be kept: ")),
            qPrintable(shown.first()));
    }
    QVERIFY(QFile::setPermissions(dir.file(QStringLiteral("MWS_Cfg.ini")), QFile::ReadOwner | QFile::WriteOwner));
}

void TestMainWindow::autoOpenShowsThePortOpened()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    // SSCOM=1 opens the port at the start. Port is left out and falls back to 3, which is why the
    // device is listed as COM3.
    const TempDataDir dir(
        "[Normal]\r\nSSCOM=1\r\n[Ports]\r\nCOM3=" + QByteArray::fromStdString(pty.devicePath()) + "\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    // Nothing is clicked and waitForPorts is not called: the port has to be open as soon as
    // mainWindow is built.
    QCOMPARE(statusPanel(window, 0), QStringLiteral("COM3  Opened"));
    // Button8 opens the port and Button10 closes it, so only the one that can act is enabled.
    QVERIFY(!control<QPushButton>(window, "Button8")->isEnabled());
    QVERIFY(control<QPushButton>(window, "Button10")->isEnabled());
    auto* choice = control<QComboBox>(window, "cboxPort");
    // The item text is only the COM name; the device behind it is in the tool tip.
    QCOMPARE(
        choice->itemData(choice->currentIndex(), Qt::ToolTipRole).toString(), QString::fromStdString(pty.devicePath()));
}

void TestMainWindow::openAndCloseTheBusPort()
{
    PtyPair pty;
    // SSCOM is left out here, so the port stays closed until the button is pressed.
    const TempDataDir dir("[Ports]\r\nCOM3=" + QByteArray::fromStdString(pty.devicePath()) + "\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    QCOMPARE(statusPanel(window, 0), QStringLiteral("Com Closed"));
    control<QPushButton>(window, "Button8")->click();
    QVERIFY(mainWindow.waitForPorts());
    QCOMPARE(statusPanel(window, 0), QStringLiteral("COM3  Opened"));
    // Opening the port also stores its number, which the file did not hold before.
    QCOMPARE(storedInteger(dir, files::Setting::Port), 3);
    control<QPushButton>(window, "Button10")->click();
    QCOMPARE(statusPanel(window, 0), QStringLiteral("Com Closed"));
    QVERIFY(control<QPushButton>(window, "Button8")->isEnabled());

    auto* autoOpen = control<QCheckBox>(window, "CheckBox_ComOpen");
    // Each click goes straight to the settings file, without a separate save.
    autoOpen->click();
    QCOMPARE(storedInteger(dir, files::Setting::AutoOpenBusPort), 1);
    autoOpen->click();
    QCOMPARE(storedInteger(dir, files::Setting::AutoOpenBusPort), 0);

    control<QPushButton>(window, "Button8")->click();
    QVERIFY(mainWindow.waitForPorts());
    // Closing the master end hangs up the device the window has open. The window learns of this
    // through its event loop, so the next check keeps that loop running for up to 3 seconds.
    pty.closeMaster(); // the adapter is pulled
    QTRY_COMPARE_WITH_TIMEOUT(statusPanel(window, 0), QStringLiteral("Com Closed"), 3000);
    QVERIFY(control<QPushButton>(window, "Button8")->isEnabled());
}

void TestMainWindow::portsAreListedInOrderAndTheRememberedOneChosen()
{
    // The order in the file is mixed on purpose, and sorting by text would put COM10 before COM3,
    // so only an order by number passes.
    const TempDataDir dir("[Ports]\r\nCOM10=/dev/a\r\nCOM3=/dev/b\r\nCOM1=/dev/c\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window; // Port is not in the file: 3
    auto* choice = control<QComboBox>(window, "cboxPort");
    // The machine's own serial ports may stand between them; the order holds.
    const int com1 = choice->findText(QStringLiteral("COM1"));
    const int com3 = choice->findText(QStringLiteral("COM3"));
    const int com10 = choice->findText(QStringLiteral("COM10"));
    // findText gives -1 for a missing entry; with com1 at 0 or above, the rising chain proves that
    // the other two were found as well.
    QVERIFY(com1 >= 0 && com1 < com3 && com3 < com10);
    QCOMPARE(choice->currentIndex(), com3);
    QCOMPARE(choice->itemData(com3, Qt::ToolTipRole).toString(), QStringLiteral("/dev/b"));
    QCOMPARE(control<QComboBox>(window, "ComboCom_matrix_AV")->currentText(), QStringLiteral("COM3"));
}

void TestMainWindow::aMissingPortIsReportedAndRemembered()
{
    // Neither device exists, yet the remembered port is still listed and chosen, so the operator
    // sees which one is missing.
    const TempDataDir dir("[Normal]\r\nPort=5\r\n[Ports]\r\nCOM5=/nonexistent/tty\r\nCOM2=/nonexistent/tty2\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    auto* choice = control<QComboBox>(window, "cboxPort");
    QCOMPARE(choice->currentText(), QStringLiteral("COM5"));
    // Drops what the start reported, so that the comparison below sees only the message about the
    // port.
    MessageBox::takeShown();
    control<QPushButton>(window, "Button8")->click();
    QVERIFY(mainWindow.waitForPorts());
    QCOMPARE(MessageBox::takeShown(), QStringList{QStringLiteral("COM open error,please check it!\nno such device")});
    QCOMPARE(statusPanel(window, 0), QStringLiteral("Com Closed"));
    // The second port cannot be opened either, but the choice is stored all the same: the file
    // changes from 5 to 2.
    choice->setCurrentIndex(choice->findText(QStringLiteral("COM2")));
    control<QPushButton>(window, "Button8")->click();
    QVERIFY(mainWindow.waitForPorts());
    QCOMPARE(storedInteger(dir, files::Setting::Port), 2);
}

void TestMainWindow::gridNumbersPanelsRowByRow()
{
    TempDataDir dir;
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    // The lists begin at size 1, so index 2 means three rows and index 3 four columns; the button
    // then applies both.
    control<QComboBox>(window, "cboxMatrixRow")->setCurrentIndex(2);
    control<QComboBox>(window, "cboxMatrixCol")->setCurrentIndex(3);
    control<QPushButton>(window, "btnMatrixSet")->click();
    auto* grid = control<gui::WallGridView>(window, "DrawGrid");
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->columnCount(), 4);
    QCOMPARE(window.wallScene().rows, 3);
    QCOMPARE(window.wallScene().columns, 4);
    QCOMPARE(control<QComboBox>(window, "cboxMatrixRow")->count(), 16); // no 17th size
    const gui::CellPainter* cells = grid->cellPainter();
    // Rows and columns count from 0 and the panel number is row * columns + column + 1. On this
    // wall of four columns, cell (1, 0) gives 4 + 0 + 1 = 5 and cell (2, 3) gives 8 + 3 + 1 = 12.
    QCOMPARE(cells->lines(0, 0), (QStringList{QStringLiteral("1"), QStringLiteral("HDMI MHL")}));
    QCOMPARE(cells->lines(1, 0).first(), QStringLiteral("5"));
    QCOMPARE(cells->lines(2, 3).first(), QStringLiteral("12"));
}

void TestMainWindow::cellsShowSourcesByProductAndMatrixInputs()
{
    const TempDataDir dir("[Normal]\r\nProduct_Type=2\r\nMATRIX_ENABLED=1\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    const gui::CellPainter* cells = control<gui::WallGridView>(window, "DrawGrid")->cellPainter();
    // Code 8 is "HDMI" on product types 1 and 2; linkage on adds the matrix input line.
    QCOMPARE(
        cells->lines(1, 1), (QStringList{QStringLiteral("4"), QStringLiteral("HDMI"), QStringLiteral("Matrix In: 0")}));
    // Switching linkage off takes the matrix line away, leaving the number and the source. The
    // same painter is asked again, so it has to follow the change without being fetched anew.
    control<QCheckBox>(window, "Matrix_Enabled")->click();
    QCOMPARE(cells->lines(1, 1).size(), 2);
}

void TestMainWindow::wallSizeKeepsTheCellsOutsideIt()
{
    TempDataDir dir;
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    auto* rows = control<QComboBox>(window, "cboxMatrixRow");
    auto* columns = control<QComboBox>(window, "cboxMatrixCol");
    rows->setCurrentIndex(0);
    columns->setCurrentIndex(0);
    // Shrinks the wall from the default 2 x 2 to a single panel, which leaves cell (1, 1) outside
    // it.
    control<QPushButton>(window, "btnMatrixSet")->click();
    QCOMPARE(window.wallScene().rows, 1);
    QCOMPARE(window.wallScene().cell(1, 1).sourceCode, 8); // still there for when the wall grows
}

void TestMainWindow::administratorRules()
{
    PtyPair pty;
    // Ticks the own-port box of the AV matrix only; the VGA one stays clear for comparison.
    const TempDataDir dir("[Normal]\r\nAV_Matrix_Only_Enabled=1\r\n[Ports]\r\nCOM3="
        + QByteArray::fromStdString(pty.devicePath()) + "\r\n");
    tessara::test::MainWindow mainWindow(dir.path());
    tessara::gui::TFormMain& window = mainWindow.window;
    auto* reset = control<QPushButton>(window, "ButtonSysReset");
    auto* avPort = control<QComboBox>(window, "ComboCom_matrix_AV");
    auto* vgaPort = control<QComboBox>(window, "ComboCom_matrix_VGA");
    QVERIFY(!control<QPushButton>(window, "btnVGAAjust")->isEnabled());
    // The box is ticked, but the choice stays disabled until the administrator mode is on: both
    // are needed.
    QVERIFY(!avPort->isEnabled());
    window.session().setAdministrator(true);
    QCOMPARE(statusPanel(window, 5), QStringLiteral("Administrator"));
    QVERIFY(control<QPushButton>(window, "btnVGAAjust")->isEnabled());
    QVERIFY(control<QComboBox>(window, "comb_matrix_daly")->isEnabled());
    QVERIFY(avPort->isEnabled());   // its own-port box is ticked
    QVERIFY(!vgaPort->isEnabled()); // its box is clear
    QVERIFY(!reset->isEnabled());   // the bus port is closed
    control<QPushButton>(window, "Button8")->click();
    QVERIFY(mainWindow.waitForPorts());
    // Reset needs the administrator and an open bus port together. It was disabled with the port
    // closed, and the last check disables it again by leaving administrator mode while the port
    // stays open.
    QVERIFY(reset->isEnabled());
    window.session().setAdministrator(false);
    QVERIFY(!reset->isEnabled());
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
