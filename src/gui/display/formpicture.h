#pragma once

// The settings window: steps the picture, geometry, ADC, colour temperature and white balance
// of the panels selected in the main grid, and sets their backlight, no-signal screen, fan
// and panel interface. Every button sends one command to the selection, for the target the
// operator adjusts (Video or VGA); the commands are the table in core/display/picturecommands.
// Created once with the main window and shown without blocking it; it stays on top, keeps
// its tab, target and engineering mode while hidden.
//
// Engineering mode flips on a double-click with Alt, Ctrl and Shift held: on the window's
// background it unlocks three panel choices, on the blank label at the bottom left also the
// colour save and load buttons. Ctrl and Shift must be the left ones: the window watches which
// side's key went down where the platform says so (X11), and elsewhere takes either.

#include "core/display/picturecommands.h"
#include "gui/widgets/sessiondialog.h"
#include "gui/widgets/texttable.h"

#include <vector>

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tessara::gui {

// The class and handler names follow the behaviour tables.
class TFormPicture : public SessionDialog {
    Q_OBJECT
public:
    TFormPicture(session::Session& session, QWidget* parent);

    [[nodiscard]] bool engineeringMode() const { return m_engineering; }

protected:
    // The first form of the engineering toggle.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The second form, on the blank label; and which Ctrl and Shift keys are down.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The Ctrl and Shift keys known to be down, by side.
    struct HeldSides {
        bool leftCtrl = false;
        bool rightCtrl = false;
        bool leftShift = false;
        bool rightShift = false;
    };

    struct CommandButton {
        const display::ButtonCommand* row;
        QPushButton* button;
    };

    void buildControls();
    QWidget* targetGroup();
    QWidget* pictureTab();
    QWidget* geometryTab();
    QWidget* colourTab();
    QWidget* systemTab();
    QWidget* fanTab();
    QWidget* panelTab();
    QPushButton* commandButton(const char* control, const QString& caption = {});
    // A row of a label with its "-" and "+" buttons at this place of the grid.
    void stepRow(QGridLayout* grid, int row, int column, const char* minus, const char* plus);

    void applyLanguage(int language) override;
    void FormShow() override;
    void RadioGroupDestClick();
    void nameControls();
    void rebuildFanModes();
    void showEngineeringMode();
    [[nodiscard]] display::Target target() const;

    // The buttons with a fixed frame (the picture, geometry, ADC and colour steps, colour
    // restore, save and load, the system buttons, factory reset and panel restore).
    void commandClick(const display::ButtonCommand& row, const session::Cause& cause);
    void ButtonBLSetClick();
    void ButtonSetFanClick();
    void SetPanelParaClick(const display::PanelChoice& choice, int item);
    void clearPanelChoices();
    void toggleEngineeringMode(bool colourStoreToo);
    void watchKeySide(const QEvent& event);
    [[nodiscard]] bool engineeringChord(Qt::KeyboardModifiers held) const;
    void send(const display::Frame& frame, const session::Cause& cause);
    void refuse(const TextPair& message);

    bool m_engineering = false;
    HeldSides m_sides;
    std::vector<CommandButton> m_commands;
    QButtonGroup* m_target = nullptr;
    QLabel* m_selection = nullptr;
    QTabWidget* m_pages = nullptr;
    QLabel* m_engineeringLabel = nullptr;
    QLineEdit* m_backlight = nullptr;
    QComboBox* m_temperature = nullptr;
    QButtonGroup* m_fanMode = nullptr;
    std::vector<QButtonGroup*> m_panel; // in the order of display::panelChoices()
};

} // namespace tessara::gui
