#pragma once

// What the matrix windows build their dialogs with: controls named as the behaviour tables
// name them, and the placement of a dialog over the main window.

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace tessara::gui::dialogparts {

template <typename T> T* named(const char* name)
{
    auto* object = new T;
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The layout of a dialog that asks for one item of a choice: its label "Label2", the choice,
// and "Button1" (accept) and "Button2" (reject) side by side.
inline void layOutChoiceDialog(QDialog& dialog, QComboBox* choice)
{
    auto* ok = named<QPushButton>("Button1");
    auto* exit = named<QPushButton>("Button2");
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(exit, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(named<QLabel>("Label2"));
    layout->addWidget(choice);
    layout->addLayout(buttons);
}

inline void centreOnParent(QWidget& window)
{
    const QWidget* parent = window.parentWidget();
    window.move((parent ? parent->frameGeometry() : window.geometry()).center()
        - QRect(QPoint(), window.frameGeometry().size()).center());
}

} // namespace tessara::gui::dialogparts
