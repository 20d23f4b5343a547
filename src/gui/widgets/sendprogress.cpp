/*
 * Turns the plan runner's signals into one status bar label and a Stop button. watch() enters a
 * ticket and whether it is slow enough to show, onProgress() draws only such tickets, and
 * onFinished() removes the ticket and tells what was not sent. The label serves both progress and
 * notes: m_showingNote says which it holds, and m_noteTimer ends a note. watch() has to come
 * before a ticket's progress, since unknown tickets are ignored.
 */
#include "gui/widgets/sendprogress.h"

#include "gui/widgets/sendprogresstexts.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

namespace tessara::gui {

namespace {
using namespace sendprogresstexts;
constexpr int kNoteMs = 10000;
} // namespace

SendProgress::SendProgress(link::PlanRunner& runner, QStatusBar& statusBar, std::function<int()> language)
    : QObject(&statusBar)
    , m_runner(runner)
    , m_statusBar(statusBar)
    , m_language(std::move(language))
{
    m_progress = new QLabel(&statusBar);
    m_progress->setObjectName(QStringLiteral("LabelSending"));
    m_stop = new QPushButton(&statusBar);
    m_stop->setObjectName(QStringLiteral("ButtonStopSending"));
    statusBar.addPermanentWidget(m_progress);
    statusBar.addPermanentWidget(m_stop);
    showIdle();
    m_noteTimer.setSingleShot(true);
    connect(&m_noteTimer, &QTimer::timeout, this, [this] {
        m_showingNote = false;
        // A Stop button still up means that a plan is being shown, and the label is then left to
        // it.
        if (m_stop->isHidden())
            m_progress->hide();
    });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_runner.stop(); });
    connect(&runner, &link::PlanRunner::progress, this, &SendProgress::onProgress);
    connect(&runner, &link::PlanRunner::finished, this, &SendProgress::onFinished);
    connect(&runner, &link::PlanRunner::portReopened, this, [this] { showNote(kReconnected.text(m_language())); });
}

void SendProgress::leftOut(int commandCount)
{
    if (commandCount > 0)
        tellNotSent(link::NotSent::PortClosed, commandCount);
}

void SendProgress::watch(quint64 ticket, int commandCount, qint64 pauseMs)
{
    // Strictly longer: a pause total of 1000 ms shows nothing, 1001 ms does.
    const bool slow = link::Millis(pauseMs) > kShowProgressAfter;
    m_watched[ticket] = slow;
    if (slow)
        onProgress(ticket, 0, commandCount);
}

void SendProgress::onProgress(quint64 ticket, int commandsDone, int commandCount)
{
    const auto it = m_watched.find(ticket);
    if (it == m_watched.end() || !it->second)
        return;
    const int language = m_language();
    m_showingNote = false;
    m_progress->setText(kSending.text(language).arg(commandsDone).arg(commandCount));
    m_stop->setText(kStop.text(language));
    m_progress->show();
    m_stop->show();
}

void SendProgress::onFinished(quint64 ticket, link::PlanReport report)
{
    // Erased first, so that the search below sees only the other plans; one slow plan among them
    // keeps the button up.
    m_watched.erase(ticket);
    const bool stillShowing
        = std::any_of(m_watched.begin(), m_watched.end(), [](const auto& item) { return item.second; });
    if (!stillShowing)
        showIdle();
    // One reason is told, the first that has a count: stopped, then stalled, then closed.
    if (report.dropped > 0)
        tellNotSent(link::NotSent::Stopped, report.dropped);
    else if (report.stalled > 0)
        tellNotSent(link::NotSent::PortStalled, report.stalled);
    else if (report.skipped > 0)
        tellNotSent(link::NotSent::PortClosed, report.skipped, report.portError);
}

void SendProgress::tellNotSent(link::NotSent why, int count, const std::string& portError)
{
    // Counts add up only for the same reason while the timer runs: 3 and then 4 commands show as
    // 7, but 4 for another reason shows as 4.
    m_noteCount = m_noteTimer.isActive() && m_noteWhy == why ? m_noteCount + count : count;
    const int language = m_language();
    QString text = why == link::NotSent::Stopped ? kStopped.text(language)
        : why == link::NotSent::PortStalled      ? kPortStalled.text(language)
                                                 : kPortClosed.text(language);
    text = text.arg(m_noteCount);
    // Appended after the count is filled in, so a % in the error text is not taken for a place
    // marker.
    if (!portError.empty())
        text += QStringLiteral(" (%1)").arg(QString::fromStdString(portError));
    showNote(text);
    // Must follow showNote(), which clears the reason; set earlier, it would be lost and the next
    // count would start over.
    m_noteWhy = why;
}

// A note in the progress label: a status bar message would cover the panels.
void SendProgress::showNote(const QString& text)
{
    m_noteWhy.reset();
    m_showingNote = true;
    m_progress->setText(text);
    m_progress->show();
    m_noteTimer.start(kNoteMs);
}

void SendProgress::showIdle()
{
    // A note stays until its timer ends it, even though the plan is over.
    if (!m_showingNote)
        m_progress->hide();
    m_stop->hide();
}

void SendProgress::applyLanguage()
{
    m_stop->setText(kStop.text(m_language()));
}

QString SendProgress::shownText() const
{
    // isHidden() asks about the label itself; isVisible() would also be false while the main
    // window is not shown.
    return m_progress->isHidden() ? QString() : m_progress->text();
}

} // namespace tessara::gui
