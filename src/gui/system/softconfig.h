#pragma once

// The function settings window: box-wide functions switched with one command each, the
// boxes' power clock and their clock, the dedicated matrix ports' rate and the PC's power
// timer. Every control acts at once; nothing is read back from the boxes, so a radio group
// shows the item this run last sent, marked as such, or none. Created once with the main window and shown modally,
// on top, centred on it.

#include "core/system/functionsettings.h"
#include "gui/widgets/sessiondialog.h"

#include <array>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tessara::gui {

// The class and handler names follow the behaviour tables.
class TSoft_Configre : public SessionDialog {
    Q_OBJECT
public:
    TSoft_Configre(session::Session& session, QWidget* parent);

    // Test seam: where "Update Time" takes the PC's time from.
    void setClock(system::LocalClock clock) { m_clock = std::move(clock); }

private:
    void buildControls();
    QGroupBox* radioGroup(const char* name, int items);
    QGroupBox* buttonGroup(const char* name, std::initializer_list<const char*> buttons);
    QGroupBox* buildClockTimer();
    QGroupBox* buildRate();
    QGroupBox* buildPcTimer();
    void applyLanguage(int language) override;
    void FormShow() override;
    void nameControls(int language);

    [[nodiscard]] session::Cause causeOf(const system::FunctionCommand& command, int item) const;
    void sendFunction(const system::FunctionCommand& command, int item);
    void radioGroupClick(const system::FunctionCommand& command, int item);
    void Button10Click();
    void Button_Time_UpdateClick();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void showTimerState(int language);
    // Checks each radio group's last sent item and marks its caption; sends nothing.
    void showSentChoices(int language);

    system::LocalClock m_clock = system::systemClock();
    std::vector<QButtonGroup*> m_radioGroups;
    // Box clock timer: off mode, hour, minute, then on mode, hour, minute.
    std::array<QComboBox*, 6> m_clockBoxes{};
    QComboBox* m_rate = nullptr;
    // PC power timer: on hour, on minute, off hour, off minute.
    std::array<QComboBox*, 4> m_pcTimes{};
    QLabel* m_timerText = nullptr;
};

} // namespace tessara::gui
