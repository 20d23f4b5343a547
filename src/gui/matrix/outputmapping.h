#pragma once

// The matrix output mapping window: the wall as a grid showing, per panel, the switcher output
// of the chosen family that feeds it, in a working copy of the output table. "One to One"
// and the output selection dialog edit the copy; "Save" makes it the session's table (the one
// the next switch reads) and stores it; "Exit" drops the edits. Editing is refused while
// matrix roll polling runs, and for panels above 100, which have no entry.

#include "core/matrix/outputtable.h"
#include "core/session/session.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QPushButton;

namespace tessara::gui {

class CellPainter;
class WallGridView;

// "Matrix Ouput Select": one output of 1 ... 500, or the empty item after them (501).
class TFormMatrixOutSelct : public QDialog {
    Q_OBJECT
public:
    TFormMatrixOutSelct(session::Session& session, QWidget* parent);
    // The output chosen by "Ok"; `shown` (unchanged) when the dialog is left by "Exit".
    int choose(int shown);

protected:
    void showEvent(QShowEvent* event) override;

private:
    session::Session& m_session;
    QComboBox* m_outputs = nullptr;
};

class TFormMatrixSet : public QDialog {
    Q_OBJECT
public:
    TFormMatrixSet(session::Session& session, QWidget* parent);
    ~TFormMatrixSet() override;

    [[nodiscard]] const matrix::MatrixOutputTable& workingCopy() const { return m_copy; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void FormShow();
    [[nodiscard]] matrix::Family family() const;
    // False, with the message, while matrix roll polling runs.
    bool mayEdit();

    void Db_Matrix_Out(int row, int column);
    void Button1Click();
    void Button2Click();

    session::Session& m_session;
    matrix::MatrixOutputTable m_copy;
    std::unique_ptr<CellPainter> m_painter;
    QComboBox* m_family = nullptr;
    WallGridView* m_grid = nullptr;
    TFormMatrixOutSelct* m_select = nullptr;
};

} // namespace tessara::gui
