#pragma once

// What the HTTP interface tells about the running program, gathered on the thread that owns
// the session: the wall report (GET /api/v1/wall), kept ready for any thread to read, and one
// JSON line per event for the WebSocket: the wall changed, a plan was queued, went on or
// finished (with what was not sent), commands were left out, a scene was saved, a schedule
// entry fired, the ports changed.
//
//     {"event":"wall","wall":{...}}                     as GET /api/v1/wall answers
//     {"event":"queued","ticket":7,"cause":"Merge","commands":5}
//     {"event":"progress","ticket":7,"done":2,"commands":5}
//     {"event":"finished","ticket":7,"sent":4,"notSent":1,"reason":"1 stopped"}
//     {"event":"leftOut","cause":"Merge","commands":2,"reason":"port closed"}
//     {"event":"sceneSaved","scene":3}
//     {"event":"schedule","action":"scene recall 2","summary":"Morning","answer":{...}}
//     {"event":"ports","ports":[...]}                  as GET /api/v1/status gives them

#include "core/control/controlprotocol.h"
#include "core/session/session.h"
#include "core/session/wallreport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <mutex>

namespace tessara::schedule {
class Scheduler;
}

namespace tessara::http {

// The wall report as JSON: rows, columns, and each panel's row, column, source, sourceCode,
// merged ([top, left, bottom, right] from 1, or null), power ("on", "off"), frozen and
// notSent (null, "stopped", "port closed", "port stalled").
QJsonObject wallObject(const files::WallScene& wall, const std::vector<session::PanelReport>& panels);

class EventSource : public QObject {
    Q_OBJECT
public:
    EventSource(session::Session& session, control::ControlProtocol& protocol, QObject* parent = nullptr);
    void watch(schedule::Scheduler& scheduler);

    // The wall report as last published (compact JSON); safe from any thread.
    [[nodiscard]] QByteArray wallJson() const;
    // Publishes a change of the wall now rather than with the rest of its operation's changes,
    // so that an answer given after it is never ahead of GET /api/v1/wall.
    void flush();

Q_SIGNALS:
    // One event, compact JSON without a line end.
    void happened(const QByteArray& line);

private:
    void publishWall();
    void send(const QJsonObject& fields);

    session::Session& m_session;
    control::ControlProtocol& m_protocol;
    QTimer m_wallTimer; // gathers the changes of one operation into one event
    mutable std::mutex m_mutex;
    QByteArray m_wallJson;
};

} // namespace tessara::http
