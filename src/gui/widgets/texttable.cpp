/*
 * Finds objects by name and gives them their text in the chosen language. applyTexts() passes each
 * row to setText(), which picks the setter by the object's type, while applyAccessibleNames()
 * changes only what assistive technology reads. Both carry on past a row that fails and return its
 * name. nameControlParts() builds on names already given, so it has to run after them at each
 * language change.
 */
#include "gui/widgets/texttable.h"

#include "gui/widgets/commontexts.h"

#include <QWidget>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>

namespace tessara::gui {

namespace {

// A tab page sits in the tab widget's stack; its caption belongs to the tab widget.
bool setTabCaption(QWidget* page, const QString& text)
{
    for (QWidget* parent = page->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
            const int index = tabs->indexOf(page);
            // A widget nested deeper inside a page has no index of its own, so it cannot rename
            // the tab around it.
            if (index < 0)
                return false;
            tabs->setTabText(index, text);
            return true;
        }
    }
    return false;
}

// The plain QWidget case must stay last: buttons, labels, group boxes and menus are widgets too
// and would be taken for tab pages.
bool setText(QObject* object, const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(object))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(object))
        group->setTitle(text);
    else if (auto* menu = qobject_cast<QMenu*>(object))
        menu->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(object))
        action->setText(text);
    else if (auto* widget = qobject_cast<QWidget*>(object))
        return setTabCaption(widget, text);
    else
        return false;
    return true;
}

} // namespace

namespace {

// The interface can supply a name never set on the widget itself, such as the text of a label
// whose buddy it is.
QString heardName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : widget->accessibleName();
}

} // namespace

void nameControlParts(QWidget& window, int language)
{
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        const QString name = heardName(box);
        box->view()->setAccessibleName(commontexts::kChoices.text(language).arg(name));
        // Null unless the box is editable.
        if (QLineEdit* edit = box->lineEdit())
            edit->setAccessibleName(name);
    }
    for (QAbstractSpinBox* spin : window.findChildren<QAbstractSpinBox*>()) {
        // QAbstractSpinBox keeps lineEdit() protected, so the field is looked up as a child.
        if (auto* edit = spin->findChild<QLineEdit*>())
            edit->setAccessibleName(heardName(spin));
    }
    for (QTableView* table : window.findChildren<QTableView*>()) {
        const QString name = heardName(table);
        table->horizontalHeader()->setAccessibleName(commontexts::kColumnHeaders.text(language).arg(name));
        table->verticalHeader()->setAccessibleName(commontexts::kRowHeaders.text(language).arg(name));
        // The corner button between the headers selects the whole table.
        for (QAbstractButton* corner : table->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            corner->setAccessibleName(commontexts::kSelectAll.text(language).arg(name));
    }
}

QString TextPair::text(int language) const
{
    // Any value other than Chinese gives English.
    return QString::fromUtf8(language == Chinese ? chinese : english);
}

QStringList applyTexts(QObject* root, std::span<const ControlText> table, int language)
{
    QStringList missing;
    for (const ControlText& row : table) {
        const QString name = QString::fromLatin1(row.control);
        // findChild() looks only below root, so root's own name is compared first.
        QObject* object = root->objectName() == name ? root : root->findChild<QObject*>(name);
        if (!object || !setText(object, row.text.text(language)))
            missing << name;
    }
    return missing;
}

QStringList applyAccessibleNames(QObject* root, std::span<const ControlText> table, int language)
{
    QStringList missing;
    for (const ControlText& row : table) {
        const QString name = QString::fromLatin1(row.control);
        if (auto* widget = root->findChild<QWidget*>(name))
            widget->setAccessibleName(row.text.text(language));
        else
            missing << name;
    }
    return missing;
}

} // namespace tessara::gui
