#pragma once

// What the program sent, command by command, for the command monitor: when, on which port,
// the bytes, what they mean and which action caused them, and the commands that did not go
// out (stopped, or their port closed). Newest last, at most a bounded number kept. The lines
// can go to a log file in the data directory as well (a setting, off by default), which is
// rotated at a size limit.
//
// The commands the runner reports are read back (decoded) on a thread of the monitor's own, at
// a low priority, so neither the runner nor the window waits for that; they are then gathered and announced in
// batches (added()), so a plan of hundreds of commands costs a view a few repaints.

#include "core/files/atomicfile.h"
#include "core/session/session.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tessara::session {

struct MonitorEntry {
    qint64 atMs = 0; // ms since the epoch
    link::PortRole port = link::PortRole::Bus;
    link::Bytes bytes;
    Bilingual meaning;
    Cause cause;
    std::optional<link::NotSent> notSent;
    quint64 ticket = 0; // the plan's (as the audit log names it); 0 when nothing of it was queued
};

// "Bus", "AV matrix", "VGA matrix", "HDMI matrix".
QString portLabel(link::PortRole port);
// "sent", or why not: "not sent: stopped" ...
QString fateText(const std::optional<link::NotSent>& notSent);
// What the bytes mean, each command "name: meaning", several joined by "; ", in both languages.
Bilingual meaningOf(link::PortRole port, const link::Bytes& bytes, std::span<const int> preferredModels = {});
// One line: local time with ms, port, hex, meaning, cause and fate, separated by tabs; in English,
// whatever the language shown, so that logs read alike.
QString monitorLine(const MonitorEntry& entry);
// The lines of the entries, one per line, each ended by a line break.
QString monitorText(const std::vector<MonitorEntry>& entries);
// Writes monitorText(entries) to the file (UTF-8), replacing it.
[[nodiscard]] files::WriteResult saveMonitorText(const QString& path, const std::vector<MonitorEntry>& entries);

class CommandMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultCapacity = 5000;
    // The log file is rotated (monitor.log to monitor.log.1) when a line would take it over this.
    static constexpr qint64 kLogLimit = 1024 * 1024;

    explicit CommandMonitor(Session& session, int capacity = kDefaultCapacity, QObject* parent = nullptr);
    // Writes what is still waiting for the log; commands still being read back are not listed.
    ~CommandMonitor() override;

    [[nodiscard]] const std::deque<MonitorEntry>& entries() const { return m_entries; }
    // Every entry ever added, those that fell out of the list included.
    [[nodiscard]] quint64 addedCount() const { return m_added; }
    // The entries of one port, or all of them.
    [[nodiscard]] std::vector<MonitorEntry> shown(std::optional<link::PortRole> port) const;
    // Whether any entry of the plan's is still kept.
    [[nodiscard]] bool keeps(quint64 ticket) const;
    void clear();

    // The log file (monitor.log in the data directory) and whether the lines go to it too.
    [[nodiscard]] QString logPath() const;
    [[nodiscard]] bool logging() const;
    // Stores the choice in the settings file (a failed write is reported by the session).
    void setLogging(bool on);

    // Adds an entry as it is, its meaning included.
    void add(MonitorEntry entry);

Q_SIGNALS:
    // Entries were added since the last announcement.
    void added();

private:
    // Queues the entry to be read back, then added: in the order queued.
    void decodeThenAdd(MonitorEntry entry);
    void decodeLoop();
    void commandDone(quint64 ticket, const link::CommandDone& done);
    void closedWhenPlanned(const std::vector<link::PlanStep>& commands, const Cause& cause, quint64 ticket);
    void flush();
    void writeLog(const QString& lines);
    void logFailed(const QString& reason);

    Session& m_session;
    int m_capacity;
    std::deque<MonitorEntry> m_entries;
    quint64 m_added = 0;
    std::map<quint64, Cause> m_causes; // of the plans not finished yet
    QString m_pendingLog;
    QTimer m_batch;
    QFile m_log;
    bool m_logFailureReported = false;

    std::mutex m_decodeMutex;
    std::condition_variable m_decodeWake;
    std::vector<std::pair<MonitorEntry, std::vector<int>>> m_toDecode; // with the models configured then
    bool m_quit = false;
    std::thread m_decoder;
};

} // namespace tessara::session
