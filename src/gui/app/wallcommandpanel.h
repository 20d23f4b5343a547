#pragma once

// The main window's wall commands: merge, unmerge and the linked merge of the selection, a source
// for it from the grid's pop-up menu, the buttons that send one command to it (power, freeze,
// VGA adjust, user reset), the bezels, the whole wall's power, the PC's timed power, and the
// source group's choices (signal type, input ID) that these commands read. Handler names are
// those of the behaviour tables.

#include "core/display/blockcommands.h"
#include "core/link/plan.h"
#include "core/session/session.h"
#include "gui/app/mainwindowui.h"

#include <QObject>

#include <cstdint>

class QTimer;
class QWidget;

namespace tessara::app {
struct LayoutChoice;
} // namespace tessara::app

namespace tessara::gui {

class MatrixPage;

class WallCommandPanel : public QObject {
    Q_OBJECT
public:
    // The panel lives as long as the window, whose controls it works.
    WallCommandPanel(session::Session& session, MainWindowUi& ui, MatrixPage& matrix, QWidget& window);

private:
    void send(link::Plan plan, const session::Cause& cause);
    [[nodiscard]] app::LayoutChoice layoutChoice() const;
    void sendBlockCommand(std::uint8_t code, const session::Cause& cause);
    void MergeClick();
    void btnUnmergeClick();
    void btnMergedClick();
    void ItemSetSourceClick(int entry);
    void ButtonSysResetClick();
    void CheckBoxBorderClick();
    void ButtonBorderApplyClick();
    void wholeWallPower(bool on);
    // Switched by the function settings; off after every start.
    void setTimedPowerEnabled(bool enabled);
    void Tim_Power();
    void RadioGroupMergeSourceChange(int entry);
    void RadioGroupMergeSourceClick(int entry);
    void ComboBox_INPUT_IDChange(int entry);

    session::Session& m_session;
    MainWindowUi& m_ui;
    MatrixPage& m_matrix;
    QWidget& m_window;
    QTimer* m_timedPower = nullptr;
    display::TimedPower m_timedPowerRule;
};

} // namespace tessara::gui
