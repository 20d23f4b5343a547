// Every window besides the main one, all open at once, follows a change of language at once:
// its caption and its controls' texts are in the new language without closing it.

#include "gui/app/mainwindowui.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/sessiondialog.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/tempdatadir.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTextDocumentFragment>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

using namespace tessara;
using gui::MessageBox;
using test::control;

namespace {

struct WindowText {
    const char* window;  // the window's object name
    const char* control; // one of its controls
    const char* chineseCaption;
    const char* englishCaption;
    const char* chineseText; // what the control shows
    const char* englishText;
};

// clang-format off
constexpr WindowText kWindows[] = {
    {"FormAbout", "ButtonClose", "关于", "About", "关闭", "Close"},
    {"Form_Product_Select", "Label1", "产品选择", "Product select", "产品型号", "Product Type"},
    {"FormAdmin", "ButtonLogin", "管理员", "Administrator", "登录", "Login"},
    {"FormIR", "btnClose", "虚拟遥控器", "Remote", "关闭", "Close"},
    {"Soft_Configre", "Button_Time_Update", "功能设置", "Functiog Set", "更新时间", "Update Time"},
    {"Soft_Configre", "RadioGroup1_1", "功能设置", "Functiog Set", "开", "On"},
    {"Soft_Configre", "offModeBox", "功能设置", "Functiog Set", "关", "Off"},
    {"FormTitlSet", "logo_load", "标题设置", "Title Set", "打开", "Open"},
    {"ModePreset", "btnLoadMode", "场景预设", "Scene Preset", "场景调入", "Load Scene"},
    {"FormScreenAddr", "Button5", "幕墙地址", "Panel ID set", "显示幕墙地址", "Display Panel ID"},
    {"Form_Free_Merge", "Button1", "任意拼接设置", "Irregular Merge Set", "应用", "Apply"},
    {"ColorAdjustForm", "Button1", "色温修正", "Color Adjust", "色平衡复位", "Color Reset"},
    {"FormPicture", "btnClose", "设置", "Setting", "退出", "Exit"},
    {"FormPicture", "RadioGroupFanMode_1", "设置", "Setting", "智能", "Auto"},
    {"FormMatrixSet", "Button2", "矩阵输出", "MatrixOuput", "保存", "Save"},
    {"FormMatrixOutSelct", "Label2", "矩阵输出选择", "Matrix Ouput Select", "选择此屏对应的矩阵输出", "Matrix Ouput Select"},
    {"Form_Matrix_Rolling", "CheckBox_Rolling", "矩阵轮询", "Roll Polling", "启用轮询", "Roll Polling Enabled"},
    {"Form_Matrix_Roll_Input_Set", "Label2", "矩阵输入设置", "Matrix Input Set", "选择矩阵输入", "Input Select"},
    {"VirtualWallWindow", "virtualWallStatus", "虚拟拼接墙", "Virtual Wall",
        "尚未收到命令：用“虚拟”端口打开串口。", "Nothing received yet: open the port marked \"virtual wall\"."},
    {"CommandMonitorWindow", "monitorPause", "命令监视器", "Command Monitor", "暂停显示", "Pause view"},
    {"AuditWindow", "auditExport", "审计日志", "Audit Log", "导出 CSV(&E)…", "&Export CSV…"},
    {"ScheduleWindow", "schedulePaused", "定时计划", "Schedule", "暂停全部定时（旁路）", "Bypass: pause every entry"},
    {"WallsWindow", "wallsStatus", "全部幕墙", "Walls", "未设置 MQTT 服务器：请在设置文件中填写服务器地址。",
        "No MQTT broker is set: give Host in [Mqtt] of the settings file."},
};
// clang-format on

// What a control shows the operator.
QString shownText(const QObject* control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    if (const auto* box = qobject_cast<const QComboBox*>(control))
        return box->currentText();
    return {};
}

QDialog* window(const QObject& main, const char* name)
{
    return control<QDialog>(main, name);
}

// Shown with its window: no hidden ancestor but the pages a stack keeps behind the current one.
bool shownWithItsWindow(const QWidget* widget)
{
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget()))
            return false;
    }
    return true;
}

void addActionTexts(const QList<QAction*>& actions, QStringList& texts)
{
    for (const QAction* action : actions) {
        texts << action->text();
        if (action->menu())
            addActionTexts(action->menu()->actions(), texts);
    }
}

void addModelTexts(const QAbstractItemModel& model, QStringList& texts)
{
    for (int column = 0; column < model.columnCount(); ++column)
        texts << model.headerData(column, Qt::Horizontal).toString();
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            texts << model.index(row, column).data().toString();
    }
}

// Every text a window shows: its caption, captions, items, tab captions, menus, lists and tables.
QStringList textsOf(const QWidget& window)
{
    QStringList texts{window.windowTitle()};
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window || !shownWithItsWindow(widget))
            continue;
        texts << shownText(widget);
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        } else if (const auto* tabs = qobject_cast<const QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        } else if (const auto* menus = qobject_cast<const QMenuBar*>(widget)) {
            addActionTexts(menus->actions(), texts);
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget); view && view->model()) {
            if (!qobject_cast<const QComboBox*>(widget->parentWidget()))
                addModelTexts(*view->model(), texts);
        }
    }
    texts.removeAll(QString());
    return texts;
}

// Chinese characters and the full-width and CJK punctuation that goes with them.
const QRegularExpression kChineseScript(QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
// A word with a small letter: capitals and digits alone are model names, signal kinds and
// abbreviations ("VGA", "ANLY_HDMI0404", "COM3"), the same in both languages.
const QRegularExpression kLatinWord(QStringLiteral("[A-Za-z]*[a-z][A-Za-z]*"));

// What Chinese texts keep in Latin letters beyond those: units, the stored default scene name,
// and the panel registers' own names.
const std::set<QString> kLatinInChinese = {QStringLiteral("ms"), QStringLiteral("mm"), QStringLiteral("s"),
    QStringLiteral("Sence"), QStringLiteral("SwapPort"), QStringLiteral("SwapCh"), QStringLiteral("SwapPol"),
    QStringLiteral("TiMode"), QStringLiteral("TiBitMode")};
// File names and the program's name are names in every language.
const QRegularExpression kFileName(QStringLiteral("\\b[\\w-]+\\.(log|txt|ini|senses|ics)\\b|Tessara Control System"));

// The words of the other script in a text: Chinese in English mode; in Chinese mode Latin words
// other than names and units.
QStringList otherScript(const QString& text, int language)
{
    QStringList found;
    if (language == session::English) {
        if (text.contains(kChineseScript))
            found << text;
        return found;
    }
    for (auto words = kLatinWord.globalMatch(QString(text).remove(kFileName)); words.hasNext();) {
        const QString word = words.next().captured();
        if (!kLatinInChinese.contains(word))
            found << word;
    }
    return found;
}

} // namespace

class TestWindowLanguages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyWindowIsInTheTable();
    void openWindowsFollowTheLanguage_data();
    void openWindowsFollowTheLanguage();
    void noWindowShowsTheOtherScript_data();
    void noWindowShowsTheOtherScript();
    void languageChangeKeepsWhatWasEntered();
    void languageChangesKeepEveryWindowsSize();
    void aLongerTextIsShortenedNotWidened_data();
    void aLongerTextIsShortenedNotWidened();
    void windowOpensCentredOnceAndStaysWhereMoved();
    // Last: it resizes the main window.
    void textsFitTheirControls_data();
    void textsFitTheirControls();

private:
    std::unique_ptr<test::TempDataDir> m_dir;
    std::unique_ptr<test::MainWindow> m_main;
};

// One main window for all cases, with every window open on it.
void TestWindowLanguages::initTestCase()
{
    MessageBox::setAutoAnswer(true);
    m_dir = std::make_unique<test::TempDataDir>();
    m_main = std::make_unique<test::MainWindow>(m_dir->path());
    m_main->window.show();
    m_main->window.openEveryWindow(); // each is built on its first opening
    for (const WindowText& row : kWindows) {
        QDialog* dialog = window(m_main->window, row.window);
        QVERIFY2(dialog, row.window);
        dialog->show();
    }
}

void TestWindowLanguages::cleanupTestCase()
{
    m_main.reset();
    MessageBox::setAutoAnswer(false);
}

// A window added without a row here would go unchecked.
void TestWindowLanguages::everyWindowIsInTheTable()
{
    std::set<QString> listed;
    for (const WindowText& row : kWindows)
        listed.insert(QString::fromLatin1(row.window));
    std::set<QString> built;
    for (const QDialog* dialog : m_main->window.findChildren<QDialog*>())
        built.insert(dialog->objectName());
    QCOMPARE(built, listed);
}

void TestWindowLanguages::openWindowsFollowTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    for (const int language : {session::Chinese, session::English}) {
        for (const WindowText& row : kWindows) {
            const bool chinese = language == session::Chinese;
            QTest::addRow("%s %s, %s", row.window, row.control, chinese ? "Chinese" : "English")
                << language << QString::fromLatin1(row.window) << QString::fromLatin1(row.control)
                << QString::fromUtf8(chinese ? row.chineseCaption : row.englishCaption)
                << QString::fromUtf8(chinese ? row.chineseText : row.englishText);
        }
    }
}

// Each case switches away from its language and back, with every window open.
void TestWindowLanguages::openWindowsFollowTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    session::Session& session = m_main->session;
    session.setLanguage(language == session::Chinese ? session::English : session::Chinese);
    session.setLanguage(language);

    const auto* dialog = m_main->window.findChild<QDialog*>(window);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(shownText(dialog->findChild<QObject*>(control)), text);
}

void TestWindowLanguages::noWindowShowsTheOtherScript_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << int(session::English);
    QTest::newRow("Chinese") << int(session::Chinese);
}

// Every open window, the main one included, in one language shows no text of the other.
void TestWindowLanguages::noWindowShowsTheOtherScript()
{
    QFETCH(int, language);
    m_main->session.setLanguage(language == session::Chinese ? session::English : session::Chinese);
    m_main->session.setLanguage(language);
    std::set<QString> wrong;
    QList<const QWidget*> windows{&m_main->window};
    for (const QDialog* dialog : m_main->window.findChildren<QDialog*>())
        windows << dialog;
    for (const QWidget* shown : windows) {
        for (const QString& text : textsOf(*shown)) {
            for (const QString& word : otherScript(text, language))
                wrong.insert(shown->objectName() + QStringLiteral(": ") + word + QStringLiteral(" in \"") + text
                    + QLatin1Char('"'));
        }
    }
    for (const QString& each : wrong)
        qInfo().noquote() << each; // the test's own message would be cut
    QVERIFY2(wrong.empty(), "a text of the other script is shown (listed above)");
}

void TestWindowLanguages::textsFitTheirControls_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QSize>("screen");
    for (const int language : {session::English, session::Chinese}) {
        for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
            QTest::addRow(
                "%s, %dx%d", language == session::English ? "English" : "Chinese", screen.width(), screen.height())
                << language << screen;
        }
    }
}

// Every caption, label, button and choice of every window has room for its whole text in the
// font it is drawn in, with the main window as large as it opens on that screen.
void TestWindowLanguages::textsFitTheirControls()
{
    QFETCH(int, language);
    QFETCH(QSize, screen);
    m_main->session.setLanguage(language == session::Chinese ? session::English : session::Chinese);
    m_main->session.setLanguage(language);
    m_main->window.resize(gui::openingGeometry(QRect({}, screen), m_main->window.minimumSizeHint()).size());
    QList<QWidget*> windows{&m_main->window};
    for (QDialog* dialog : m_main->window.findChildren<QDialog*>())
        windows << dialog;
    for (QWidget* shown : windows) {
        if (shown->layout())
            shown->layout()->activate();
    }
    QCoreApplication::processEvents();
    std::set<QString> cut;
    const auto check = [&](const QWidget& widget, const QString& text, int needed, int room) {
        if (needed > room)
            cut.insert(QStringLiteral("%1/%2: \"%3\" needs %4, has %5")
                           .arg(widget.window()->objectName(), widget.objectName(), text)
                           .arg(needed)
                           .arg(room));
    };
    const auto checkShown = [&](QWidget& shown) {
        if (&shown != &m_main->window)
            check(shown, shown.windowTitle(), gui::captionWidth(shown), shown.width());
        for (const QWidget* widget : shown.findChildren<QWidget*>()) {
            if (widget->window() != &shown || !widget->isVisible())
                continue;
            const QFontMetrics metrics(widget->font());
            const QStyle& style = *widget->style();
            if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->wordWrap()) {
                int needed = 0;
                // A buddy's mnemonic mark is not drawn, as on a button.
                const QString drawn = label->buddy() ? QString(label->text()).remove(QLatin1Char('&')) : label->text();
                for (const QString& line : drawn.split(QLatin1Char('\n')))
                    needed = std::max(needed, metrics.horizontalAdvance(line));
                if (!label->text().isEmpty() && !Qt::mightBeRichText(label->text()))
                    check(*label, label->text(), needed, label->contentsRect().width());
            } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
                       button && !button->text().isEmpty()) {
                int needed = metrics.horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
                if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
                    needed += style.pixelMetric(QStyle::PM_IndicatorWidth)
                        + style.pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
                else // the label is drawn across the button inside its frame
                    needed += 2 * style.pixelMetric(QStyle::PM_DefaultFrameWidth);
                check(*button, button->text(), needed, button->width());
            } else if (const auto* group = qobject_cast<const QGroupBox*>(widget); group && !group->title().isEmpty()) {
                check(*group, group->title(), metrics.horizontalAdvance(group->title()), group->width());
            } else if (const auto* box = qobject_cast<const QComboBox*>(widget); box && !box->currentText().isEmpty()) {
                QStyleOptionComboBox option;
                option.initFrom(box);
                option.editable = box->isEditable();
                const QRect field
                    = style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
                check(*box, box->currentText(), metrics.horizontalAdvance(box->currentText()), field.width());
            }
        }
    };
    // Each page of a tab widget in turn, as the operator brings it up.
    for (QWidget* shown : windows) {
        checkShown(*shown);
        for (QTabWidget* tabs : shown->findChildren<QTabWidget*>()) {
            const int current = tabs->currentIndex();
            for (int page = 0; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                QCoreApplication::processEvents();
                checkShown(*shown);
            }
            tabs->setCurrentIndex(current);
        }
    }
    for (const QString& each : cut)
        qInfo().noquote() << each; // the test's own message would be cut
    QVERIFY2(cut.empty(), "a text does not fit its control (listed above)");
}

// Only texts change: a choice and a typed text stay as the operator left them.
void TestWindowLanguages::languageChangeKeepsWhatWasEntered()
{
    session::Session& session = m_main->session;
    session.setLanguage(session::English);
    QDialog* settings = window(m_main->window, "Soft_Configre");
    auto* mode = control<QComboBox>(*settings, "onModeBox");
    mode->setCurrentIndex(2);
    QDialog* merge = window(m_main->window, "Form_Free_Merge");
    auto* length = control<QLineEdit>(*merge, "screen_lenth");
    length->setText(QStringLiteral("1920"));

    session.setLanguage(session::Chinese);
    QCOMPARE(mode->currentIndex(), 2);
    QCOMPARE(mode->currentText(), QStringLiteral("每天"));
    QCOMPARE(length->text(), QStringLiteral("1920"));
    QCOMPARE(length->accessibleName(), QStringLiteral("幕墙总长度"));
}

// Nothing moves under the pointer when the language changes, back and forth, in any window.
void TestWindowLanguages::languageChangesKeepEveryWindowsSize()
{
    session::Session& session = m_main->session;
    std::map<QString, QSize> opened;
    QCoreApplication::processEvents(); // the layouts settled, as the operator sees them
    for (const QDialog* dialog : m_main->window.findChildren<QDialog*>())
        opened[dialog->objectName()] = dialog->size();
    for (const int language : {session::Chinese, session::English, session::Chinese, session::English}) {
        session.setLanguage(language);
        QCoreApplication::processEvents(); // the layouts' requests
        for (const QDialog* dialog : m_main->window.findChildren<QDialog*>()) {
            const QSize was = opened[dialog->objectName()];
            QVERIFY2(dialog->size() == was,
                qPrintable(QStringLiteral("%1: %2x%3, opened %4x%5")
                               .arg(dialog->objectName())
                               .arg(dialog->width())
                               .arg(dialog->height())
                               .arg(was.width())
                               .arg(was.height())));
        }
    }
}

void TestWindowLanguages::aLongerTextIsShortenedNotWidened_data()
{
    QTest::addColumn<QString>("window");
    std::set<QString> added;
    for (const WindowText& row : kWindows) {
        if (added.insert(QString::fromLatin1(row.window)).second)
            QTest::newRow(row.window) << QString::fromLatin1(row.window);
    }
}

// A label and a choice of the window given a text far longer than any they had (a long name or
// path): the window keeps its size, and each shows the whole text in its tooltip.
void TestWindowLanguages::aLongerTextIsShortenedNotWidened()
{
    QFETCH(QString, window);
    QDialog* dialog = m_main->window.findChild<QDialog*>(window);
    QVERIFY(dialog && dialog->isVisible());
    const auto labels = dialog->findChildren<QLabel*>();
    const auto found = std::ranges::find_if(labels, [dialog](const QLabel* label) {
        return label->window() == dialog && label->isVisible() && !label->wordWrap() && label->pixmap().isNull()
            && !label->text().contains(QLatin1Char('\n')) && label->frameShape() == QFrame::NoFrame;
    });
    if (found == labels.end())
        QSKIP("no label of one line is shown");
    QLabel* label = *found;
    const QString before = label->text();
    const QSize size = dialog->size();
    const QString longer = QStringLiteral("A name far longer than the window was made for ").repeated(4);
    label->setText(longer);
    QCoreApplication::sendPostedEvents();
    dialog->grab(); // painted, as on the screen
    QCOMPARE(dialog->size(), size);
    QVERIFY(label->width() < label->fontMetrics().horizontalAdvance(longer));
    QCOMPARE(label->toolTip(), longer);
    label->setText(before);
    dialog->grab();
    QVERIFY(label->toolTip() != longer); // it fits again: the tooltip goes with the shortening

    // A choice's item renamed (a source, a scene, a matrix input) likewise.
    const auto boxes = dialog->findChildren<QComboBox*>();
    const auto box = std::ranges::find_if(boxes, [dialog](const QComboBox* each) {
        return each->window() == dialog && each->isVisible() && !each->isEditable() && each->count() > 0;
    });
    if (box == boxes.end())
        return;
    const QString item = (*box)->currentText();
    const bool ownTip = !(*box)->toolTip().isEmpty(); // a window's own tooltip is left to it
    (*box)->setItemText((*box)->currentIndex(), longer);
    QCoreApplication::processEvents();
    dialog->grab();
    QCOMPARE(dialog->size(), size);
    if (!ownTip)
        QCOMPARE((*box)->toolTip(), longer);
    (*box)->setItemText((*box)->currentIndex(), item);
}

void TestWindowLanguages::windowOpensCentredOnceAndStaysWhereMoved()
{
    QDialog* about = window(m_main->window, "FormAbout");
    about->hide();
    const QPoint centre = m_main->window.frameGeometry().center();
    QVERIFY2((about->frameGeometry().center() - centre).manhattanLength() <= 2, "opened centred on the main window");

    const QPoint moved = about->pos() + QPoint(40, 30);
    about->move(moved);
    about->show();
    QCOMPARE(about->pos(), moved);
}

QTEST_MAIN(TestWindowLanguages)
#include "test_window_languages.moc"
