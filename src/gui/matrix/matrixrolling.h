#pragma once

// The matrix roll polling window: the 25 roll groups, one shown at a time in a grid of the
// wall (each panel's input in that group and its AV output), the ticks of the groups to
// poll, the interval, and the switch that starts and stops polling. Polling itself runs in
// core (app::Polling) and goes on while this window is closed; the switch follows it, also
// when another program or the schedule starts or stops it.

#include "gui/widgets/sessiondialog.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tessara::app {
class Polling;
}

namespace tessara::gui {

class CellPainter;
class WallGridView;

// "Matrix Input Set": one input of 0 ... 500.
// The class and handler names follow the behaviour tables.
class TForm_Matrix_Roll_Input_Set : public SessionDialog {
    Q_OBJECT
public:
    TForm_Matrix_Roll_Input_Set(session::Session& session, QWidget* parent);
    // The input chosen by "Ok"; `shown` (unchanged) when the dialog is left by "Exit".
    int choose(int shown);

private:
    void applyLanguage(int language) override;
    void FormShow() override;

    QComboBox* m_inputs = nullptr;
};

// The class and handler names follow the behaviour tables.
class TForm_Matrix_Rolling : public SessionDialog {
    Q_OBJECT
public:
    TForm_Matrix_Rolling(session::Session& session, app::Polling& polling, QWidget* parent);
    ~TForm_Matrix_Rolling() override;

    // The group the grid shows (0 ... 24).
    [[nodiscard]] int currentGroup() const { return m_group; }

private:
    void buildControls();
    void applyLanguage(int language) override;
    void FormShow() override;
    void setEditable(bool editable);
    // The switch, the locked controls and the interval as the polling runs or not.
    void followPolling(bool running);

    void DrawGrid_Matrix_RollingDblClick(int row, int column);
    void Roll_Group_Click(int group);
    void Check_Click(QListWidgetItem* item);
    void Button4Click();
    void CheckBox_RollingClick();
    void Button2Click();

    app::Polling& m_poller;
    int m_group = 0;
    std::array<int, 100> m_avOutputs{}; // the AV column of the output table, as shown
    std::unique_ptr<CellPainter> m_painter;
    WallGridView* m_grid = nullptr;
    QListWidget* m_groups = nullptr;
    QLineEdit* m_interval = nullptr;
    QCheckBox* m_polling = nullptr;
    QPushButton* m_intervalOk = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_clear = nullptr;
    TForm_Matrix_Roll_Input_Set* m_input = nullptr;
};

} // namespace tessara::gui
