#pragma once

// The audit log window (administrators only): the rows of the audit log, filtered by time range,
// user, channel and result, newest last; "Export CSV..." writes the rows shown, and a row opens
// the command monitor at the commands it caused while the monitor keeps them. For anyone but an
// administrator it shows no row and says why, and it drops its rows when the role falls.
//
// It reads tessara.db of the session's data directory through a connection of its own, opened
// when first shown, so it sees what every program writes to the log.

#include "core/users/auditlog.h"
#include "core/users/database.h"

#include "gui/widgets/sessiondialog.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tessara::gui {

class AuditModel;

class AuditWindow : public SessionDialog {
    Q_OBJECT
public:
    AuditWindow(session::Session& session, QWidget* parent);
    ~AuditWindow() override;

    // Shows the command monitor's lines of a ticket; false when it keeps none of them any more.
    using CommandLines = std::function<bool(quint64 ticket)>;
    void setCommandLines(CommandLines show) { m_commandLines = std::move(show); }
    // Asks where to export; the file dialog unless a test puts its own answer here.
    using FileChooser = std::function<QString(QWidget* parent)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // The filter the controls make now.
    [[nodiscard]] users::AuditFilter filter() const;

private:
    void buildControls();
    void buildFilters(QGridLayout& grid);
    void applyLanguage(int language) override;
    void FormShow() override;
    // Reads the rows anew, or none when the role or the log does not allow it.
    void refresh();
    [[nodiscard]] users::AuditLog* log();
    void showCommandsClick();
    void exportClick();
    void say(const QString& text);

    std::unique_ptr<users::Database> m_database;
    std::unique_ptr<users::AuditLog> m_log;
    CommandLines m_commandLines;
    FileChooser m_chooseFile;
    AuditModel* m_model = nullptr;
    QCheckBox* m_fromOn = nullptr;
    QDateTimeEdit* m_from = nullptr;
    QCheckBox* m_untilOn = nullptr;
    QDateTimeEdit* m_until = nullptr;
    QLineEdit* m_user = nullptr;
    QComboBox* m_channel = nullptr;
    QComboBox* m_result = nullptr;
    QTableView* m_table = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_showCommands = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tessara::gui
