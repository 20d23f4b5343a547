// What a screen reader hears, walked over every window, all open at once, in each language:
// every control has a name (hidden ones and those on other tab pages too), a choice is never
// named only by what it shows, and no two neighbours share a name. The main grid is a table of
// its panels.

#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/tempdatadir.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <map>
#include <memory>

using namespace tessara;
using gui::MessageBox;

namespace {

QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QAbstractItemView*>(widget)
        || (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget))
        || qobject_cast<const QTabBar*>(widget) || qobject_cast<const gui::WallGridView*>(widget);
}

QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// The controls of one window, hidden ones too (they show when their time comes), and the parts
// of its choices. Scroll bars are told by their orientation. Controls of a window on top of it
// are its own.
QList<QWidget*> reachableControls(QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const bool inPopup = widget->window() != &window;
        const bool choicePart = qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr; // added below
        if (!isControl(widget) || inPopup || choicePart)
            continue;
        controls << widget;
        if (auto* box = qobject_cast<QComboBox*>(widget)) {
            controls << box->view();
            if (box->lineEdit())
                controls << box->lineEdit();
        }
    }
    return controls;
}

// The faults one window has, one line each.
QStringList namingFaults(QWidget& window)
{
    QStringList faults;
    std::map<std::pair<QWidget*, QString>, QWidget*> seen; // (parent, name) -> the first control
    for (QWidget* control : reachableControls(window)) {
        const QString name = accessibleName(control);
        if (name.trimmed().isEmpty()) {
            faults << describe(control) + QStringLiteral(": no name");
            continue;
        }
        if (const auto* box = qobject_cast<const QComboBox*>(control); box && name == box->currentText())
            faults << describe(control) + QStringLiteral(": named by its value \"%1\"").arg(name);
        const auto [at, added] = seen.emplace(std::pair{control->parentWidget(), name}, control);
        if (!added)
            faults << describe(control)
                    + QStringLiteral(" has the name \"%1\" of its neighbour %2").arg(name, describe(at->second));
    }
    return faults;
}

} // namespace

class TestAccessibleNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyControlIsNamedApart_data();
    void everyControlIsNamedApart();
    void theMainGridIsATableOfPanels();

private:
    std::unique_ptr<test::TempDataDir> m_dir;
    std::unique_ptr<test::MainWindow> m_main;
};

void TestAccessibleNames::initTestCase()
{
    MessageBox::setAutoAnswer(true);
    m_dir = std::make_unique<test::TempDataDir>();
    m_main = std::make_unique<test::MainWindow>(m_dir->path());
    m_main->window.show();
    m_main->window.openEveryWindow(); // each is built on its first opening
    for (QDialog* dialog : m_main->window.findChildren<QDialog*>())
        dialog->show();
}

void TestAccessibleNames::cleanupTestCase()
{
    m_main.reset();
    MessageBox::setAutoAnswer(false);
}

void TestAccessibleNames::everyControlIsNamedApart_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("window");
    QStringList windows{m_main->window.objectName()};
    for (const QDialog* dialog : m_main->window.findChildren<QDialog*>())
        windows << dialog->objectName();
    for (const int language : {session::Chinese, session::English}) {
        for (const QString& window : windows) {
            QTest::addRow("%s, %s", qPrintable(window), language == session::Chinese ? "Chinese" : "English")
                << language << window;
        }
    }
}

void TestAccessibleNames::everyControlIsNamedApart()
{
    QFETCH(int, language);
    QFETCH(QString, window);
    m_main->session.setLanguage(language);
    QWidget* shown = &m_main->window;
    if (window != m_main->window.objectName())
        shown = m_main->window.findChild<QDialog*>(window);
    QVERIFY(shown && shown->isVisible());
    const QStringList faults = namingFaults(*shown);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

void TestAccessibleNames::theMainGridIsATableOfPanels()
{
    session::Session& session = m_main->session;
    session.setLanguage(session::English);
    session.editWall([](files::SceneSlot& live) {
        live.scene.rows = 2;
        live.scene.columns = 3;
    });
    auto* grid = test::control<gui::WallGridView>(m_main->window, "DrawGrid");
    grid->setSelection({.top = 0, .left = 1, .bottom = 0, .right = 2});
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(grid);
    QAccessibleTableInterface* table = face ? face->tableInterface() : nullptr;
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->columnCount(), 3);
    // Panels are numbered row by row from 1.
    QAccessibleInterface* sixth = table->cellAt(1, 2);
    QAccessibleInterface* third = table->cellAt(0, 2);
    QVERIFY(sixth && third);
    QVERIFY(sixth->text(QAccessible::Name).startsWith(QStringLiteral("Panel 6, ")));
    QVERIFY(!sixth->state().selected);
    QVERIFY(third->state().selected);
    session.setLanguage(session::Chinese);
    QVERIFY(sixth->text(QAccessible::Name).startsWith(QStringLiteral("面板 6")));
}

QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"
