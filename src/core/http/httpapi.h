#pragma once

// The HTTP interface's routes under /api/v1, on the HTTP service's thread. Each request that
// acts becomes one request line of the control protocol (see controlprotocol.h) and is handed
// to the protocol's thread, so it takes the same grammar, queue, roles and audit rows as the
// control socket; its answer comes back here. Reading the status and the wall needs no hand-over
// (both are published for any thread), and nothing else runs on the protocol's thread longer
// than planning one request.
//
// Every route but POST /login and GET /openapi.json wants "Authorization: Bearer TOKEN": a
// token from POST /login (in memory, hashed, good for kLoginLifetime) or a program token of
// tessara-ctl add-token. A viewer may only GET. Wrong tokens and passwords are counted per
// address (users::FailureThrottle). Every sending route takes ?dryRun=1 (nothing is sent or
// changed; the answer lists each command's bytes, port and pause, and the wall as it would be)
// and ?wait=1 (the answer comes when the plan has finished). Errors are {"error": "..."}.
//
// The events WebSocket (/api/v1/events) takes the token as an Authorization header, as a
// ?token= parameter, or as its first message {"token": "..."} (a browser cannot set headers on
// a WebSocket); without one within kAuthTimeout it is closed. Outside /api/ the program's web
// page is served from the resources under :/web.

#include "core/control/relay.h"
#include "core/http/httpserver.h"
#include "core/http/logintokens.h"
#include "core/users/roles.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

class QWebSocket;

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
namespace tessara::users {
class Accounts;
class Database;
} // namespace tessara::users

namespace tessara::http {

class EventSource;

// What the routes reach on the protocol's thread; the paths are read by this thread's own
// database connection and settings.
struct ApiContext {
    session::Session* session = nullptr;
    control::ControlProtocol* protocol = nullptr;
    EventSource* events = nullptr;
    schedule::Scheduler* scheduler = nullptr; // may be null: no schedule
    QString dataDir;
    QString settingsPath;
    QString databasePath;
    users::SteadyClock clock = &std::chrono::steady_clock::now;
};

class HttpApi : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::hours kLoginLifetime{8};
    // How long a program token's slow hash check is trusted; a revoked token is refused at once.
    static constexpr std::chrono::seconds kTokenCheckKept{30};
    static constexpr std::chrono::milliseconds kAuthTimeout{5000};
    static constexpr int kMaxHandedOver = 64; // requests waiting on the protocol's thread
    static constexpr int kMaxEventClients = 64;
    static constexpr qint64 kMaxEventBacklog = 1 << 20; // a client that reads slower is closed

    enum class Access { Open, Read, Send };
    struct Route {
        const char* method;
        const char* path; // "{n}" stands for a number
        Access access;
    };
    // Every route served, the events WebSocket (GET /api/v1/events) included.
    static std::vector<Route> routes();

    explicit HttpApi(ApiContext context, QObject* parent = nullptr);
    ~HttpApi() override;

    // Serves the server's requests and its WebSockets.
    void attach(HttpServer& server);
    // An event line for the WebSocket clients.
    void broadcast(const QByteArray& line);

    struct Call;

private:
    struct Table;
    struct EventClient;

    void serve(const HttpRequest& request, const Responder& responder);
    std::optional<users::Identity> identify(const HttpRequest& request, const Responder& responder);
    std::optional<users::Identity> checkToken(
        const QString& token, const QString& peer, QString* refusal, std::chrono::milliseconds* wait);
    users::Accounts& accounts();

    void login(Call& call);
    void openApi(Call& call);
    void status(Call& call);
    void wall(Call& call);
    void scenes(Call& call);
    void scheduleNext(Call& call);
    void act(Call& call);
    void page(const HttpRequest& request, const Responder& responder);

    // Runs work on the protocol's thread; its answer is given here. False (and 503 answered)
    // when too many requests wait there already.
    using Give = std::function<void(const HttpAnswer& answer)>; // callable from any thread
    bool handOver(const Responder& responder, std::function<void(const Give& give)> work);
    void audit(const QString& user, const QString& request, bool done, const QString& reason);

    bool allowUpgrade(const HttpRequest& request, const Responder& responder);
    void takeWebSocket(std::unique_ptr<QWebSocket> socket);
    void authorise(EventClient& client, const users::Identity& who);

    ApiContext m_context;
    // Answers given on the protocol's thread come back through this, dropped once the API has gone.
    std::shared_ptr<control::Relay<HttpApi>> m_mailbox;
    TokenTable m_logins;
    TokenTable m_checked;
    std::unique_ptr<files::Settings> m_settings;
    std::unique_ptr<users::Database> m_database;
    std::unique_ptr<users::Accounts> m_accounts;
    int m_handedOver = 0;
    std::list<std::unique_ptr<EventClient>> m_eventClients;
};

// An answer of JSON, with the headers every API answer carries.
HttpAnswer jsonAnswer(int status, const QJsonObject& body);
HttpAnswer errorReply(int status, const QString& reason);

} // namespace tessara::http
