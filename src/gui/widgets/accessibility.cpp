/*
 * Gives Qt's accessibility layer its own picture of two widget kinds: a wall grid as a table and a
 * combo box as a named choice with a value. Qt hands factory() a class name and an object, and
 * gets back a GridAccessible or a ChoiceAccessible, or null to go on with its own. GridAccessible
 * creates a CellAccessible the first time a cell is asked for, registers it with Qt and remembers
 * only its id. Table and cells read size, selection and focus from the grid at each query, so no
 * copy of that state has to be kept in step. installAccessibility() puts the factory in place and
 * must run before an interface is first asked for.
 */
#include "gui/widgets/accessibility.h"

#include "gui/widgets/wallgridview.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <map>

namespace tessara::gui {

namespace {

bool inSelection(const WallGridView& grid, int row, int column)
{
    return grid.selection().contains(row, column);
}

// One panel. Cells have no object of their own: the table creates them when asked and
// keeps them registered until the grid goes.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    CellAccessible(WallGridView* grid, int row, int column)
        : m_grid(grid)
        , m_row(row)
        , m_column(column)
    {
    }

    [[nodiscard]] bool isValid() const override { return live() != nullptr; }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override
    {
        const WallGridView* grid = live();
        return grid ? grid->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override
    {
        // Does not go through live(), so a cell that a smaller wall no longer has can still name
        // its table. Once the grid is destroyed the pointer is null, and so is the result.
        return QAccessible::queryAccessibleInterface(m_grid);
    }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const WallGridView* grid = live();
        // Only the name is answered; the other kinds of text stay empty. A grid without a painter
        // gives an unnamed cell.
        if (!grid || t != QAccessible::Name)
            return {};
        const CellPainter* painter = grid->cellPainter();
        return painter ? painter->describe(m_row, m_column) : QString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    [[nodiscard]] QRect rect() const override
    {
        const WallGridView* grid = live();
        if (!grid)
            return {};
        // The cell's rectangle is in the grid's coordinates while accessibility clients work in
        // screen ones, so the corner is mapped and the size kept.
        const QRect cell = grid->cellRect(m_row, m_column);
        return {grid->mapToGlobal(cell.topLeft()), cell.size()};
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Cell; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        if (const WallGridView* grid = live()) {
            state.selected = inSelection(*grid, m_row, m_column);
            // The focus cell is a point with the column as x and the row as y: the cell at row 2,
            // column 5 compares itself with QPoint(5, 2).
            state.focused = grid->hasFocus() && grid->focusCell() == QPoint(m_column, m_row);
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must come before the conversion to void*: with two base classes the table cell
        // part lies at another address than the object itself.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    [[nodiscard]] bool isSelected() const override
    {
        const WallGridView* grid = live();
        return grid && inSelection(*grid, m_row, m_column);
    }
    [[nodiscard]] QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    [[nodiscard]] QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    [[nodiscard]] int columnIndex() const override { return m_column; }
    [[nodiscard]] int rowIndex() const override { return m_row; }
    [[nodiscard]] int columnExtent() const override { return 1; }
    [[nodiscard]] int rowExtent() const override { return 1; }
    [[nodiscard]] QAccessibleInterface* table() const override { return parent(); }

private:
    // The grid while it has this cell; nothing once it is gone or has shrunk past it.
    [[nodiscard]] const WallGridView* live() const
    {
        // Only the upper bounds are tested, as cellAt() has refused negative places. On a wall cut
        // from 4 rows to 3, a cell of row 3 becomes invalid; when the wall grows back, the same
        // object is valid again.
        const WallGridView* grid = m_grid.data();
        return grid && m_row < grid->rowCount() && m_column < grid->columnCount() ? grid : nullptr;
    }

    QPointer<WallGridView> m_grid;
    int m_row;
    int m_column;
};

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(WallGridView* grid)
        : QAccessibleWidget(grid, QAccessible::Table)
        , m_grid(grid)
    {
    }
    ~GridAccessible() override
    {
        // Cells have no QObject whose end would make Qt drop them, so they are deleted here by id;
        // otherwise they would stay registered after their table.
        for (const auto& [index, id] : m_cells)
            QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    [[nodiscard]] int childCount() const override { return rowCount() * columnCount(); }
    [[nodiscard]] QAccessibleInterface* child(int index) const override
    {
        // This test also guards the division below: a wall without columns has no children, so
        // each index is refused before columnCount() divides it. Children count row by row: with 4
        // columns, index 6 is row 1, column 2.
        if (index < 0 || index >= childCount())
            return nullptr;
        return cellAt(index / columnCount(), index % columnCount());
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The inverse of child(): row 1, column 2 of 4 columns gives 6. The const_cast is there
        // because tableCellInterface() is not const; an interface that is no table cell gives -1.
        auto* cell = child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
        return cell ? cell->rowIndex() * columnCount() + cell->columnIndex() : -1;
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override
    {
        // The grid's own cellAt() takes a point in its coordinates and returns the column as x and
        // the row as y, hence the swapped order below. A negative x means that no panel lies
        // there.
        const QPoint cell = grid()->cellAt(grid()->mapFromGlobal(QPoint(x, y)));
        return cell.x() < 0 ? nullptr : cellAt(cell.y(), cell.x());
    }

    [[nodiscard]] QAccessibleInterface* caption() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* summary() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        // Keyed by the place on the largest wall, so that a cell keeps its interface when
        // the wall changes size.
        const int key = row * 256 + column;
        // Row 2, column 5 has key 517 whatever the wall's present size; keys stay distinct as long
        // as columns stay below 256. A key made with columnCount() would point to another cell
        // after a resize: 4 is row 1, column 0 of a 4-column wall but row 0, column 4 of a
        // 5-column one.
        auto found = m_cells.find(key);
        if (found == m_cells.end()) {
            // Registering hands the cell to Qt, which owns it until it is deleted by id; the map
            // must therefore not delete it itself.
            auto* cell = new CellAccessible(grid(), row, column);
            found = m_cells.emplace(key, QAccessible::registerAccessibleInterface(cell)).first;
        }
        return QAccessible::accessibleInterface(found->second);
    }
    [[nodiscard]] int selectedCellCount() const override
    {
        // Both edges belong to the selection, hence the + 1: left 1 to right 3 and top 0 to bottom
        // 1 make 3 * 2 = 6 cells.
        const link::CellBlock s = grid()->selection();
        return (s.right - s.left + 1) * (s.bottom - s.top + 1);
    }
    [[nodiscard]] QList<QAccessibleInterface*> selectedCells() const override
    {
        // Listed row by row; going through cellAt() creates the interfaces of cells that were not
        // asked for before.
        QList<QAccessibleInterface*> cells;
        const link::CellBlock s = grid()->selection();
        for (int row = s.top; row <= s.bottom; ++row) {
            for (int column = s.left; column <= s.right; ++column)
                cells << cellAt(row, column);
        }
        return cells;
    }
    [[nodiscard]] QString columnDescription(int) const override { return {}; }
    [[nodiscard]] int columnCount() const override { return grid()->columnCount(); }
    [[nodiscard]] int rowCount() const override { return grid()->rowCount(); }
    [[nodiscard]] QString rowDescription(int) const override { return {}; }
    [[nodiscard]] int selectedColumnCount() const override { return int(selectedColumns().size()); }
    [[nodiscard]] int selectedRowCount() const override { return int(selectedRows().size()); }
    // A whole column is selected when the selection spans every row, and so for rows.
    [[nodiscard]] QList<int> selectedColumns() const override
    {
        QList<int> columns;
        for (int column = 0; column < columnCount(); ++column) {
            if (isColumnSelected(column))
                columns << column;
        }
        return columns;
    }
    [[nodiscard]] QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (int row = 0; row < rowCount(); ++row) {
            if (isRowSelected(row))
                rows << row;
        }
        return rows;
    }
    [[nodiscard]] bool isColumnSelected(int column) const override
    {
        // On a wall of 4 rows the selection must run from row 0 to row 3, and the column lie
        // between its edges. Selecting just some of the rows leaves no column selected.
        const link::CellBlock s = grid()->selection();
        return s.top == 0 && s.bottom == rowCount() - 1 && column >= s.left && column <= s.right;
    }
    [[nodiscard]] bool isRowSelected(int row) const override
    {
        const link::CellBlock s = grid()->selection();
        return s.left == 0 && s.right == columnCount() - 1 && row >= s.top && row <= s.bottom;
    }
    bool selectColumn(int column) override
    {
        // One column wide and every row tall, the shape that isColumnSelected() looks for; with 4
        // rows, top is 0 and bottom 3.
        grid()->setSelection({.top = 0, .left = column, .bottom = rowCount() - 1, .right = column});
        return true;
    }
    bool selectRow(int row) override
    {
        grid()->setSelection({.top = row, .left = 0, .bottom = row, .right = columnCount() - 1});
        return true;
    }
    // The selection is one rectangle, never empty: nothing to take away from it.
    bool unselectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { }

private:
    // Qt deletes the interface when the grid goes, so the grid outlives it.
    [[nodiscard]] WallGridView* grid() const { return m_grid; }

    WallGridView* m_grid;
    // Place key to Qt's id. Mutable because the const queries fill it through cellAt(). Entries
    // stay when the wall shrinks and are used again when it grows.
    mutable std::map<int, QAccessible::Id> m_cells;
};

// A choice with its list and, when editable, its text field as children; it opens its list
// as Qt's own does.
class ChoiceAccessible : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QComboBox* box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
        , m_box(box)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        // An editable choice reports what its field holds, which need not be one of its entries.
        if (t == QAccessible::Value)
            return m_box->isEditable() && m_box->lineEdit() ? m_box->lineEdit()->text() : m_box->currentText();
        return QAccessibleWidget::text(t); // the name: the accessible name, else the label's
    }
    // The list is child 0 and the text field, when there is one, child 1; child() and
    // indexOfChild() must keep to the same numbering.
    [[nodiscard]] int childCount() const override { return m_box->lineEdit() ? 2 : 1; }
    [[nodiscard]] QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(m_box->view());
        if (index == 1 && m_box->lineEdit())
            return QAccessible::queryAccessibleInterface(m_box->lineEdit());
        return nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        // Compares the widgets behind the interfaces, not the interface pointers.
        if (child->object() == m_box->view())
            return 0;
        return m_box->lineEdit() && child->object() == m_box->lineEdit() ? 1 : -1;
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = m_box->view()->isVisible();
        state.editable = m_box->isEditable();
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        // Both names toggle the list: pressing an open choice closes it. Other actions go to the
        // base class, whose names actionNames() lists after these two.
        if (name != showMenuAction() && name != pressAction())
            return QAccessibleWidget::doAction(name);
        if (m_box->view()->isVisible())
            m_box->hidePopup();
        else
            m_box->showPopup();
    }

private:
    QComboBox* m_box; // Qt deletes the interface when the choice goes
};

// Qt calls this for the object's own class name and then for each base class in turn, which is how
// a class derived from WallGridView ends up here under its base's name. The name comes from the
// object's own meta-object chain, so a match makes the static_cast valid. Qt takes ownership of
// the returned interface.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String(WallGridView::staticMetaObject.className()))
        return new GridAccessible(static_cast<WallGridView*>(object));
    if (className == QLatin1String(QComboBox::staticMetaObject.className()))
        return new ChoiceAccessible(static_cast<QComboBox*>(object));
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // Each SessionDialog calls this when it is built; initialising a static runs the lambda at the
    // first call and at no later one.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tessara::gui
