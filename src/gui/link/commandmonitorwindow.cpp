#include "gui/link/commandmonitorwindow.h"

#include "gui/link/commandmonitortexts.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"

#include "core/link/decoder.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <deque>

namespace tessara::gui {

namespace {

using session::MonitorEntry;
using namespace commandmonitortexts;

// About one screen refresh.
constexpr int kFrameMs = 16;
// Room around a cell's text: the style's margins and the sort mark of a header.
constexpr int kCellPadding = 24;

} // namespace

// The shown entries, in a table the view reads lazily: a batch costs one insertion and one
// removal of rows, not a reset.
class MonitorModel : public QAbstractTableModel {
public:
    explicit MonitorModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }

    // Fills the list anew with the monitor's entries of the port (all ports: none). A copy: the
    // monitor drops its oldest entries while a paused view still shows them.
    void show(const session::CommandMonitor& monitor, std::optional<link::PortRole> port, int language)
    {
        beginResetModel();
        m_language = language;
        m_port = port;
        m_followed = 0;
        m_rows = rowsAfter(monitor);
        endResetModel();
    }

    // Takes the entries added since the list was filled, and drops those the monitor dropped.
    void follow(const session::CommandMonitor& monitor)
    {
        const quint64 firstKept = monitor.addedCount() - monitor.entries().size();
        const auto dropped = std::ranges::count_if(m_rows, [&](const Row& row) { return row.sequence < firstKept; });
        if (dropped > 0) {
            beginRemoveRows({}, 0, static_cast<int>(dropped) - 1);
            m_rows.erase(m_rows.begin(), m_rows.begin() + dropped);
            endRemoveRows();
        }
        std::deque<Row> added = rowsAfter(monitor);
        if (added.empty())
            return;
        beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(added.size()) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        endInsertRows();
    }

    // The rows shown as they are, in the language: a paused list too.
    void setLanguage(int language)
    {
        if (language == m_language)
            return;
        m_language = language;
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    [[nodiscard]] std::vector<MonitorEntry> rows() const
    {
        std::vector<MonitorEntry> entries;
        for (const Row& row : m_rows)
            entries.push_back(row.entry);
        return entries;
    }

    // The rows of the plan's commands.
    [[nodiscard]] std::vector<int> rowsOf(quint64 ticket) const
    {
        std::vector<int> found;
        for (std::size_t row = 0; row < m_rows.size(); ++row) {
            if (m_rows[row].entry.ticket == ticket)
                found.push_back(int(row));
        }
        return found;
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override
    {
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
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const MonitorEntry& entry = m_rows[std::size_t(index.row())].entry;
        if (role == Qt::ForegroundRole)
            return entry.notSent ? QVariant(QColor(170, 0, 0)) : QVariant();
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case 0:
            return QDateTime::fromMSecsSinceEpoch(entry.atMs).toString(QStringLiteral("HH:mm:ss.zzz"));
        case 1:
            return kFilterItems[std::size_t(entry.port) + 1].text(m_language);
        case 2:
            return QString::fromStdString(link::hexText(entry.bytes));
        case 3:
            return entry.meaning.text(m_language);
        case 4:
            return entry.cause.text(m_language);
        default:
            return kFates[entry.notSent ? std::size_t(*entry.notSent) + 1 : 0].text(m_language);
        }
    }

private:
    struct Row {
        quint64 sequence; // counted as the monitor's addedCount() counts
        MonitorEntry entry;
    };

    // The monitor's entries of the port after those already followed; they are followed then.
    std::deque<Row> rowsAfter(const session::CommandMonitor& monitor)
    {
        const auto& entries = monitor.entries();
        const quint64 first = monitor.addedCount() - entries.size();
        std::deque<Row> rows;
        for (quint64 sequence = std::max(m_followed, first); sequence < monitor.addedCount(); ++sequence) {
            const MonitorEntry& entry = entries[std::size_t(sequence - first)];
            if (!m_port || entry.port == *m_port)
                rows.push_back({sequence, entry});
        }
        m_followed = monitor.addedCount();
        return rows;
    }

    std::deque<Row> m_rows;
    std::optional<link::PortRole> m_port;
    quint64 m_followed = 0; // the monitor's addedCount() the rows follow up to
    int m_language = session::English;
};

CommandMonitorWindow::CommandMonitorWindow(session::Session& session, session::CommandMonitor& monitor, QWidget* parent)
    : SessionDialog(session, parent)
    , m_monitor(monitor)
{
    setObjectName(QStringLiteral("CommandMonitorWindow"));
    resize(1240, 520);
    buildControls();
    // However many batches arrive meanwhile, the list takes them once a frame.
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_monitor, &session::CommandMonitor::added, this, [this] {
        if (!m_frame.isActive())
            m_frame.start();
    });
    connect(&m_frame, &QTimer::timeout, this, &CommandMonitorWindow::follow);
    connect(m_filter, &QComboBox::currentIndexChanged, this, &CommandMonitorWindow::refresh);
    connect(m_pause, &QCheckBox::toggled, this, &CommandMonitorWindow::refresh);
    connect(m_log, &QCheckBox::clicked, this, [this](bool on) { m_monitor.setLogging(on); });
    connect(m_save, &QPushButton::clicked, this, &CommandMonitorWindow::saveClick);
    connect(m_clear, &QPushButton::clicked, &m_monitor, &session::CommandMonitor::clear);
}

void CommandMonitorWindow::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* filterLabel = new QLabel(this);
    filterLabel->setObjectName(QStringLiteral("monitorFilterLabel"));
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("monitorPortFilter"));
    for (std::size_t i = 0; i < kFilterItems.size(); ++i)
        m_filter->addItem(QString());
    filterLabel->setBuddy(m_filter);
    m_pause = new QCheckBox(this);
    m_pause->setObjectName(QStringLiteral("monitorPause"));
    m_log = new QCheckBox(this);
    m_log->setObjectName(QStringLiteral("monitorLogToFile"));
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("monitorSave"));
    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("monitorClear"));
    bar->addWidget(filterLabel);
    bar->addWidget(m_filter);
    bar->addWidget(m_pause);
    bar->addWidget(m_log);
    bar->addStretch(1);
    bar->addWidget(m_clear);
    bar->addWidget(m_save);
    layout->addLayout(bar);

    m_model = new MonitorModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("monitorTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    // Fixed sizes: measuring thousands of rows at each batch would cost the main window.
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const std::array widths{95, 85, 345, 440, 150};
    for (std::size_t column = 0; column < widths.size(); ++column)
        m_table->setColumnWidth(int(column), widths[column]);
    // The meaning takes what is left; the result is as wide as its longest text (applyLanguage).
    m_table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(m_table, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("monitorStatus"));
    layout->addWidget(m_status);
}

void CommandMonitorWindow::FormShow()
{
    m_log->setChecked(m_monitor.logging());
}

// The list too: its headers and what became of each command are in the language. A shown
// window refreshes here, so that it catches up with what was sent while it was hidden.
void CommandMonitorWindow::applyLanguage(int language)
{
    setWindowTitle(kCaption.text(language));
    applyTexts(this, kControls, language);
    gui::applyAccessibleNames(this, kAccessibleNames, language);
    for (std::size_t i = 0; i < kFilterItems.size(); ++i)
        m_filter->setItemText(int(i), kFilterItems[i].text(language));
    const QFontMetrics metrics(m_table->font());
    int result = QFontMetrics(m_table->horizontalHeader()->font()).horizontalAdvance(kColumns[5].text(language));
    for (const TextPair& fate : kFates)
        result = std::max(result, metrics.horizontalAdvance(fate.text(language)));
    m_table->setColumnWidth(5, result + kCellPadding);
    m_model->setLanguage(language);
    refresh();
}

std::optional<link::PortRole> CommandMonitorWindow::portFilter() const
{
    const int item = m_filter->currentIndex();
    return item <= 0 ? std::nullopt : std::optional(static_cast<link::PortRole>(item - 1));
}

// A hidden or paused window leaves the list alone; it catches up when shown or resumed.
void CommandMonitorWindow::refresh()
{
    const int language = m_session.language();
    if (m_pause->isChecked()) {
        m_status->setText(kPaused.text(language).arg(m_monitor.addedCount() - m_shownCount));
        return;
    }
    if (!isVisible())
        return;
    m_model->show(m_monitor, portFilter(), language);
    showFollowed();
}

void CommandMonitorWindow::follow()
{
    if (m_pause->isChecked() || !isVisible())
        return refresh();
    m_model->follow(m_monitor);
    showFollowed();
}

void CommandMonitorWindow::showFollowed()
{
    m_shownCount = m_monitor.addedCount();
    m_table->scrollToBottom();
    m_status->setText(kShown.text(m_session.language()).arg(m_model->rowCount()).arg(m_monitor.entries().size()));
}

bool CommandMonitorWindow::showTicket(quint64 ticket)
{
    if (!m_monitor.keeps(ticket))
        return false;
    {
        const QSignalBlocker filter(m_filter); // one refresh below, not one per control
        const QSignalBlocker pause(m_pause);
        m_filter->setCurrentIndex(0);
        m_pause->setChecked(false);
    }
    show();
    raise();
    activateWindow();
    refresh();
    const std::vector<int> rows = m_model->rowsOf(ticket);
    QItemSelection chosen;
    for (const int row : rows)
        chosen.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    m_table->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!rows.empty()) {
        m_table->selectionModel()->setCurrentIndex(m_model->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
        m_table->scrollTo(m_model->index(rows.front(), 0), QAbstractItemView::PositionAtTop);
    }
    return true;
}

QString CommandMonitorWindow::chooseFile()
{
    if (m_chooseFile)
        return m_chooseFile(this);
    const int language = m_session.language();
    return QFileDialog::getSaveFileName(
        this, kSaveCaption.text(language), QStringLiteral("commands.txt"), kTextFiles.text(language));
}

void CommandMonitorWindow::saveClick()
{
    const QString path = chooseFile();
    if (path.isEmpty())
        return;
    const int language = m_session.language();
    if (const files::WriteResult written = session::saveMonitorText(path, m_model->rows()))
        m_status->setText(kSaved.text(language).arg(path));
    else
        MessageBox::information(this, commontexts::kWarning.text(language), written.error);
}

} // namespace tessara::gui
