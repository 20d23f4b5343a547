/*
 * Turns the session's and the runner's reports of commands into a bounded list and an optional log
 * file. Each report is queued with its cause and the configured models, decoded by decodeLoop() on
 * its own thread, and posted back to add() on the monitor's thread. add() gathers list entries and
 * log lines until the batch timer lets flush() write and announce them. The two threads share
 * m_toDecode and m_quit, both under m_decodeMutex; the list, the causes and the log belong to the
 * monitor's thread.
 */
#include "core/session/commandmonitor.h"

#include "core/link/decoder.h"
#include "core/link/threadpriority.h"
#include "core/matrix/switcherdecode.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tessara::session {

namespace {
// Long enough for a plan's burst to arrive as one batch, short enough to look live.
constexpr int kBatchMs = 50;
} // namespace

QString portLabel(link::PortRole port)
{
    // A role not listed here gets an empty label, which leaves an empty column in monitorLine().
    switch (port) {
    case link::PortRole::Bus:
        return QStringLiteral("Bus");
    case link::PortRole::AvMatrix:
        return QStringLiteral("AV matrix");
    case link::PortRole::VgaMatrix:
        return QStringLiteral("VGA matrix");
    case link::PortRole::HdmiMatrix:
        return QStringLiteral("HDMI matrix");
    }
    return {};
}

QString fateText(const std::optional<link::NotSent>& notSent)
{
    if (!notSent)
        return QStringLiteral("sent");
    switch (*notSent) {
    case link::NotSent::Stopped:
        return QStringLiteral("not sent: stopped");
    case link::NotSent::PortClosed:
        return QStringLiteral("not sent: port closed");
    case link::NotSent::PortStalled:
        return QStringLiteral("not sent: line stalled");
    case link::NotSent::Unlogged:
        return QStringLiteral("not sent: the audit log cannot be written");
    }
    return {};
}

namespace {
// A piece without a meaning appears by name alone: A with meaning B, followed by a bare C, reads
// "A: B; C" in English.
QString piecesText(const std::vector<link::Decoded>& pieces, link::TextLanguage language)
{
    const bool chinese = language == link::TextLanguage::Chinese;
    const QString colon = chinese ? QStringLiteral("：") : QStringLiteral(": ");
    QStringList parts;
    for (const link::Decoded& d : pieces) {
        const QString name = QString::fromStdString(d.nameIn(language));
        const std::string& meaning = d.meaningIn(language);
        parts << (meaning.empty() ? name : name + colon + QString::fromStdString(meaning));
    }
    return parts.join(chinese ? QStringLiteral("；") : QStringLiteral("; "));
}
} // namespace

// Decodes once and words the result twice, so both languages describe the same pieces.
Bilingual meaningOf(link::PortRole port, const link::Bytes& bytes, std::span<const int> preferredModels)
{
    const std::vector<link::Decoded> pieces = matrix::decodeStep(port, bytes, preferredModels);
    return {piecesText(pieces, link::TextLanguage::Chinese), piecesText(pieces, link::TextLanguage::English)};
}

QString monitorLine(const MonitorEntry& entry)
{
    return QStringList{QDateTime::fromMSecsSinceEpoch(entry.atMs).toString(QStringLiteral("HH:mm:ss.zzz")),
        portLabel(entry.port), QString::fromStdString(link::hexText(entry.bytes)), entry.meaning.english,
        entry.cause.english, fateText(entry.notSent)}
        .join(u'\t');
}

QString monitorText(const std::vector<MonitorEntry>& entries)
{
    QString text;
    for (const MonitorEntry& entry : entries)
        text += monitorLine(entry) + u'\n';
    return text;
}

files::WriteResult saveMonitorText(const QString& path, const std::vector<MonitorEntry>& entries)
{
    return files::replaceFile(path, monitorText(entries).toUtf8());
}

// A capacity of 0 or less becomes 1, so the newest entry always has room.
CommandMonitor::CommandMonitor(Session& session, int capacity, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_capacity(std::max(capacity, 1))
{
    // Single shot, and add() does not restart it while it runs: the first entry of a batch fixes
    // the announcement 50 ms later, and a steady stream cannot keep postponing it.
    m_batch.setSingleShot(true);
    m_batch.setInterval(kBatchMs);
    connect(&m_batch, &QTimer::timeout, this, &CommandMonitor::flush);
    // commandDone() receives a ticket but no cause, so the cause is kept under the ticket until
    // the plan finishes.
    connect(&session, &Session::causeSubmitted, this,
        [this](quint64 ticket, const Cause& cause) { m_causes[ticket] = cause; });
    connect(&session, &Session::closedWhenPlanned, this, &CommandMonitor::closedWhenPlanned);
    connect(&session.runner(), &link::PlanRunner::commandDone, this, &CommandMonitor::commandDone);
    connect(&session.runner(), &link::PlanRunner::finished, this, [this](quint64 ticket) { m_causes.erase(ticket); });
    // Started in the body, when the mutex, the condition and the queue it uses have been
    // constructed.
    m_decoder = std::thread([this] { decodeLoop(); });
}

// The thread uses this object, so it is joined before any member goes. Batches it has posted but
// that were not delivered are dropped with the object. The session must still exist, since
// writeLog() reads its data directory and may report through it.
CommandMonitor::~CommandMonitor()
{
    {
        // Set under the mutex, or the thread could test the flag, miss the change and then sleep
        // through the notification.
        std::lock_guard lock(m_decodeMutex);
        m_quit = true;
    }
    m_decodeWake.notify_all();
    m_decoder.join();
    if (!m_pendingLog.isEmpty())
        writeLog(m_pendingLog);
}

void CommandMonitor::decodeThenAdd(MonitorEntry entry)
{
    {
        std::lock_guard lock(m_decodeMutex);
        // The models are read here, on the monitor's thread, so the decoder never touches the
        // session and a later change of settings does not alter how this command is read.
        m_toDecode.emplace_back(std::move(entry), m_session.configuredModels());
    }
    m_decodeWake.notify_all();
}

// Takes all that waits at once and hands the decoded entries back to the monitor's thread in
// one go.
void CommandMonitor::decodeLoop()
{
    // Reading back may fall behind during a burst; the runner and the window must not.
    link::lowerCurrentThread();
    std::unique_lock lock(m_decodeMutex);
    while (true) {
        // Sleeps with the mutex released. Quitting goes before entries still waiting.
        m_decodeWake.wait(lock, [this] { return m_quit || !m_toDecode.empty(); });
        if (m_quit)
            return;
        auto batch = std::exchange(m_toDecode, {});
        // Decoding runs unlocked; otherwise decodeThenAdd() would block the monitor's thread for a
        // whole batch.
        lock.unlock();
        std::vector<MonitorEntry> decoded;
        decoded.reserve(batch.size());
        for (auto& [entry, models] : batch) {
            entry.meaning = meaningOf(entry.port, entry.bytes, models);
            decoded.push_back(std::move(entry));
        }
        // One decoder thread and one posted call per batch keep the entries in the order they were
        // queued.
        QMetaObject::invokeMethod(
            this,
            [this, decoded = std::move(decoded)]() mutable {
                for (MonitorEntry& entry : decoded)
                    add(std::move(entry));
            },
            Qt::QueuedConnection);
        lock.lock();
    }
}

void CommandMonitor::commandDone(quint64 ticket, const link::CommandDone& done)
{
    // find() leaves the map alone for an unknown ticket, whose entry then gets an empty cause.
    const auto cause = m_causes.find(ticket);
    decodeThenAdd({done.atMs, done.port, done.bytes, {}, cause == m_causes.end() ? Cause() : cause->second,
        done.notSent, ticket});
}

void CommandMonitor::closedWhenPlanned(const std::vector<link::PlanStep>& commands, const Cause& cause, quint64 ticket)
{
    // These commands were left out together when the plan was made, so they share one time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const link::PlanStep& step : commands)
        decodeThenAdd({now, step.port, step.bytes, {}, cause, link::NotSent::PortClosed, ticket});
}

void CommandMonitor::add(MonitorEntry entry)
{
    // The line is built before the entry is moved into the list.
    if (logging())
        m_pendingLog += monitorLine(entry) + u'\n';
    m_entries.push_back(std::move(entry));
    // One entry came in, so dropping one is enough: at capacity 3, the fourth pushes out the
    // first.
    if (static_cast<int>(m_entries.size()) > m_capacity)
        m_entries.pop_front();
    ++m_added;
    if (!m_batch.isActive())
        m_batch.start();
}

void CommandMonitor::flush()
{
    // The lines leave m_pendingLog before the write, so a batch that fails is not written again
    // with the next.
    if (!m_pendingLog.isEmpty())
        writeLog(std::exchange(m_pendingLog, {}));
    Q_EMIT added();
}

std::vector<MonitorEntry> CommandMonitor::shown(std::optional<link::PortRole> port) const
{
    std::vector<MonitorEntry> out;
    for (const MonitorEntry& entry : m_entries) {
        if (!port || entry.port == *port)
            out.push_back(entry);
    }
    return out;
}

bool CommandMonitor::keeps(quint64 ticket) const
{
    // Ticket 0 is shared by entries of unrelated plans that queued nothing, so it identifies none.
    return ticket != 0
        && std::ranges::any_of(m_entries, [ticket](const MonitorEntry& entry) { return entry.ticket == ticket; });
}

void CommandMonitor::clear()
{
    // addedCount() is left as it was, and commands still being decoded can arrive after this. The
    // signal makes views read the emptied list.
    m_entries.clear();
    Q_EMIT added();
}

QString CommandMonitor::logPath() const
{
    return QDir(m_session.dataDir().path()).filePath(QStringLiteral("monitor.log"));
}

bool CommandMonitor::logging() const
{
    return m_session.settings().flag(files::Setting::MonitorLogToFile);
}

void CommandMonitor::setLogging(bool on)
{
    if (on == logging())
        return;
    m_session.store(files::Setting::MonitorLogToFile, on ? 1 : 0);
    m_logFailureReported = false; // a new choice, a new chance to say the log cannot be written
    if (!on)
        m_log.close();
}

// Appends to the log, moving a full log to monitor.log.1 first (an older .1 goes).
void CommandMonitor::writeLog(const QString& lines)
{
    // The limit counts encoded bytes, not characters.
    const QByteArray bytes = lines.toUtf8();
    const QString path = logPath();
    // With 1,048,000 bytes in the file, a batch of 576 still fits the limit of 1,048,576, while
    // one of 577 closes the file so that the block below can rotate it. An empty file is not
    // rotated, so a batch larger than the limit is still written.
    if (m_log.isOpen() && m_log.size() > 0 && m_log.size() + bytes.size() > kLogLimit)
        m_log.close();
    if (!m_log.isOpen()) {
        const QFileInfo info(path);
        // Checked on disk again, since a log left by an earlier run may already be full when first
        // opened.
        if (info.exists() && info.size() > 0 && info.size() + bytes.size() > kLogLimit) {
            const QString older = path + QStringLiteral(".1");
            // QFile::rename() does not overwrite an existing file.
            QFile::remove(older);
            if (!QFile::rename(path, older))
                return logFailed(path + QStringLiteral(": cannot be moved to ") + older);
        }
        QDir().mkpath(info.absolutePath());
        m_log.setFileName(path);
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return logFailed(path + QStringLiteral(": ") + m_log.errorString());
    }
    // flush() brings out errors that buffering would hide until later. The error text is taken
    // before close(), which clears it; the closed file is opened afresh for the next batch.
    if (m_log.write(bytes) != bytes.size() || !m_log.flush()) {
        const QString reason = path + QStringLiteral(": ") + m_log.errorString();
        m_log.close();
        logFailed(reason);
    }
}

void CommandMonitor::logFailed(const QString& reason)
{
    // Reports once, then stays quiet until setLogging() changes the choice, so a full disk does
    // not raise a message with every batch.
    if (std::exchange(m_logFailureReported, true))
        return;
    m_session.checkWritten(false, reason);
}

} // namespace tessara::session
