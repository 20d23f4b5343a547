#pragma once

// The one class that knows Qt HTTP Server (a technical preview in Qt 6.4, whose API changes in
// later versions): it takes connections, parses requests, upgrades WebSockets, and writes the
// answers itself, so that an answer given later (a plan that has to finish first) never
// reaches a connection that has gone. Everything else sees HttpRequest and Responder only.
//
// Limits, so that no client can hold the server or grow its memory: a request's head is at
// most kMaxHeadBytes and its body kMaxBodyBytes (413, closed); a request must arrive whole
// within kRequestTimeout and a connection that asks nothing for kIdleTimeout is closed (408
// when a request was under way); at most kMaxConnections at once and kMaxPerAddress from one
// address (503, closed); at most kMaxWaiting requests of one connection wait for their answers,
// and one that leaves kMaxUnread bytes of answers unread is closed; answers go out in the order
// the requests came.
//
// Lives on one thread (the HTTP service's): handlers run there, and responders are used there.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;
class QWebSocket;

namespace tessara::http {

struct HttpRequest {
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded, without the query
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString peer; // the client's address

    // The first header of that name, any case; empty when none.
    [[nodiscard]] QByteArray header(QByteArrayView name) const;
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
};

class Connection;

// Answers one request, once; later answers and answers to a connection that has gone are
// dropped. Copyable, so that it can travel with a request that waits.
class Responder {
public:
    Responder() = default;
    Responder(std::weak_ptr<Connection> connection, quint64 sequence)
        : m_connection(std::move(connection))
        , m_sequence(sequence)
    {
    }
    void answer(const HttpAnswer& answer) const;
    // Whether the client still waits for this answer.
    [[nodiscard]] bool waiting() const;

private:
    std::weak_ptr<Connection> m_connection;
    quint64 m_sequence = 0;
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 64 * 1024;
    static constexpr std::chrono::milliseconds kRequestTimeout{10000};
    static constexpr std::chrono::milliseconds kIdleTimeout{60000};
    static constexpr int kMaxConnections = 256;
    static constexpr int kMaxPerAddress = 64;
    static constexpr std::size_t kMaxWaiting = 32; // requests of one connection not yet answered
    static constexpr qint64 kMaxUnread = 4 << 20;  // answers a client has not read yet

    using Handler = std::function<void(const HttpRequest& request, const Responder& responder)>;
    // For a WebSocket upgrade at the WebSocket path: true lets it upgrade (the responder left
    // alone); false after answering it.
    using UpgradeCheck = std::function<bool(const HttpRequest& request, const Responder& responder)>;
    using WebSocketTaker = std::function<void(std::unique_ptr<QWebSocket> socket)>;

    explicit HttpServer(QObject* parent = nullptr);
    ~HttpServer() override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setWebSockets(const QString& path, UpgradeCheck check, WebSocketTaker taker);
    // Test seams: shorter limits.
    void setTimeouts(std::chrono::milliseconds request, std::chrono::milliseconds idle);

    // Listens on address:port, HTTPS only when tls is given. *problem says why not.
    bool listen(
        const QHostAddress& address, quint16 port, const std::optional<QSslConfiguration>& tls, QString* problem);
    [[nodiscard]] quint16 port() const;

    // Called by the listening server for each connection it takes; null when it is refused.
    QTcpSocket* admit(QTcpSocket* socket);

private:
    class Engine;
    friend class Engine;
    friend class Connection;
    // A whole request on the socket; for a WebSocket upgrade, true lets it go ahead.
    bool serve(HttpRequest request, QTcpSocket* socket, bool upgrade);
    [[nodiscard]] QString refusalFor(const QString& address) const;
    void released(const QString& address);

    Engine* m_engine = nullptr;
    QTcpServer* m_server = nullptr;
    Handler m_handler;
    QString m_webSocketPath;
    UpgradeCheck m_upgradeCheck;
    WebSocketTaker m_webSocketTaker;
    std::map<QTcpSocket*, std::shared_ptr<Connection>> m_open;
    std::map<QString, int> m_perAddress;
    int m_connections = 0;
    std::chrono::milliseconds m_requestTimeout = kRequestTimeout;
    std::chrono::milliseconds m_idleTimeout = kIdleTimeout;
};

} // namespace tessara::http
