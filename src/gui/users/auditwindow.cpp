/*
 * Shows audit log rows to administrators, with filters, a CSV export and a way to the commands a
 * row caused. Nearly everything runs through refresh(): it checks the role, opens the log through
 * log(), reads the rows that filter() asks for and hands them to AuditModel, which the table
 * displays. Filter changes, role changes and language changes all lead there. The export and the
 * command lookup work on the rows the model holds and do not read the log again.
 */
#include "gui/users/auditwindow.h"

#include "gui/users/audittexts.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/named.h"

#include "core/files/atomicfile.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <array>
#include <vector>

namespace tessara::gui {

namespace {

using namespace audittexts;

// The time range a window opens with: the last week.
constexpr int kDefaultDays = 7;
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

// The rows read, as the table shows them; channel and result in the window's language.
class AuditModel : public QAbstractTableModel {
public:
    explicit AuditModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }

    // The language changes within the same reset as the rows, so headers and cells switch
    // together. A reset also clears the view's selection, so a row has to be chosen anew after
    // each refresh.
    void show(std::vector<users::AuditRow> rows, int language)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_language = language;
        endResetModel();
    }
    [[nodiscard]] const std::vector<users::AuditRow>& rows() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
    }
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
            return {};
        return kColumns[std::size_t(section)].text(m_language);
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        // The tooltip repeats the cell's value, because long text is cut in a table without word
        // wrap.
        if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const users::AuditRow& row = m_rows[std::size_t(index.row())];
        switch (index.column()) {
        case 0:
            return QDateTime::fromMSecsSinceEpoch(row.atMs).toString(kTimeFormat);
        case 1:
            return row.user;
        case 2:
            // Entry 0 is the filter's "all" choice, so the enum's value moves up by one: channel 2
            // shows entry 3, "tcp". The array is read without a bounds check, so a new channel
            // needs its text in kChannels; the results work the same way.
            return kChannels[std::size_t(row.channel) + 1].text(m_language);
        case 3:
            return row.request;
        case 4:
            return kResults[std::size_t(row.result) + 1].text(m_language);
        case 5:
            return row.reason;
        case 6:
            return row.sent;
        case 7:
            return row.notSent;
        default:
            // Ticket 0 means nothing was queued for the row, and shows as a blank cell.
            return row.ticket == 0 ? QVariant(QString()) : QVariant(row.ticket);
        }
    }

private:
    std::vector<users::AuditRow> m_rows;
    int m_language = session::English;
};

AuditWindow::AuditWindow(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("AuditWindow"));
    resize(1100, 560);
    buildControls();
    // An open window follows the role at once: its rows go when the administrator role is lost and
    // are read when it is gained.
    connect(&m_session, &session::Session::roleChanged, this, [this] {
        if (isVisible())
            refresh();
    });
}

// Members are destroyed in reverse order of declaration, so m_log goes before the database it was
// made from. Keep that order in the class.
AuditWindow::~AuditWindow() = default;

// Must run before the signals are connected, so that setting the defaults starts no refresh.
void AuditWindow::buildFilters(QGridLayout& grid)
{
    m_fromOn = named<QCheckBox>("auditFromOn");
    m_from = named<QDateTimeEdit>("auditFrom");
    m_untilOn = named<QCheckBox>("auditUntilOn");
    m_until = named<QDateTimeEdit>("auditUntil");
    for (QDateTimeEdit* edit : {m_from, m_until}) {
        edit->setDisplayFormat(kTimeFormat);
        edit->setCalendarPopup(true);
    }
    m_fromOn->setChecked(true);
    // Midnight seven days back: on the 10th, the range starts on the 3rd at 00:00. The end stands
    // ready at the midnight after today, but takes no part until its box is ticked.
    m_from->setDateTime(QDateTime(QDate::currentDate().addDays(-kDefaultDays), QTime(0, 0)));
    m_until->setDateTime(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
    m_until->setEnabled(false);
    auto* userLabel = named<QLabel>("auditUserLabel");
    m_user = named<QLineEdit>("auditUser");
    userLabel->setBuddy(m_user);
    auto* channelLabel = named<QLabel>("auditChannelLabel");
    m_channel = named<QComboBox>("auditChannel");
    // Items are added blank to fix their number and order. applyLanguage() writes the texts in
    // place, so a language change keeps the selected item.
    for (std::size_t i = 0; i < kChannels.size(); ++i)
        m_channel->addItem(QString());
    channelLabel->setBuddy(m_channel);
    auto* resultLabel = named<QLabel>("auditResultLabel");
    m_result = named<QComboBox>("auditResult");
    for (std::size_t i = 0; i < kResults.size(); ++i)
        m_result->addItem(QString());
    resultLabel->setBuddy(m_result);
    grid.addWidget(m_fromOn, 0, 0);
    grid.addWidget(m_from, 0, 1);
    grid.addWidget(m_untilOn, 0, 2);
    grid.addWidget(m_until, 0, 3);
    grid.addWidget(userLabel, 1, 0);
    grid.addWidget(m_user, 1, 1);
    grid.addWidget(channelLabel, 1, 2);
    grid.addWidget(m_channel, 1, 3);
    grid.addWidget(resultLabel, 1, 4);
    grid.addWidget(m_result, 1, 5);
    grid.setColumnStretch(6, 1);
}

void AuditWindow::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QGridLayout;
    buildFilters(*filters);
    layout->addLayout(filters);

    m_model = new AuditModel(this);
    m_table = named<QTableView>("auditTable", this);
    // The model has to be set before the widths and resize modes below, since the header has no
    // sections without it.
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setTabKeyNavigation(false); // Tab leaves the table for the buttons
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const std::array widths{140, 110, 110, 260, 90, 220, 60, 70, 60};
    for (std::size_t column = 0; column < widths.size(); ++column)
        m_table->setColumnWidth(int(column), widths[column]);
    // The request column takes the space left over, so its 260 above does not last: the other
    // eight columns need 860, which leaves less than 240 at the opening width of 1100.
    m_table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(m_table, 1);

    m_status = named<QLabel>("auditStatus");
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    m_refresh = named<QPushButton>("auditRefresh");
    m_showCommands = named<QPushButton>("auditShowCommands");
    m_export = named<QPushButton>("auditExport");
    m_close = named<QPushButton>("auditClose");
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_showCommands);
    buttons->addStretch(1);
    buttons->addWidget(m_export);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    // Otherwise Return in the user field would also press one of the dialog's buttons.
    for (QPushButton* button : {m_refresh, m_showCommands, m_export, m_close})
        button->setAutoDefault(false);

    // Each choice applies at once; the user name when it is complete (Return or leaving it).
    for (QCheckBox* on : {m_fromOn, m_untilOn})
        connect(on, &QCheckBox::toggled, this, &AuditWindow::refresh);
    // filter() asks the check box and not whether the edit is enabled, so it does no harm that
    // refresh() runs before this slot.
    connect(m_fromOn, &QCheckBox::toggled, m_from, &QWidget::setEnabled);
    connect(m_untilOn, &QCheckBox::toggled, m_until, &QWidget::setEnabled);
    for (QDateTimeEdit* edit : {m_from, m_until})
        connect(edit, &QDateTimeEdit::editingFinished, this, &AuditWindow::refresh);
    connect(m_user, &QLineEdit::editingFinished, this, &AuditWindow::refresh);
    for (QComboBox* box : {m_channel, m_result})
        connect(box, &QComboBox::currentIndexChanged, this, &AuditWindow::refresh);
    connect(m_refresh, &QPushButton::clicked, this, &AuditWindow::refresh);
    connect(m_table, &QAbstractItemView::activated, this, &AuditWindow::showCommandsClick);
    connect(m_showCommands, &QPushButton::clicked, this, &AuditWindow::showCommandsClick);
    connect(m_export, &QPushButton::clicked, this, &AuditWindow::exportClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

// applyTexts() has to come before the label loop, which makes accessible names from the captions:
// "&User:" becomes "User". The closing refresh() renews the cells, headers and status line, which
// still hold the old language.
void AuditWindow::applyLanguage(int language)
{
    setWindowTitle(kCaption.text(language));
    applyTexts(this, kControls, language);
    applyAccessibleNames(this, kAccessibleNames, language);
    for (std::size_t i = 0; i < kChannels.size(); ++i)
        m_channel->setItemText(int(i), kChannels[i].text(language));
    for (std::size_t i = 0; i < kResults.size(); ++i)
        m_result->setItemText(int(i), kResults[i].text(language));
    m_user->setPlaceholderText(kEveryone.text(language));
    for (QLabel* caption : findChildren<QLabel*>()) {
        if (QWidget* buddy = caption->buddy())
            buddy->setAccessibleName(caption->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed());
    }
    refresh();
}

void AuditWindow::FormShow()
{
    m_table->setFocus();
}

// Item 0 sets no restriction and leaves the field as AuditFilter starts it. Other items lose one
// to become the enum's value, so item 3 gives channel 2, the reverse of the step in
// AuditModel::data(). An unticked time box likewise sets no bound.
users::AuditFilter AuditWindow::filter() const
{
    users::AuditFilter filter;
    if (m_fromOn->isChecked())
        filter.sinceMs = m_from->dateTime().toMSecsSinceEpoch();
    if (m_untilOn->isChecked())
        filter.untilMs = m_until->dateTime().toMSecsSinceEpoch();
    filter.user = m_user->text().trimmed();
    if (const int item = m_channel->currentIndex(); item > 0)
        filter.channel = static_cast<users::Channel>(item - 1);
    if (const int item = m_result->currentIndex(); item > 0)
        filter.result = static_cast<users::Result>(item - 1);
    return filter;
}

// Opened at the first need, and again after it could not be.
users::AuditLog* AuditWindow::log()
{
    if (!m_database || !m_database->isOpen()) {
        // The log goes first, as it was made from the database about to be replaced. A database
        // that fails to open is kept, so that refresh() can show its error.
        m_log.reset();
        m_database = std::make_unique<users::Database>(users::Database::pathIn(m_session.dataDir()));
        if (!m_database->isOpen())
            return nullptr;
        m_log = std::make_unique<users::AuditLog>(*m_database, users::auditLimits(m_session.settings()));
    }
    return m_log.get();
}

// The role is checked before visibility, so a call without the administrator role empties the
// model even while the window is hidden. For an administrator, a hidden window returns early and
// its model stays as it is.
void AuditWindow::refresh()
{
    const int language = m_session.language();
    const bool administrator = m_session.isAdministrator();
    for (QPushButton* button : {m_refresh, m_showCommands, m_export})
        button->setEnabled(administrator);
    if (!administrator) {
        m_model->show({}, language);
        return say(kAdministratorOnly.text(language));
    }
    if (!isVisible())
        return; // read when shown
    users::AuditLog* audit = log();
    if (audit == nullptr) {
        m_model->show({}, language);
        return say(kCannotOpen.text(language) + m_database->error());
    }
    m_model->show(audit->rows(filter()), language);
    // The newest rows come last, so the view moves to the end.
    m_table->scrollToBottom();
    say(kRows.text(language).arg(m_model->rowCount()));
}

void AuditWindow::say(const QString& text)
{
    m_status->setText(text);
    m_status->setAccessibleName(text);
}

// Activating a row leads here as well as the button, so the role is checked again and does not
// rest on the button being disabled.
void AuditWindow::showCommandsClick()
{
    const int language = m_session.language();
    const QModelIndexList chosen = m_table->selectionModel()->selectedRows();
    if (!m_session.isAdministrator() || chosen.isEmpty())
        return say(kNoRowChosen.text(language));
    // No sorting proxy stands between view and model, so the selected row number is directly an
    // index into rows().
    const quint64 ticket = m_model->rows().at(std::size_t(chosen.front().row())).ticket;
    if (ticket == 0)
        return say(kNothingQueued.text(language));
    // With no callback set, the commands count as no longer kept.
    const bool shown = m_commandLines && m_commandLines(ticket);
    say((shown ? kCommandsShown : kNoLongerKept).text(language).arg(ticket));
}

// Exports the rows the model holds once the chooser has returned. An empty path means the user
// cancelled, and a failed write shows its error and leaves the status line alone.
void AuditWindow::exportClick()
{
    if (!m_session.isAdministrator())
        return;
    const int language = m_session.language();
    const QString path = m_chooseFile ? m_chooseFile(this)
                                      : QFileDialog::getSaveFileName(this, kExportCaption.text(language),
                                          QStringLiteral("audit.csv"), kCsvFiles.text(language));
    if (path.isEmpty())
        return;
    if (const files::WriteResult written = files::replaceFile(path, users::auditCsv(m_model->rows())); !written) {
        MessageBox::information(this, commontexts::kWarning.text(language), written.error);
        return;
    }
    // The count goes in first: if the path came before it, a marker such as %1 in a file name
    // could be replaced by the count.
    say(kExported.text(language).arg(m_model->rowCount()).arg(path));
}

} // namespace tessara::gui
