#pragma once

// The command monitor window: every command the program sent, newest last, with its time,
// port, bytes, meaning, the action that caused it and whether it went out. A filter by port,
// a pause of the view (the list goes on filling), "Save..." for the shown lines and the choice
// to log them to a file; the lines of one plan can be picked out by its ticket (the audit log
// names it). The monitor records from the start; the window shows it from its first opening
// on and follows the sending in batches, so a long plan never slows the runner or the main
// window.

#include "core/session/commandmonitor.h"

#include "gui/widgets/sessiondialog.h"

#include <QTimer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace tessara::gui {

class MonitorModel;

class CommandMonitorWindow : public SessionDialog {
    Q_OBJECT
public:
    CommandMonitorWindow(session::Session& session, session::CommandMonitor& monitor, QWidget* parent);

    [[nodiscard]] session::CommandMonitor& monitor() { return m_monitor; }
    // Shows the window with every port's lines, the plan's selected and the first in view;
    // false (and nothing changed) when none of them is kept any more.
    bool showTicket(quint64 ticket);

    // Asks where to save; the file dialog unless a test puts its own answer here.
    using FileChooser = std::function<QString(QWidget* parent)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

private:
    void buildControls();
    void applyLanguage(int language) override;
    void FormShow() override;
    // Fills the list anew, or only shows the count of new entries while paused.
    void refresh();
    // Adds what the monitor added since; at most once a frame.
    void follow();
    void showFollowed();
    void saveClick();
    [[nodiscard]] std::optional<link::PortRole> portFilter() const;
    [[nodiscard]] QString chooseFile();

    session::CommandMonitor& m_monitor;
    FileChooser m_chooseFile;
    MonitorModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QComboBox* m_filter = nullptr;
    QCheckBox* m_pause = nullptr;
    QCheckBox* m_log = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_clear = nullptr;
    QLabel* m_status = nullptr;
    quint64 m_shownCount = 0; // the monitor's addedCount() when the view was last filled
    QTimer m_frame;
};

} // namespace tessara::gui
