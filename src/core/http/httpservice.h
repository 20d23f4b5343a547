#pragma once

// The HTTP and WebSocket interface of a running program (window or headless): the server and
// its routes on a thread of their own, so that no client, slow or flooding, holds the thread
// that owns the session; requests reach the session only through the control protocol.
//
//     http::HttpService http(session, protocol, store.database().filePath());
//     http.watch(scheduler);
//     for (const QString& problem : http.start(session.settings())) ... say so

#include "core/http/httpconfig.h"
#include "core/users/throttle.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QThread;

namespace tessara::control {
class ControlProtocol;
}
namespace tessara::files {
class Settings;
}
namespace tessara::schedule {
class Scheduler;
}
namespace tessara::session {
class Session;
}

namespace tessara::http {

class EventSource;
class HttpApi;
class HttpServer;

class HttpService : public QObject {
    Q_OBJECT
public:
    // Test seams: the clock login tokens expire by, and shorter waits for slow clients.
    struct Options {
        users::SteadyClock clock = &std::chrono::steady_clock::now;
        std::chrono::milliseconds requestTimeout{0}; // 0: the server's own
        std::chrono::milliseconds idleTimeout{0};
    };

    HttpService(
        session::Session& session, control::ControlProtocol& protocol, QString databasePath, QObject* parent = nullptr);
    HttpService(session::Session& session, control::ControlProtocol& protocol, QString databasePath, Options options,
        QObject* parent = nullptr);
    ~HttpService() override;

    // Schedule firings go out as events, and GET /api/v1/schedule/next reads it. Before start().
    void watch(schedule::Scheduler& scheduler);
    // Serves as [Http] says; nothing when it is off. What kept it from serving, one line each.
    QStringList start(const files::Settings& settings);
    // Serves as planned; false with *problem saying why not.
    bool listen(const ListenPlan& plan, QString* problem);

    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] bool isServing() const { return m_port != 0; }
    [[nodiscard]] bool isHttps() const { return m_https; }

private:
    session::Session& m_session;
    control::ControlProtocol& m_protocol;
    QString m_databasePath;
    Options m_options;
    schedule::Scheduler* m_scheduler = nullptr;
    EventSource* m_events = nullptr;
    QThread* m_thread = nullptr;
    QObject* m_anchor = nullptr; // on m_thread: owns the server and the API
    HttpServer* m_server = nullptr;

    HttpApi* m_api = nullptr;
    quint16 m_port = 0;
    bool m_https = false;
};

} // namespace tessara::http
