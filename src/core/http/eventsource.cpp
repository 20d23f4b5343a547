/*
 * Turns the signals of the session, its plan runner and the scheduler into compact JSON lines, and
 * keeps the latest wall report ready for readers. Signals about the wall just start a timer of
 * zero length; its timeout builds the report and sends it if the text differs from the last one.
 * The other events go out as their signals arrive. The stored report is guarded by a mutex, while
 * the timer and the session are used on the owning thread.
 */
#include "core/http/eventsource.h"

#include "core/schedule/scheduler.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tessara::http {

namespace {

// The block's bounds are 0-based and inclusive, so top 0, left 0, bottom 1, right 2 becomes [1, 1,
// 2, 3].
QJsonValue blockArray(const link::CellBlock& block)
{
    if (block.empty())
        return QJsonValue::Null;
    return QJsonArray{block.top + 1, block.left + 1, block.bottom + 1, block.right + 1};
}

QString reasonOf(const link::PlanReport& report)
{
    QStringList parts;
    for (const auto& [count, what] : {std::pair{report.dropped, "stopped"}, std::pair{report.skipped, "port closed"},
             std::pair{report.stalled, "port stalled"}}) {
        // Counts of zero are left out: 1 dropped, 0 skipped and 2 stalled give "1 stopped, 2 port
        // stalled", and a plan sent in full gives an empty text.
        if (count > 0)
            parts << QStringLiteral("%1 %2").arg(count).arg(QLatin1String(what));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Row and column pass through as the panel report counts them; the shift by one applies to the
// merged block alone.
QJsonObject wallObject(const files::WallScene& wall, const std::vector<session::PanelReport>& panels)
{
    QJsonArray list;
    for (const session::PanelReport& panel : panels) {
        list.append(QJsonObject{{QStringLiteral("row"), panel.row}, {QStringLiteral("column"), panel.column},
            {QStringLiteral("source"), panel.source}, {QStringLiteral("sourceCode"), panel.sourceCode},
            {QStringLiteral("merged"), blockArray(panel.merged)},
            {QStringLiteral("power"), panel.on ? QStringLiteral("on") : QStringLiteral("off")},
            {QStringLiteral("frozen"), panel.frozen},
            {QStringLiteral("notSent"),
                panel.notSent ? QJsonValue(session::notSentName(*panel.notSent)) : QJsonValue(QJsonValue::Null)}});
    }
    return {{QStringLiteral("rows"), wall.rows}, {QStringLiteral("columns"), wall.columns},
        {QStringLiteral("panels"), list}};
}

// The session and the protocol are held by reference and must outlive this object.
EventSource::EventSource(session::Session& session, control::ControlProtocol& protocol, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_protocol(protocol)
{
    m_wallTimer.setSingleShot(true);
    // A zero interval fires when control is back in the event loop, so changes made in one go end
    // in a single timeout; starting a running timer merely sets it again.
    m_wallTimer.setInterval(0);
    connect(&m_wallTimer, &QTimer::timeout, this, &EventSource::publishWall);
    // The blocks, power and frozen marks follow each command as it leaves (sentWallChanged).
    for (const auto changed : {&session::Session::wallChanged, &session::Session::notSentChanged,
             &session::Session::sentWallChanged, &session::Session::productTypeChanged})
        connect(&session, changed, &m_wallTimer, qOverload<>(&QTimer::start));
    connect(&session, &session::Session::submitted, this,
        [this](quint64 ticket, int commands, qint64, const QString& cause) {
            m_wallTimer.start(); // what the plan sends is what the wall shows now
            send({{QStringLiteral("event"), QStringLiteral("queued")}, {QStringLiteral("ticket"), qint64(ticket)},
                {QStringLiteral("cause"), cause}, {QStringLiteral("commands"), commands}});
        });
    connect(&session, &session::Session::closedWhenPlanned, this,
        [this](const std::vector<link::PlanStep>& commands, const session::Cause& cause, quint64 ticket) {
            send({{QStringLiteral("event"), QStringLiteral("leftOut")}, {QStringLiteral("cause"), cause.english},
                {QStringLiteral("ticket"), qint64(ticket)}, {QStringLiteral("commands"), qint64(commands.size())},
                {QStringLiteral("reason"), QStringLiteral("port closed")}});
        });
    connect(&session.runner(), &link::PlanRunner::progress, this, [this](quint64 ticket, int done, int commands) {
        send({{QStringLiteral("event"), QStringLiteral("progress")}, {QStringLiteral("ticket"), qint64(ticket)},
            {QStringLiteral("done"), done}, {QStringLiteral("commands"), commands}});
    });
    connect(
        &session.runner(), &link::PlanRunner::finished, this, [this](quint64 ticket, const link::PlanReport& report) {
            // Adds up the same three counts that reasonOf words, so the number and the reason
            // agree.
            const int notSent = report.skipped + report.dropped + report.stalled;
            send({{QStringLiteral("event"), QStringLiteral("finished")}, {QStringLiteral("ticket"), qint64(ticket)},
                {QStringLiteral("sent"), report.sent}, {QStringLiteral("notSent"), notSent},
                {QStringLiteral("reason"), reasonOf(report)}});
        });
    connect(&session, &session::Session::sceneSaved, this, [this](int n) {
        send({{QStringLiteral("event"), QStringLiteral("sceneSaved")}, {QStringLiteral("scene"), n}});
    });
    connect(&session, &session::Session::portsChanged, this, [this] {
        // The protocol, made before this, has published the new status by now.
        const QJsonObject status = QJsonDocument::fromJson(m_protocol.statusLine()).object();
        // Taken from the status line rather than gathered anew, which keeps the event and the
        // status route alike.
        send({{QStringLiteral("event"), QStringLiteral("ports")}, {QStringLiteral("ports"), status[u"ports"]}});
    });
    // Fills the report before the first reader can ask; the event it emits has no listener yet.
    publishWall();
}

// Connects anew at each call, so watching one scheduler twice would send its events twice.
void EventSource::watch(schedule::Scheduler& scheduler)
{
    connect(&scheduler, &schedule::Scheduler::fired, this,
        [this](const QString& action, const QString& summary, const QByteArray& answer) {
            send({{QStringLiteral("event"), QStringLiteral("schedule")}, {QStringLiteral("action"), action},
                {QStringLiteral("summary"), summary},
                {QStringLiteral("answer"), QJsonDocument::fromJson(answer).object()}});
        });
}

QByteArray EventSource::wallJson() const
{
    const std::lock_guard lock(m_mutex);
    // The copy is taken under the lock and shares its data by an atomic count, so it stays valid
    // when the next report replaces the member.
    return m_wallJson;
}

void EventSource::flush()
{
    // With no change pending there is nothing to publish. Stopping the timer first spares a second
    // round from the event loop. Timers belong to their thread, so call this on the owner's.
    if (m_wallTimer.isActive()) {
        m_wallTimer.stop();
        publishWall();
    }
}

void EventSource::publishWall()
{
    const QJsonObject wall = wallObject(m_session.wall(), session::wallReport(m_session));
    const QByteArray json = QJsonDocument(wall).toJson(QJsonDocument::Compact);
    {
        const std::lock_guard lock(m_mutex);
        // Comparing texts works because QJsonObject keeps its keys sorted, so equal walls give
        // equal bytes.
        if (json == m_wallJson)
            return;
        m_wallJson = json;
    }
    // Sent after the lock is released: a listener that calls wallJson() directly would otherwise
    // lock the same mutex twice.
    send({{QStringLiteral("event"), QStringLiteral("wall")}, {QStringLiteral("wall"), wall}});
}

void EventSource::send(const QJsonObject& fields)
{
    Q_EMIT happened(QJsonDocument(fields).toJson(QJsonDocument::Compact));
}

} // namespace tessara::http
