#pragma once

// The virtual wall window: the wall as the boxes on the virtual port would show it, painted
// from what the program sent there. Merged blocks show one picture with the source's name,
// panels that are off are dark, frozen ones and those showing their ID are marked, and each
// panel names the matrix input it gets. It follows the wall while plans run, without waiting
// on them.

#include "gui/widgets/sessiondialog.h"
#include "gui/widgets/wallgridview.h"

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

class VirtualWallWindow : public SessionDialog {
    Q_OBJECT
public:
    VirtualWallWindow(session::Session& session, QWidget* parent);

private:
    void applyLanguage(int language) override;
    void follow();

    VirtualWallPainter m_painter;
    WallGridView* m_grid = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tessara::gui
