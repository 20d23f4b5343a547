#pragma once

// The display adjustment windows of a main window, opened by their names, and what the
// operator's ear and eye have to tell their controls apart.

#include "gui/app/unitmain.h"
#include "support/controls.h"
#include "support/mainwindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QSet>
#include <QStringList>

#include <map>
#include <string_view>

namespace tessara::test {

// The window of that name, opened by its control of the main window the first time it is asked
// for.
inline QDialog& displayWindow(gui::TFormMain& main, const char* name)
{
    if (auto* built = control<QDialog>(main, name))
        return *built;
    static const std::map<std::string_view, const char*> openers{{"ColorAdjustForm", "Color_Adjust"},
        {"Form_Free_Merge", "PItemFreeMerge"}, {"FormScreenAddr", "ToolButton10"}, {"FormPicture", "ToolButtonPic"}};
    return *openWindow(main, openers.at(name), name);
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
