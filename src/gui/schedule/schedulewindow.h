#pragma once

// The schedule window: the entries of schedule.ics with their next firing, an editor that adds,
// changes and removes one (its action built from the operations, its time, once, daily or on
// chosen weekdays, first and last day, exception days), the next 7 days as a list and as a
// painted week, conflicts marked in all three, the bypass box ([Schedule] Paused) and the
// schedule's state. Every change is written to the file at once and the running schedule reads
// it again. A refused file is shown with its line and reason and is only written over when the
// operator starts an empty schedule, which keeps the refused one beside it.

#include "core/schedule/scheduleeditor.h"
#include "core/schedule/scheduler.h"

#include "gui/widgets/sessiondialog.h"

#include <QPointer>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QTimeEdit;

namespace tessara::gui {

class WeekPicture;

class ScheduleWindow : public SessionDialog {
    Q_OBJECT
public:
    ScheduleWindow(session::Session& session, QWidget* parent);
    ~ScheduleWindow() override;

    // The schedule the program runs, once it runs: the window then checks actions with the
    // control grammar, pauses and resumes it, and has it read each change. Until then the file
    // and the bypass setting are changed alone.
    void setScheduler(schedule::Scheduler* scheduler);

private:
    void buildControls();
    QWidget* buildEntriesPage();
    QGroupBox* buildEditor();
    QWidget* buildForecastPage();
    void connectControls();
    void applyLanguage(int language) override;
    void FormShow() override;

    // Reads the file and shows it: the list, the forecast, the state.
    void refresh();
    void showEntries(const std::vector<schedule::Firing>& week);
    void showForecast(const std::vector<schedule::Firing>& week);
    void showState(const std::vector<schedule::Firing>& week);
    [[nodiscard]] QString repeatText(const schedule::Entry& entry) const;

    // The editor's controls from an entry, and an entry from them.
    void showEntry(const schedule::Entry& entry);
    void showEntryTexts(int language);
    [[nodiscard]] schedule::Entry enteredEntry() const;
    [[nodiscard]] schedule::ActionParts enteredAction() const;
    void operationChanged();
    void repeatChanged();
    void entrySelected();
    [[nodiscard]] std::optional<int> selectedEntry() const;

    void newClick();
    void addClick();
    void applyClick();
    void removeClick();
    void addExceptionClick();
    void removeExceptionClick();
    void pausedClick(bool paused);
    void reloadClick();
    void startAnewClick();
    // The entry as the window would write it, or the reason it cannot be (shown in a box).
    [[nodiscard]] bool acceptable(const schedule::Entry& entry);
    // After a write: the running schedule reads the file, the window shows it; a failure is shown.
    void written(const QString& problem, std::optional<int> select);
    [[nodiscard]] QString checkAction(const QString& action) const;
    [[nodiscard]] QString when(const QDateTime& local) const;

    QPointer<schedule::Scheduler> m_scheduler;
    schedule::ScheduleEditor m_editor;
    QLabel* m_state = nullptr;
    QCheckBox* m_paused = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_startAnew = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_entries = nullptr;
    QLineEdit* m_summary = nullptr;
    QComboBox* m_operation = nullptr;
    QSpinBox* m_scene = nullptr;
    QLineEdit* m_block = nullptr;
    QComboBox* m_source = nullptr;
    QSpinBox* m_input = nullptr;
    QLineEdit* m_request = nullptr;
    QTimeEdit* m_time = nullptr;
    QComboBox* m_repeat = nullptr;
    std::array<QCheckBox*, 7> m_days{};
    QDateEdit* m_first = nullptr;
    QCheckBox* m_hasLast = nullptr;
    QDateEdit* m_last = nullptr;
    QDateEdit* m_exceptionDate = nullptr;
    QListWidget* m_exceptions = nullptr;
    QPushButton* m_addException = nullptr;
    QPushButton* m_removeException = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_remove = nullptr;
    QLabel* m_note = nullptr;
    QTableWidget* m_forecast = nullptr;
    WeekPicture* m_week = nullptr;
    schedule::Entry m_shown; // what the editor was filled from (its zone and UID are kept)
};

} // namespace tessara::gui
