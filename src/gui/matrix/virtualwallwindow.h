#pragma once

// The virtual wall window: the wall as the boxes on the virtual port would show it, painted
// from what the program sent there. Merged blocks show one picture with one label, panels
// that are off are dark, panels never given a source say so, frozen ones and those showing
// their ID are marked, and each panel names the matrix input it gets. It follows the wall while plans run, without
// waiting on them.

#include "gui/widgets/sessiondialog.h"
#include "gui/widgets/wallgridview.h"

#include <cstdint>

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
    [[nodiscard]] QString sourceName(std::uint8_t source) const;

    const session::Session& m_session;
};

class VirtualWallWindow : public SessionDialog {
    Q_OBJECT
public:
    VirtualWallWindow(session::Session& session, QWidget* parent);

private:
    void applyLanguage(int language) override;
    void follow();
    // Whether a port is open on the virtual wall.
    [[nodiscard]] bool portOpen() const;

    VirtualWallPainter m_painter;
    WallGridView* m_grid = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tessara::gui
