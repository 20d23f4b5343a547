#pragma once

// The matrix output mapping window: the wall as a grid showing, per panel, the switcher output
// of the chosen family that feeds it, in a working copy of the output table. "One to One"
// and the output selection dialog edit the copy; "Save" makes it the session's table (the one
// the next switch reads) and stores it; "Exit" drops the edits. Editing is refused while
// matrix roll polling runs, and for panels above 100, which have no entry.

#include "core/matrix/outputtable.h"
#include "gui/widgets/sessiondialog.h"

#include <memory>

class QComboBox;
class QPushButton;

namespace tessara::gui {

class CellPainter;
class WallGridView;

// "Matrix Ouput Select": one output of 1 ... 500, or the empty item after them (501).
// The class and handler names follow the behaviour tables.
class TFormMatrixOutSelct : public SessionDialog {
    Q_OBJECT
public:
    TFormMatrixOutSelct(session::Session& session, QWidget* parent);
    // The output chosen by "Ok"; `shown` (unchanged) when the dialog is left by "Exit".
    int choose(int shown);

private:
    void applyLanguage(int language) override;
    void FormShow() override;

    QComboBox* m_outputs = nullptr;
};

// The class and handler names follow the behaviour tables.
class TFormMatrixSet : public SessionDialog {
    Q_OBJECT
public:
    TFormMatrixSet(session::Session& session, QWidget* parent);
    ~TFormMatrixSet() override;

    [[nodiscard]] const matrix::MatrixOutputTable& workingCopy() const { return m_copy; }

private:
    void buildControls();
    void applyLanguage(int language) override;
    void FormShow() override;
    [[nodiscard]] matrix::Family family() const;
    // False, with the message, while matrix roll polling runs.
    bool mayEdit();

    void Db_Matrix_Out(int row, int column);
    void Button1Click();
    void Button2Click();

    matrix::MatrixOutputTable m_copy;
    std::unique_ptr<CellPainter> m_painter;
    QComboBox* m_family = nullptr;
    WallGridView* m_grid = nullptr;
    TFormMatrixOutSelct* m_select = nullptr;
};

} // namespace tessara::gui
