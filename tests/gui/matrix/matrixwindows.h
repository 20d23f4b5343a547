#pragma once

// What the matrix window tests share: the main window's own dialogs by name, answering the
// small modal selection dialogs, and the bytes of a pseudo-terminal.

#include "gui/app/unitmain.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/ptypair.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <vector>

namespace tessara::test {

inline QByteArray device(const PtyPair& pty)
{
    return QByteArray::fromStdString(pty.devicePath());
}

inline QByteArray received(const std::vector<PtyPair::Chunk>& chunks)
{
    QByteArray all;
    for (const auto& chunk : chunks)
        all += chunk.bytes;
    return all;
}

// A control of one of the main window's dialogs: names such as "Button1" repeat.
template <typename T> T* in(const gui::TFormMain& window, const char* dialog, const char* name)
{
    return control<T>(*control<QDialog>(window, dialog), name);
}

// Answers the selection dialog that the next action opens: the item at `position` and "Ok",
// or "Exit" when position is negative.
inline void answerNextDialog(QDialog& dialog, int position)
{
    QTimer::singleShot(0, &dialog, [&dialog, position] {
        QVERIFY(dialog.isVisible());
        if (position < 0) {
            control<QPushButton>(dialog, "Button2")->click();
            return;
        }
        control<QComboBox>(dialog, "ComboBox1")->setCurrentIndex(position);
        control<QPushButton>(dialog, "Button1")->click();
    });
}

inline void doubleClickCell(gui::WallGridView& grid, int row, int column)
{
    QTest::mouseDClick(&grid, Qt::LeftButton, {}, grid.cellRect(row, column).center());
}

} // namespace tessara::test
