#pragma once

// The layout the matrix windows' choice dialogs share.

#include "gui/widgets/named.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace tessara::gui::dialogparts {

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

} // namespace tessara::gui::dialogparts
