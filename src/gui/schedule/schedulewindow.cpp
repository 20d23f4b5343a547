/*
 * Shows the schedule as a list of entries and as a seven-day forecast, and lets the operator add,
 * change and remove entries. The hub is refresh(): it reads the file through m_editor, computes
 * the coming firings once and hands them to the list, the forecast page and the state line. The
 * form is filled by showEntry() and read back by enteredEntry(), with m_shown keeping what no
 * control holds. A change passes acceptable(), then the editor's write, then written(), which
 * reloads the scheduler if one is set and refreshes. Without a scheduler the window still edits
 * the file.
 */
#include "gui/schedule/schedulewindow.h"

#include "gui/schedule/scheduletexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/named.h"

#include "core/files/sources.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace tessara::gui {

namespace {

using namespace scheduletexts;
using schedule::Entry;
using schedule::Firing;
using schedule::Operation;
using schedule::Repeat;

// Sets both the span of firings that refresh() asks for and the number of columns in the week
// picture, so list and picture cover the same stretch.
constexpr int kForecastDays = 7;
constexpr int kSceneCount = 16;
// The highest input the box accepts; 0 is allowed as well and stands for no input.
constexpr int kMatrixInputs = 1024;
const QColor kConflictColour(170, 0, 0);

QString dayText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// Tells whether the operation acts on a block of the wall. Scene recall and the four polling
// operations do not, so their block field is disabled.
bool usesBlock(Operation operation)
{
    return operation == Operation::PowerOn || operation == Operation::PowerOff || operation == Operation::Merge
        || operation == Operation::Unmerge || operation == Operation::Source;
}

// Sets up a read-only list in which a click selects a whole row. selectedEntry() relies on this:
// it takes the top row of the first selected range as the one chosen entry.
QTableWidget* table(const char* name, int columns)
{
    auto* view = named<QTableWidget>(name, 0, columns);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setTabKeyNavigation(false); // Tab leaves the list for the next control
    view->setWordWrap(false);
    return view;
}

// The tooltip repeats the text so that it can be read in full when the column is too narrow. The
// caller passes the new item to setItem(), which gives it to the table.
QTableWidgetItem* cell(const QString& text, bool conflict = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    if (conflict)
        item->setForeground(kConflictColour);
    return item;
}

template <std::size_t N> void setHeaders(QTableWidget& view, const std::array<TextPair, N>& columns, int language)
{
    QStringList headers;
    for (const TextPair& column : columns)
        headers << column.text(language);
    view.setHorizontalHeaderLabels(headers);
}

} // namespace

// The next days painted as columns of 24 hours, a mark at each firing, conflicts in red: where
// the week is busy, quiet or contradicts itself shows at a glance.
class WeekPicture : public QWidget {
public:
    explicit WeekPicture(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setMinimumSize(420, 180);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void showWeek(const QDate& first, const std::vector<Firing>& firings, int language)
    {
        // The firings are copied because refresh() builds its list as a local, which is gone by
        // the time the picture is painted.
        m_first = first;
        m_firings = firings;
        // A conflict stays in sight when another firing of its minute is painted at the same place.
        std::stable_partition(m_firings.begin(), m_firings.end(), [](const Firing& f) { return !f.conflict; });
        m_language = language;
        update();
    }

    [[nodiscard]] QSize sizeHint() const override { return {640, 220}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        // The left margin is as wide as an hour label plus a gap, and the top margin as high as a
        // line of text, so the picture adapts to the font.
        const int left = metrics.horizontalAdvance(QStringLiteral("00:00")) + 8;
        const int top = metrics.height() + 6;
        const QRectF area(left, top, width() - left - 4, height() - top - 4);
        const qreal column = area.width() / kForecastDays;
        painter.fillRect(area, palette().base());
        painter.setPen(palette().color(QPalette::Mid));
        // Lines at 0, 6, 12, 18 and 24 hours. The pen changes to the text colour for the label and
        // back again, as the next line is drawn with the pen left here.
        for (int hour = 0; hour <= 24; hour += 6) {
            const qreal y = area.top() + area.height() * hour / 24;
            painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QRectF(0, y - metrics.height() / 2.0, left - 4, metrics.height()),
                Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
            painter.setPen(palette().color(QPalette::Mid));
        }
        for (int day = 0; day < kForecastDays; ++day) {
            const qreal x = area.left() + column * day;
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            const QDate date = m_first.addDays(day);
            painter.setPen(palette().color(QPalette::WindowText));
            // The day of the week runs from 1 for Monday to 7, the table from 0. An invalid date
            // would give 0 and point outside the table, so showWeek() has to be given a valid
            // first day.
            painter.drawText(QRectF(x, 0, column, top), Qt::AlignCenter,
                QStringLiteral("%1 %2")
                    .arg(kWeekdays[std::size_t(date.dayOfWeek() - 1)].text(m_language))
                    .arg(date.day()));
        }
        for (const Firing& firing : m_firings) {
            // The forecast starts at the present moment, not at midnight, so its seven days can
            // reach into an eighth date. Seen from a Monday afternoon, a firing on the next Monday
            // morning has day 7 and gets no mark here, though the list shows it.
            const auto day = m_first.daysTo(firing.local.date());
            if (day < 0 || day >= kForecastDays)
                continue;
            // The time of day as a share of the day's 86,400,000 ms: 06:00 is 21,600,000 ms, a
            // quarter of the height. The mark is 4 pixels high around that point and leaves 3
            // pixels free on both sides of its column.
            const qreal y = area.top() + area.height() * firing.local.time().msecsSinceStartOfDay() / 86'400'000.0;
            const QRectF mark(area.left() + column * qreal(day) + 3, y - 2, column - 6, 4);
            painter.fillRect(mark, firing.conflict ? kConflictColour : palette().color(QPalette::Highlight));
        }
    }

private:
    // Invalid until the first showWeek().
    QDate m_first;
    std::vector<Firing> m_firings;
    int m_language = session::English;
};

// The editor's check goes through checkAction(), which looks at m_scheduler on each call, so a
// scheduler set later is used without building the editor again. Signals are connected after the
// controls are built: filling a combo box already changes its index, and operationChanged() would
// then reach controls that do not exist yet. newClick() comes last because it fills the whole
// form.
ScheduleWindow::ScheduleWindow(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
    , m_editor(schedule::scheduleFile(session.dataDir()), [this](const QString& action) { return checkAction(action); })
{
    setObjectName(QStringLiteral("ScheduleWindow"));
    resize(900, 680);
    buildControls();
    connectControls();
    newClick();
}

ScheduleWindow::~ScheduleWindow() = default;

// Gives the window the running scheduler. With null the window works on the file and the stored
// pause setting alone.
void ScheduleWindow::setScheduler(schedule::Scheduler* scheduler)
{
    m_scheduler = scheduler;
    if (!scheduler)
        return;
    // A hidden window does no work on the scheduler's signals; FormShow() brings it up to date.
    const auto shownAgain = [this] {
        if (isVisible())
            refresh();
    };
    connect(scheduler, &schedule::Scheduler::reloaded, this, shownAgain);
    connect(scheduler, &schedule::Scheduler::pausedChanged, this, shownAgain);
    shownAgain();
}

void ScheduleWindow::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    m_paused = named<QCheckBox>("schedulePaused");
    m_reload = named<QPushButton>("scheduleReload");
    m_startAnew = named<QPushButton>("scheduleStartAnew");
    bar->addWidget(m_paused);
    bar->addStretch(1);
    bar->addWidget(m_startAnew);
    bar->addWidget(m_reload);
    layout->addLayout(bar);
    m_state = named<QLabel>("scheduleState");
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_state);

    m_tabs = named<QTabWidget>("scheduleTabs");
    // The tabs start without captions, as do the other texts of the window; applyLanguage()
    // supplies them.
    m_tabs->addTab(buildEntriesPage(), QString());
    m_tabs->addTab(buildForecastPage(), QString());
    layout->addWidget(m_tabs, 1);
    auto* close = named<QPushButton>("scheduleClose");
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    // Their items' texts come with the language, after the first size was taken.
    for (QComboBox* box : findChildren<QComboBox*>())
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Enter in a field is no click on a button.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
}

QWidget* ScheduleWindow::buildEntriesPage()
{
    auto* page = named<QWidget>("scheduleEntriesPage");
    auto* layout = new QVBoxLayout(page);
    m_entries = table("scheduleEntries", int(kEntryColumns.size()));
    auto* removeKey = new QAction(m_entries);
    removeKey->setShortcut(QKeySequence::Delete);
    // The shortcut works while the list itself has the focus, so the Delete key in a text field
    // still deletes characters and not the entry.
    removeKey->setShortcutContext(Qt::WidgetShortcut);
    m_entries->addAction(removeKey);
    connect(removeKey, &QAction::triggered, this, &ScheduleWindow::removeClick);
    layout->addWidget(m_entries, 1);
    layout->addWidget(buildEditor());
    return page;
}

QGroupBox* ScheduleWindow::buildEditor()
{
    auto* group = named<QGroupBox>("scheduleEntryGroup");
    auto* form = new QFormLayout(group);
    // The buddy ties the caption to its field, so that a shortcut in the caption leads to the
    // field and screen readers can name it.
    const auto row = [form](const char* label, QWidget* field) {
        auto* caption = named<QLabel>(label);
        caption->setBuddy(field);
        form->addRow(caption, field);
    };
    // Puts several controls on one form line. The stretch at the end keeps them at the left
    // instead of spreading them, and the layout takes the widgets over as children of the holder.
    const auto inRow = [](std::initializer_list<QWidget*> widgets) {
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        for (QWidget* widget : widgets)
            line->addWidget(widget);
        line->addStretch(1);
        return holder;
    };

    m_summary = named<QLineEdit>("scheduleSummary");
    row("scheduleSummaryLabel", m_summary);

    m_operation = named<QComboBox>("scheduleOperation");
    // The items are added in enum order with empty texts, which applyLanguage() fills in.
    // showEntry() and enteredAction() convert directly between index and Operation, so the list
    // must not be sorted or have gaps. The repeat box below follows the same rule with Repeat.
    for (std::size_t i = 0; i < kOperations.size(); ++i)
        m_operation->addItem(QString(), int(i));
    m_scene = named<QSpinBox>("scheduleScene");
    m_scene->setRange(1, kSceneCount);
    auto* sceneLabel = named<QLabel>("scheduleSceneLabel");
    sceneLabel->setBuddy(m_scene);
    m_block = named<QLineEdit>("scheduleBlock");
    m_block->setPlaceholderText(QStringLiteral("1,1,2,2"));
    auto* blockLabel = named<QLabel>("scheduleBlockLabel");
    blockLabel->setBuddy(m_block);
    row("scheduleOperationLabel", inRow({m_operation, sceneLabel, m_scene, blockLabel, m_block}));

    m_source = named<QComboBox>("scheduleSource");
    m_input = named<QSpinBox>("scheduleInput");
    // The lowest value, 0, is shown as the special text "None" once the language is set.
    m_input->setRange(0, kMatrixInputs);
    auto* inputLabel = named<QLabel>("scheduleInputLabel");
    inputLabel->setBuddy(m_input);
    m_request = named<QLineEdit>("scheduleRequest");
    // Read-only, yet it is what gets saved: enteredEntry() takes the action from this field. That
    // lets a request the form cannot take apart be kept word for word.
    m_request->setReadOnly(true);
    auto* requestLabel = named<QLabel>("scheduleRequestLabel");
    requestLabel->setBuddy(m_request);
    row("scheduleSourceLabel", inRow({m_source, inputLabel, m_input, requestLabel, m_request}));

    m_time = named<QTimeEdit>("scheduleTime");
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_repeat = named<QComboBox>("scheduleRepeat");
    for (std::size_t i = 0; i < kRepeats.size(); ++i)
        m_repeat->addItem(QString(), int(i));
    auto* repeatLabel = named<QLabel>("scheduleRepeatLabel");
    repeatLabel->setBuddy(m_repeat);
    row("scheduleTimeLabel", inRow({m_time, repeatLabel, m_repeat}));

    auto* days = new QWidget;
    auto* dayLine = new QHBoxLayout(days);
    dayLine->setContentsMargins(0, 0, 0, 0);
    // The boxes are named scheduleDay1 for Monday to scheduleDay7, while m_days and the entry's
    // weekdays count from 0.
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        m_days[i] = named<QCheckBox>(QStringLiteral("scheduleDay%1").arg(i + 1));
        dayLine->addWidget(m_days[i]);
    }
    dayLine->addStretch(1);
    row("scheduleDaysLabel", days);

    const auto dateEdit = [](const char* name) {
        auto* edit = named<QDateEdit>(name);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        return edit;
    };
    m_first = dateEdit("scheduleFirst");
    m_hasLast = named<QCheckBox>("scheduleHasLast");
    m_last = dateEdit("scheduleLast");
    row("scheduleFirstLabel", inRow({m_first, m_hasLast, m_last}));

    m_exceptions = named<QListWidget>("scheduleExceptions");
    m_exceptions->setMaximumHeight(72);
    m_exceptionDate = dateEdit("scheduleExceptionDate");
    m_addException = named<QPushButton>("scheduleAddException");
    m_removeException = named<QPushButton>("scheduleRemoveException");
    auto* exceptionButtons = new QVBoxLayout;
    exceptionButtons->addWidget(m_exceptionDate);
    exceptionButtons->addWidget(m_addException);
    exceptionButtons->addWidget(m_removeException);
    auto* exceptions = new QWidget;
    auto* exceptionLine = new QHBoxLayout(exceptions);
    exceptionLine->setContentsMargins(0, 0, 0, 0);
    exceptionLine->addWidget(m_exceptions, 1);
    exceptionLine->addLayout(exceptionButtons);
    row("scheduleExceptionsLabel", exceptions);

    // Stays hidden unless the entry shown came from a calendar program; showEntry() switches it.
    m_note = named<QLabel>("scheduleNote");
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color: #aa0000"));
    form->addRow(m_note);
    auto* buttons = new QHBoxLayout;
    auto* newEntry = named<QPushButton>("scheduleNew");
    auto* add = named<QPushButton>("scheduleAdd");
    m_apply = named<QPushButton>("scheduleApply");
    m_remove = named<QPushButton>("scheduleRemove");
    connect(newEntry, &QPushButton::clicked, this, &ScheduleWindow::newClick);
    connect(add, &QPushButton::clicked, this, &ScheduleWindow::addClick);
    buttons->addStretch(1);
    for (QPushButton* button : {newEntry, add, m_apply, m_remove})
        buttons->addWidget(button);
    form->addRow(buttons);
    return group;
}

QWidget* ScheduleWindow::buildForecastPage()
{
    auto* page = named<QWidget>("scheduleForecastPage");
    auto* layout = new QVBoxLayout(page);
    m_forecast = table("scheduleForecast", int(kForecastColumns.size()));
    auto* listLabel = named<QLabel>("scheduleForecastLabel");
    listLabel->setBuddy(m_forecast);
    layout->addWidget(listLabel);
    layout->addWidget(m_forecast, 1);
    m_week = named<WeekPicture>("scheduleWeek");
    layout->addWidget(named<QLabel>("scheduleWeekLabel"));
    layout->addWidget(m_week, 1);
    return page;
}

void ScheduleWindow::connectControls()
{
    // This uses clicked, not toggled: refresh() sets the box from the stored setting, and that
    // must not count as the operator pausing the schedule.
    connect(m_paused, &QCheckBox::clicked, this, &ScheduleWindow::pausedClick);
    connect(m_reload, &QPushButton::clicked, this, &ScheduleWindow::reloadClick);
    connect(m_startAnew, &QPushButton::clicked, this, &ScheduleWindow::startAnewClick);
    connect(m_entries, &QTableWidget::itemSelectionChanged, this, &ScheduleWindow::entrySelected);
    connect(m_apply, &QPushButton::clicked, this, &ScheduleWindow::applyClick);
    connect(m_remove, &QPushButton::clicked, this, &ScheduleWindow::removeClick);
    connect(m_addException, &QPushButton::clicked, this, &ScheduleWindow::addExceptionClick);
    connect(m_removeException, &QPushButton::clicked, this, &ScheduleWindow::removeExceptionClick);
    connect(m_operation, &QComboBox::currentIndexChanged, this, &ScheduleWindow::operationChanged);
    connect(m_repeat, &QComboBox::currentIndexChanged, this, &ScheduleWindow::repeatChanged);
    // Ticking the last-day box also goes to repeatChanged(), since the date beside it is enabled
    // by the repeat and the tick together.
    connect(m_hasLast, &QCheckBox::toggled, this, &ScheduleWindow::repeatChanged);
    // Composes the request again from the whole form whenever one of its parts changes. The
    // operation box is not connected here because operationChanged() does the same after enabling
    // the right fields.
    const auto showRequest = [this] { m_request->setText(schedule::actionLine(enteredAction())); };
    connect(m_scene, &QSpinBox::valueChanged, this, showRequest);
    connect(m_input, &QSpinBox::valueChanged, this, showRequest);
    connect(m_block, &QLineEdit::textChanged, this, showRequest);
    connect(m_source, &QComboBox::currentIndexChanged, this, showRequest);
}

void ScheduleWindow::applyLanguage(int language)
{
    setWindowTitle(kCaption.text(language));
    applyTexts(this, kControls, language);
    applyAccessibleNames(this, kAccessibleNames, language);
    for (std::size_t i = 0; i < kOperations.size(); ++i)
        m_operation->setItemText(int(i), kOperations[i].text(language));
    for (std::size_t i = 0; i < kRepeats.size(); ++i)
        m_repeat->setItemText(int(i), kRepeats[i].text(language));
    for (std::size_t i = 0; i < m_days.size(); ++i)
        m_days[i]->setText(kWeekdays[i].text(language));
    // Qt shows this text in place of the box's minimum, which is 0.
    m_input->setSpecialValueText(kNoInput.text(language));
    setHeaders(*m_entries, kEntryColumns, language);
    setHeaders(*m_forecast, kForecastColumns, language);
    showEntryTexts(language);
    if (isVisible())
        refresh();
}

// The product's sources may have changed while the window was closed.
void ScheduleWindow::FormShow()
{
    // The choice is remembered by its text because the list is built anew and an index could then
    // mean another source. If the text is gone, findText() gives -1 and the first source is taken.
    const QString chosen = m_source->currentText();
    m_source->clear();
    for (int i = 0; i < files::kSourceListSize; ++i)
        m_source->addItem(files::sourceCaption(i, m_session.productType()));
    m_source->setCurrentIndex(std::max(0, m_source->findText(chosen)));
    refresh();
}

// A running scheduler checks the action itself; without one, the check is left to
// checkActionWords().
QString ScheduleWindow::checkAction(const QString& action) const
{
    return m_scheduler ? m_scheduler->checkAction(action) : schedule::checkActionWords(action);
}

// Gives date, weekday and time, the last two for example as "Mon 08:30". The moment must be valid,
// since its day of the week picks the name from a table of seven.
QString ScheduleWindow::when(const QDateTime& local) const
{
    return QStringLiteral("%1 %2 %3")
        .arg(dayText(local.date()), kWeekdays[std::size_t(local.date().dayOfWeek() - 1)].text(m_session.language()),
            local.toString(QStringLiteral("HH:mm")));
}

void ScheduleWindow::refresh()
{
    // The row is noted first, because showEntries() empties the table and the selection goes with
    // it.
    const std::optional<int> selected = selectedEntry();
    m_editor.read();
    m_paused->setChecked(m_session.settings().flag(files::Setting::SchedulePaused));
    m_startAnew->setVisible(m_editor.refused());
    // A refused file leaves the schedule in force, which the running program still fires.
    const schedule::Schedule none;
    const schedule::Schedule& shown = !m_editor.refused() ? *m_editor.loaded().schedule
        : m_scheduler                                     ? m_scheduler->schedule()
                                                          : none;
    // The firings are computed once from one moment, so the entry list, the forecast and the state
    // line cannot disagree about what comes next.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::vector<Firing> week = shown.firings(now, now.addDays(kForecastDays));
    showEntries(week);
    showForecast(week);
    showState(week);
    // The editor keeps what the operator has entered meanwhile.
    const QSignalBlocker quiet(m_entries);
    // Selected with the table's signals blocked, so entrySelected() does not run and overwrite the
    // form.
    if (selected && *selected < m_entries->rowCount())
        m_entries->selectRow(*selected);
}

// Builds the list anew, one row per entry in the editor's order. The row number doubles as the
// entry's index, which is how firings find their row through Firing::event and how selectedEntry()
// finds the entry.
void ScheduleWindow::showEntries(const std::vector<Firing>& week)
{
    const int language = m_session.language();
    const QSignalBlocker quiet(m_entries);
    m_entries->setRowCount(0);
    const std::vector<Entry>& entries = m_editor.entries();
    m_entries->setRowCount(int(entries.size()));
    for (int row = 0; row < int(entries.size()); ++row) {
        const Entry& entry = entries[std::size_t(row)];
        // The first match is the next firing because the list runs forward in time; the second
        // search finds this entry's first firing in conflict.
        const auto next = std::find_if(week.begin(), week.end(), [row](const Firing& f) { return f.event == row; });
        const auto conflict
            = std::find_if(week.begin(), week.end(), [row](const Firing& f) { return f.event == row && f.conflict; });
        QString nextText = next == week.end() ? kNoneWithin7Days.text(language) : when(next->local);
        // Three cases. If the next firing is itself in conflict, its time is wrapped in the
        // conflict text. If a later one is, both appear, as in "Mon 08:00; Wed 08:00 conflict:
        // both skipped" with their dates. Otherwise the time stands alone. An entry without a
        // firing has no conflict either, so it keeps the "none" text.
        if (conflict == next && next != week.end())
            nextText = kConflictAt.text(language).arg(nextText);
        else if (conflict != week.end())
            nextText += QStringLiteral("; ") + kConflictAt.text(language).arg(when(conflict->local));
        m_entries->setItem(row, 0, cell(entry.summary));
        m_entries->setItem(row, 1, cell(entry.action));
        m_entries->setItem(row, 2, cell(repeatText(entry)));
        m_entries->setItem(row, 3, cell(entry.time.toString(QStringLiteral("HH:mm"))));
        m_entries->setItem(row, 4, cell(nextText, conflict != week.end()));
    }
}

// A foreign rule is named before its repeat is looked at, as this window cannot describe it. A
// single firing gives its day; the others give their days and range. An entry for Monday and
// Wednesday with no last day and two exceptions reads "Mon, Wed from", the first day, and ",
// exceptions: 2".
QString ScheduleWindow::repeatText(const Entry& entry) const
{
    const int language = m_session.language();
    if (entry.foreign)
        return kForeignRule.text(language);
    if (entry.repeat == Repeat::Once)
        return kRepeats[0].text(language) + QLatin1Char(' ') + dayText(entry.first);
    QString text = kRepeats[1].text(language);
    if (entry.repeat == Repeat::Weekdays) {
        QStringList days;
        for (std::size_t i = 0; i < entry.weekdays.size(); ++i) {
            if (entry.weekdays[i])
                days << kWeekdays[i].text(language);
        }
        text = days.join(language == session::Chinese ? QStringLiteral("、") : QStringLiteral(", "));
    }
    text += QLatin1Char(' ')
        + (entry.last.isValid() ? kFromUntil.text(language).arg(dayText(entry.first), dayText(entry.last))
                                : kFrom.text(language).arg(dayText(entry.first)));
    if (!entry.exceptions.empty())
        text += kExceptCount.text(language).arg(entry.exceptions.size());
    return text;
}

void ScheduleWindow::showForecast(const std::vector<Firing>& week)
{
    const int language = m_session.language();
    // The table need not be emptied first: setItem() deletes the item it replaces, and a smaller
    // row count drops the rest.
    m_forecast->setRowCount(int(week.size()));
    for (int row = 0; row < int(week.size()); ++row) {
        const Firing& firing = week[std::size_t(row)];
        m_forecast->setItem(row, 0, cell(when(firing.local), firing.conflict));
        m_forecast->setItem(row, 1, cell(firing.summary, firing.conflict));
        m_forecast->setItem(row, 2, cell(firing.action, firing.conflict));
        m_forecast->setItem(row, 3, cell(firing.conflict ? kConflictMark.text(language) : QString(), firing.conflict));
    }
    m_week->showWeek(QDate::currentDate(), week, language);
}

void ScheduleWindow::showState(const std::vector<Firing>& week)
{
    const int language = m_session.language();
    // Firings in conflict are passed over because they are skipped. With one at 08:00 in conflict
    // and one at 09:00 without, the line names 09:00.
    const auto next = std::find_if(week.begin(), week.end(), [](const Firing& f) { return !f.conflict; });
    QString state;
    // The order sets which state wins. A refused file is reported before a pause, and a pause
    // before a missing scheduler; the next firing is named when none of these holds.
    if (m_editor.refused())
        state = kRefusedState.text(language).arg(m_editor.loaded().message());
    else if (m_session.settings().flag(files::Setting::SchedulePaused))
        state = kPausedState.text(language);
    else if (!m_scheduler)
        state = kNotRunning.text(language);
    else if (next == week.end())
        state = kRunningIdle.text(language).arg(m_editor.entries().size());
    else
        state = kRunningState.text(language)
                    .arg(m_editor.entries().size())
                    .arg(when(next->local) + QStringLiteral(" (") + next->summary + QLatin1Char(')'));
    m_state->setText(state);
}

// ---- The editor ----

// What the editor says of the entry it shows: the zone of its time, why it cannot be changed here.
void ScheduleWindow::showEntryTexts(int language)
{
    // An entry without a zone follows the clock of this computer.
    const QString zone = m_shown.zone.isEmpty() ? kMachineZone.text(language) : QString::fromUtf8(m_shown.zone);
    m_time->setToolTip(kZone.text(language).arg(zone));
    m_note->setText(m_shown.foreign ? kForeignNote.text(language) : QString());
}

// Fills the form from an entry. The controls send their change signals on the way, so the request
// is composed several times from half-filled fields; the explicit calls below settle the final
// state.
void ScheduleWindow::showEntry(const Entry& entry)
{
    m_shown = entry;
    m_summary->setText(entry.summary);
    const std::optional<schedule::ActionParts> parts = schedule::actionParts(entry.action);
    if (parts) {
        m_operation->setCurrentIndex(int(parts->operation));
        m_scene->setValue(parts->scene);
        m_block->setText(parts->block);
        // A source missing from the product's list is added, so that the form shows it and does
        // not fall back to the first one. Upper and lower case count as equal.
        if (!parts->source.isEmpty() && m_source->findText(parts->source, Qt::MatchFixedString) < 0)
            m_source->addItem(parts->source);
        m_source->setCurrentIndex(std::max(0, m_source->findText(parts->source, Qt::MatchFixedString)));
        m_input->setValue(parts->input);
    }
    // Called directly, because the box sends no signal when the index was already the right one.
    // The unparsed request must be set after this call, which would otherwise replace it with one
    // composed from the fields. repeatChanged() below is called for the same reason.
    operationChanged();
    if (!parts)
        m_request->setText(entry.action); // a request this editor does not take apart
    m_time->setTime(entry.time);
    m_repeat->setCurrentIndex(int(entry.repeat));
    for (std::size_t i = 0; i < m_days.size(); ++i)
        m_days[i]->setChecked(entry.weekdays[i]);
    m_first->setDate(entry.first);
    m_hasLast->setChecked(entry.last.isValid());
    // Without a last day the field starts at the first day, so ticking the box gives a range that
    // does not end before it begins.
    m_last->setDate(entry.last.isValid() ? entry.last : entry.first);
    m_exceptions->clear();
    for (const QDate& day : entry.exceptions) {
        auto* item = new QListWidgetItem(dayText(day), m_exceptions);
        item->setData(Qt::UserRole, day);
    }
    m_exceptionDate->setDate(entry.first);
    repeatChanged();
    // Both buttons depend on the table's selection, not on the entry passed in. Entries of a
    // calendar program can be removed here but not changed.
    m_apply->setEnabled(selectedEntry().has_value() && !entry.foreign);
    m_remove->setEnabled(selectedEntry().has_value());
    m_note->setVisible(entry.foreign);
    showEntryTexts(m_session.language());
}

schedule::ActionParts ScheduleWindow::enteredAction() const
{
    schedule::ActionParts parts;
    // An index of -1, when nothing is chosen, is taken as the first operation. The values of
    // disabled fields are passed on as well.
    parts.operation = static_cast<Operation>(std::max(0, m_operation->currentIndex()));
    parts.scene = m_scene->value();
    parts.block = m_block->text();
    parts.source = m_source->currentText();
    parts.input = m_input->value();
    return parts;
}

Entry ScheduleWindow::enteredEntry() const
{
    Entry entry;
    // Zone and uid have no control in the form, so they are carried over from the entry shown.
    entry.zone = m_shown.zone;
    entry.uid = m_shown.uid;
    entry.summary = m_summary->text().trimmed();
    entry.action = m_request->text();
    // Seconds are dropped, as the field shows hours and minutes: 08:30:15 becomes 08:30:00.
    entry.time = QTime(m_time->time().hour(), m_time->time().minute());
    entry.repeat = static_cast<Repeat>(std::max(0, m_repeat->currentIndex()));
    // Ticks left from an earlier choice are ignored unless the entry repeats on weekdays. In the
    // same way a single firing gets neither a last day nor exceptions, although the disabled
    // fields may still hold some.
    for (std::size_t i = 0; i < m_days.size(); ++i)
        entry.weekdays[i] = entry.repeat == Repeat::Weekdays && m_days[i]->isChecked();
    entry.first = m_first->date();
    if (entry.repeat != Repeat::Once) {
        if (m_hasLast->isChecked())
            entry.last = m_last->date();
        for (int i = 0; i < m_exceptions->count(); ++i)
            entry.exceptions.push_back(m_exceptions->item(i)->data(Qt::UserRole).toDate());
    }
    return entry;
}

// Enables the fields the operation uses, then composes the request. Merge takes block, source and
// input, Power on the block alone, and the polling operations none of them.
void ScheduleWindow::operationChanged()
{
    const Operation operation = static_cast<Operation>(std::max(0, m_operation->currentIndex()));
    m_scene->setEnabled(operation == Operation::SceneRecall);
    m_block->setEnabled(usesBlock(operation));
    m_source->setEnabled(operation == Operation::Merge || operation == Operation::Source);
    m_input->setEnabled(operation == Operation::Merge);
    m_request->setText(schedule::actionLine(enteredAction()));
}

void ScheduleWindow::repeatChanged()
{
    const auto repeat = static_cast<Repeat>(std::max(0, m_repeat->currentIndex()));
    for (QCheckBox* day : m_days)
        day->setEnabled(repeat == Repeat::Weekdays);
    m_hasLast->setEnabled(repeat != Repeat::Once);
    // Two conditions: the entry repeats, and its last day is switched on.
    m_last->setEnabled(repeat != Repeat::Once && m_hasLast->isChecked());
    for (QWidget* exception : {static_cast<QWidget*>(m_exceptions), static_cast<QWidget*>(m_exceptionDate),
             static_cast<QWidget*>(m_addException), static_cast<QWidget*>(m_removeException)})
        exception->setEnabled(repeat != Repeat::Once);
}

std::optional<int> ScheduleWindow::selectedEntry() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_entries->selectedRanges();
    // The table can still show rows of an earlier reading, so a row beyond the editor's entries
    // counts as no selection. Callers may use the result as an index without checking it again.
    if (ranges.isEmpty() || ranges.first().topRow() >= int(m_editor.entries().size()))
        return std::nullopt;
    return ranges.first().topRow();
}

void ScheduleWindow::entrySelected()
{
    // Clearing the selection also ends up here; without a row the form is left as it is.
    if (const std::optional<int> row = selectedEntry())
        showEntry(m_editor.entries()[std::size_t(*row)]);
}

void ScheduleWindow::newClick()
{
    // The selection is cleared before showEntry(), which looks at it to disable the change and
    // remove buttons.
    m_entries->clearSelection();
    Entry fresh;
    fresh.action = schedule::actionLine({});
    fresh.first = QDate::currentDate();
    // The next full hour: at 14:25 the form proposes 15:00.
    fresh.time = QTime(QTime::currentTime().hour(), 0).addSecs(3600);
    showEntry(fresh);
}

// Tells whether the entry may be written, and shows the operator the reason if not. The days are
// judged first and the request after them, so one message appears at a time.
bool ScheduleWindow::acceptable(const Entry& entry)
{
    const int language = m_session.language();
    QString problem;
    switch (schedule::entryFault(entry)) {
    case schedule::EntryFault::NoWeekday:
        problem = kNoWeekday.text(language);
        break;
    case schedule::EntryFault::EndsBeforeItStarts:
        problem = kEndsBeforeStart.text(language);
        break;
    default:
        if (const QString refused = checkAction(entry.action); !refused.isEmpty())
            problem = kBadAction.text(language) + refused;
    }
    if (!problem.isEmpty())
        MessageBox::information(this, kCaption.text(language), problem);
    return problem.isEmpty();
}

void ScheduleWindow::addClick()
{
    const Entry entry = enteredEntry();
    if (!acceptable(entry))
        return;
    const QString problem = m_editor.add(entry);
    // A new entry is expected at the end of the list: with three entries after adding, row 2 is
    // selected. After a failed write no new row is selected and the form keeps its contents.
    written(problem, problem.isEmpty() ? std::optional<int>(int(m_editor.entries().size()) - 1) : std::nullopt);
}

void ScheduleWindow::applyClick()
{
    const std::optional<int> row = selectedEntry();
    if (!row) {
        MessageBox::information(this, kCaption.text(m_session.language()), kNoEntry.text(m_session.language()));
        return;
    }
    const Entry entry = enteredEntry();
    // The row is passed on whether or not the write succeeded, so the operator stays on the same
    // entry.
    if (acceptable(entry))
        written(m_editor.replace(*row, entry), row);
}

void ScheduleWindow::removeClick()
{
    const int language = m_session.language();
    const std::optional<int> row = selectedEntry();
    if (!row) {
        MessageBox::information(this, kCaption.text(language), kNoEntry.text(language));
        return;
    }
    const QString summary = m_editor.entries()[std::size_t(*row)].summary;
    if (MessageBox::confirm(this, kCaption.text(language), kRemoveQuestion.text(language).arg(summary))) {
        written(m_editor.remove(*row), std::nullopt);
        // After the removal refresh() puts the selection back on the same row number, which may
        // now be the following entry, while the form still shows the removed one. Starting a new
        // entry clears both.
        newClick();
    }
}

// The common end of each write. An empty problem means success; otherwise it is shown after the
// fixed words. The scheduler reloads before the refresh so that the window shows what is now in
// force.
void ScheduleWindow::written(const QString& problem, std::optional<int> select)
{
    if (!problem.isEmpty())
        MessageBox::information(
            this, kCaption.text(m_session.language()), kCannotWrite.text(m_session.language()) + problem);
    if (m_scheduler)
        m_scheduler->reload();
    refresh();
    // Comes after the refresh, which rebuilds the rows and restores the earlier selection. The
    // signals are free again here, so moving to another row loads that entry into the form.
    if (select && *select < m_entries->rowCount())
        m_entries->selectRow(*select);
}

void ScheduleWindow::addExceptionClick()
{
    const QDate day = m_exceptionDate->date();
    // A day that is already in the list is dropped without a message.
    for (int i = 0; i < m_exceptions->count(); ++i) {
        if (m_exceptions->item(i)->data(Qt::UserRole).toDate() == day)
            return;
    }
    // Looks for the first day that is not earlier, which keeps a sorted list sorted: between days
    // 3 and 9, day 5 goes in at index 1.
    int at = 0;
    while (at < m_exceptions->count() && m_exceptions->item(at)->data(Qt::UserRole).toDate() < day)
        ++at;
    auto* item = new QListWidgetItem(dayText(day));
    item->setData(Qt::UserRole, day);
    m_exceptions->insertItem(at, item);
}

void ScheduleWindow::removeExceptionClick()
{
    // Deleting the item also takes it out of the list. With no current item the pointer is null
    // and nothing happens.
    delete m_exceptions->currentItem();
}

void ScheduleWindow::pausedClick(bool paused)
{
    // The scheduler is told if there is one; without it the setting is stored directly. The
    // refresh afterwards sets the box from the stored setting, whatever the click left in it.
    if (m_scheduler)
        m_scheduler->setPaused(paused);
    else
        m_session.store(files::Setting::SchedulePaused, paused ? 1 : 0);
    refresh();
}

void ScheduleWindow::reloadClick()
{
    // The scheduler reads first, because refresh() falls back to its schedule when the file is
    // refused.
    if (m_scheduler)
        m_scheduler->reload();
    refresh();
}

void ScheduleWindow::startAnewClick()
{
    const int language = m_session.language();
    // Asks first, because the schedule begins empty afterwards; the outcome is handled like that
    // of other writes, with no row to select.
    if (MessageBox::confirm(this, kCaption.text(language), kStartAnewQuestion.text(language)))
        written(m_editor.startAnew(), std::nullopt);
}

} // namespace tessara::gui
