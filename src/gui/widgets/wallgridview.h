#pragma once

// The wall as a grid of panels: one cell per panel, 5-pixel gaps, a 6-pixel border, cells
// sized so the grid fills its area exactly, and a rectangular selection made with the mouse or
// the keyboard (Shift extends it; a right-click outside it selects the cell under the mouse).
// The focused cell carries a mark; a screen reader sees the grid as a table of panels. What a cell shows is up to the
// window that uses the grid (its CellPainter).

#include "core/link/cellblock.h"

#include <QStringList>
#include <QWidget>

namespace tessara::gui {

class CellPainter {
public:
    virtual ~CellPainter() = default;
    // The texts one cell shows, top to bottom.
    [[nodiscard]] virtual QStringList lines(int row, int column) const = 0;
    // Draws the contents of one cell; the grid has painted its background and selection.
    virtual void paintCell(QPainter& painter, const QRect& cell, int row, int column) const = 0;
    // What a cell's tooltip and the grid's accessible name (for the focused cell) say.
    [[nodiscard]] virtual QString describe(int row, int column) const
    {
        return lines(row, column).join(QStringLiteral(", "));
    }
};

class WallGridView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBorder = 6;
    static constexpr int kGap = 5;
    static constexpr int kFocusMarkWidth = 2;

    explicit WallGridView(QWidget* parent = nullptr);

    void setCellPainter(const CellPainter* painter);
    [[nodiscard]] const CellPainter* cellPainter() const { return m_painter; }
    // Keeps the selection inside the new size.
    void setGridSize(int rows, int columns);
    [[nodiscard]] int rowCount() const { return m_rows; }
    [[nodiscard]] int columnCount() const { return m_columns; }

    [[nodiscard]] link::CellBlock selection() const;
    void setSelection(const link::CellBlock& selection);
    // The cell with the keyboard focus (the corner of the selection that moves).
    [[nodiscard]] QPoint focusCell() const { return m_current; }

    [[nodiscard]] QSize cellSize() const;
    [[nodiscard]] QRect cellRect(int row, int column) const;
    // The cell under a point, or (-1, -1).
    [[nodiscard]] QPoint cellAt(const QPoint& position) const;

Q_SIGNALS:
    void selectionChanged();
    // A double-click on a cell, or Return on the focused one: the cell is to be edited.
    void cellActivated(int row, int column);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void select(QPoint anchor, QPoint current);
    void paintFocusMark(QPainter& painter, const QRect& cell, bool selected) const;
    [[nodiscard]] QPoint clamped(QPoint cell) const;

    const CellPainter* m_painter = nullptr;
    int m_rows = 1;
    int m_columns = 1;
    QPoint m_anchor{0, 0}; // x = column, y = row
    QPoint m_current{0, 0};
};

} // namespace tessara::gui
