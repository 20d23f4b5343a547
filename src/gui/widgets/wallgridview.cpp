/*
 * Draws a grid of cells and keeps a rectangular selection as two corners: an anchor that stays put
 * and a current cell that moves and carries the focus. Mouse, keyboard, setSelection() and
 * setGridSize() all go through select(), which repaints and notifies. Drawing, hit tests and
 * tooltips take their geometry from cellSize(), so they agree. Points hold the column in x and the
 * row in y, whereas signals and the cell painter take the row first.
 */
#include "gui/widgets/wallgridview.h"

#include "gui/widgets/accessibility.h"

#include <QAccessible>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>

namespace tessara::gui {

WallGridView::WallGridView(QWidget* parent)
    : QWidget(parent)
{
    installAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid); // the colour of the gaps between panels
    setMinimumSize(64, 64);
}

void WallGridView::setCellPainter(const CellPainter* painter)
{
    // Not owned: the painter must outlive its use here. With null, cells show only their
    // background and selection.
    m_painter = painter;
    update();
}

void WallGridView::setGridSize(int rows, int columns)
{
    m_rows = std::max(1, rows);
    m_columns = std::max(1, columns);
    // The new size is stored first because clamped() reads it. Going from 4 columns to 2 moves a
    // corner in column 3 to column 1.
    select(clamped(m_anchor), clamped(m_current));
    update();
}

link::CellBlock WallGridView::selection() const
{
    return {.top = std::min(m_anchor.y(), m_current.y()),
        .left = std::min(m_anchor.x(), m_current.x()),
        .bottom = std::max(m_anchor.y(), m_current.y()),
        .right = std::max(m_anchor.x(), m_current.x())};
}

void WallGridView::setSelection(const link::CellBlock& selection)
{
    // The focus lands on the bottom right corner, so handing back a selection that was dragged
    // upwards moves the focus cell.
    select(clamped({selection.left, selection.top}), clamped({selection.right, selection.bottom}));
}

// A width of 100 with 3 columns gives (100 - 12) / 3 - 5 = 24 pixels a cell, so columns start at
// 6, 35 and 64.
QSize WallGridView::cellSize() const
{
    // Integer division, as the panel is shared out; the remainder stays as border.
    const int width = (this->width() - 2 * kBorder) / m_columns - kGap;
    const int height = (this->height() - 2 * kBorder) / m_rows - kGap;
    // At least 1, which also keeps the divisors in cellAt() above zero.
    return {std::max(width, 1), std::max(height, 1)};
}

QRect WallGridView::cellRect(int row, int column) const
{
    const QSize size = cellSize();
    return {
        kBorder + column * (size.width() + kGap), kBorder + row * (size.height() + kGap), size.width(), size.height()};
}

QPoint WallGridView::cellAt(const QPoint& position) const
{
    const QSize size = cellSize();
    // The gap after a cell counts as that cell: with 24-pixel cells, x = 32 gives 26 / 29 = 0.
    const int column = (position.x() - kBorder) / (size.width() + kGap);
    const int row = (position.y() - kBorder) / (size.height() + kGap);
    // The border is tested on the position itself, since division rounds towards zero: x = 3 gives
    // -3 / 29 = 0, which would pass for column 0.
    if (position.x() < kBorder || position.y() < kBorder || column >= m_columns || row >= m_rows)
        return {-1, -1};
    return {column, row};
}

bool WallGridView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !m_painter)
        return QWidget::event(event);
    // The cell's rectangle goes with the text so that the tooltip disappears when the pointer
    // leaves the cell.
    auto* help = static_cast<QHelpEvent*>(event);
    const QPoint cell = cellAt(help->pos());
    if (cell.x() < 0)
        QToolTip::hideText();
    else
        QToolTip::showText(
            help->globalPos(), m_painter->describe(cell.y(), cell.x()), this, cellRect(cell.y(), cell.x()));
    return true;
}

void WallGridView::paintEvent(QPaintEvent*)
{
    // The grid's description is its focused cell as the painter describes it now (the cells
    // themselves are the table's).
    if (m_painter) {
        const QString focused = m_painter->describe(m_current.y(), m_current.x());
        if (focused != accessibleDescription())
            setAccessibleDescription(focused);
    }
    QPainter painter(this);
    const link::CellBlock sel = selection();
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            const QRect rect = cellRect(row, column);
            const bool selected = column >= sel.left && column <= sel.right && row >= sel.top && row <= sel.bottom;
            painter.fillRect(rect, palette().brush(selected ? QPalette::Highlight : QPalette::Base));
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
            if (m_painter) {
                // Keeps whatever paintCell() does to the pen, clip or transform away from the
                // focus mark and the next cells.
                painter.save();
                m_painter->paintCell(painter, rect, row, column);
                painter.restore();
            }
            if (hasFocus() && QPoint(column, row) == m_current)
                paintFocusMark(painter, rect, selected);
        }
    }
}

// The style's focus frame is a faint dotted line on many styles, lost on a coloured cell: a
// solid frame in the cell's text colour, inside a dashed one in its background, shows on
// any cell.
void WallGridView::paintFocusMark(QPainter& painter, const QRect& cell, bool selected) const
{
    const QColor ink = palette().color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor paper = palette().color(selected ? QPalette::Highlight : QPalette::Base);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, kFocusMarkWidth));
    painter.drawRect(cell.adjusted(kFocusMarkWidth, kFocusMarkWidth, -kFocusMarkWidth, -kFocusMarkWidth));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, hence the
    // extra 1 at the right and bottom.
    painter.setPen(QPen(paper, 1, Qt::DashLine));
    painter.drawRect(
        cell.adjusted(2 * kFocusMarkWidth, 2 * kFocusMarkWidth, -2 * kFocusMarkWidth - 1, -2 * kFocusMarkWidth - 1));
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = cell;
    option.backgroundColor = paper;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    painter.restore();
}

void WallGridView::mousePressEvent(QMouseEvent* event)
{
    const QPoint cell = cellAt(event->position().toPoint());
    // A right-click outside the selection acts on the cell under it, as file managers do.
    if (event->button() == Qt::RightButton && cell.x() >= 0) {
        // A right-click inside the selection leaves it whole, so that it can be acted on together.
        if (!selection().contains(cell.y(), cell.x()))
            select(cell, cell);
    }
    if (event->button() != Qt::LeftButton || cell.x() < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // With the anchor at column 1, row 1, a Shift-click on column 3, row 0 selects columns 1 to 3
    // of rows 0 and 1.
    select(event->modifiers() & Qt::ShiftModifier ? m_anchor : cell, cell);
}

void WallGridView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint cell = cellAt(event->position().toPoint());
    // Dragging off the grid keeps the last cell reached.
    if ((event->buttons() & Qt::LeftButton) && cell.x() >= 0)
        select(m_anchor, cell);
}

void WallGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint cell = cellAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && cell.x() >= 0)
        Q_EMIT cellActivated(cell.y(), cell.x());
    else
        QWidget::mouseDoubleClickEvent(event);
}

void WallGridView::keyPressEvent(QKeyEvent* event)
{
    QPoint step;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT cellActivated(m_current.y(), m_current.x());
        return;
    case Qt::Key_Left:
        step = {-1, 0};
        break;
    case Qt::Key_Right:
        step = {1, 0};
        break;
    case Qt::Key_Up:
        step = {0, -1};
        break;
    case Qt::Key_Down:
        step = {0, 1};
        break;
    // A full row's length overshoots from any column and clamped() pulls it back: with 8 columns,
    // End from column 5 gives 13, then 7.
    case Qt::Key_Home:
        step = {-m_columns, 0};
        break;
    case Qt::Key_End:
        step = {m_columns, 0};
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    const QPoint next = clamped(m_current + step);
    select(event->modifiers() & Qt::ShiftModifier ? m_anchor : next, next);
}

void WallGridView::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void WallGridView::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void WallGridView::select(QPoint anchor, QPoint current)
{
    // Rectangle and focus are compared separately, because swapping the two corners moves the
    // focus while the selection stays the same.
    const link::CellBlock before = selection();
    const QPoint focusBefore = m_current;
    m_anchor = anchor;
    m_current = current;
    update();
    // Emitted once both corners are stored, so a slot that calls selection() gets the new one.
    if (selection() != before)
        Q_EMIT selectionChanged();
    // The grid keeps Qt's keyboard focus throughout, so a move between cells has to be announced
    // as focus on the cell's own interface.
    if (m_current != focusBefore && hasFocus() && QAccessible::isActive()) {
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(this);
        if (QAccessibleTableInterface* table = grid ? grid->tableInterface() : nullptr) {
            if (QAccessibleInterface* cell = table->cellAt(m_current.y(), m_current.x())) {
                QAccessibleEvent focus(cell, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }
}

QPoint WallGridView::clamped(QPoint cell) const
{
    // std::clamp needs an upper bound no lower than 0, which holds because setGridSize() accepts
    // no size below 1.
    return {std::clamp(cell.x(), 0, m_columns - 1), std::clamp(cell.y(), 0, m_rows - 1)};
}

} // namespace tessara::gui
