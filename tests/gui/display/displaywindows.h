#pragma once

// The display adjustment windows of a main window, found by their names, and what the
// operator's ear and eye have to tell their controls apart.

#include "gui/app/unitmain.h"
#include "support/controls.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QSet>
#include <QStringList>

namespace tessara::test {

inline QDialog& displayWindow(const gui::TFormMain& main, const char* name)
{
    return *control<QDialog>(main, name);
}

// The name a screen reader says for each button and box of the window.
inline QStringList accessibleNames(const QWidget& window)
{
    QStringList names;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QLineEdit*>(widget)
            && !qobject_cast<QAbstractSpinBox*>(widget))
            continue;
        if (qobject_cast<QLineEdit*>(widget) && qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
            continue; // the spin box's own line, named with it
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        names << (face ? face->text(QAccessible::Name) : QString());
    }
    return names;
}

} // namespace tessara::test
