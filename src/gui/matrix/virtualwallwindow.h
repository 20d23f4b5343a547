#pragma once

// The virtual wall window: the wall as the boxes on the virtual port would show it, painted
// from what the program sent there. Merged blocks show one picture with the source's name,
// panels that are off are dark, frozen ones and those showing their ID are marked, and each
// panel names the matrix input it gets. It follows the wall while plans run, without waiting
// on them.

#include "core/session/session.h"
#include "gui/widgets/wallgridview.h"

#include <QDialog>

class QLabel;

namespace tessara::gui {

class VirtualWallPainter : public CellPainter {
public:
    explicit VirtualWallPainter(const session::Session& session)
        : m_session(session)
    {
    }
    [[nodiscard]] QStringList lines(int row, int column) const override;
    void paintCell(QPainter& painter, const QRect& cell, int row, int column) const override;

private:
    const session::Session& m_session;
};

class VirtualWallWindow : public QDialog {
    Q_OBJECT
public:
    VirtualWallWindow(session::Session& session, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyTexts();
    void follow();

    session::Session& m_session;
    VirtualWallPainter m_painter;
    WallGridView* m_grid = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tessara::gui
