#pragma once

// What the matrix windows build their dialogs with: controls named as the behaviour tables
// name them, and the placement of a dialog over the main window.

#include <QWidget>

namespace tessara::gui::dialogparts {

template <typename T> T* named(const char* name)
{
    auto* object = new T;
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

inline void centreOnParent(QWidget& window)
{
    const QWidget* parent = window.parentWidget();
    window.move((parent ? parent->frameGeometry() : window.geometry()).center()
        - QRect(QPoint(), window.frameGeometry().size()).center());
}

} // namespace tessara::gui::dialogparts
