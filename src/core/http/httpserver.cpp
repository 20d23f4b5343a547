/*
 * Accepts connections, limits them, and sends answers in the order of the requests, while Qt does
 * the parsing. AdmittingServer passes a new socket to HttpServer::admit(), which refuses it or
 * gives it a Connection, kept in m_open until the socket is destroyed. Connection::received()
 * checks sizes before Qt reads the bytes; a parsed request goes through Engine::handleRequest() to
 * HttpServer::serve(), which reserves an answer slot and calls the handler with a Responder.
 * Responder::answer() finds that slot by its sequence number, at once or later. Nothing here is
 * locked, so it all has to run on the server's thread.
 */
#include "core/http/httpserver.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <QtHttpServer/QAbstractHttpServer>

#include <deque>
#include <limits>

namespace tessara::http {

namespace {

// A status not listed still gets a complete status line: 418 goes out as "418 Status".
QByteArray reasonPhrase(int status)
{
    static const std::map<int, QByteArray> phrases{{200, "OK"}, {400, "Bad Request"}, {401, "Unauthorized"},
        {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"}, {408, "Request Timeout"},
        {409, "Conflict"}, {413, "Content Too Large"}, {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"}, {503, "Service Unavailable"}};
    const auto found = phrases.find(status);
    return found != phrases.end() ? found->second : QByteArray("Status");
}

QByteArray errorBody(const QString& reason)
{
    QByteArray escaped = reason.toUtf8();
    // Backslashes go first: the other way round, those added before the quotes would be doubled.
    // The reason no "x" becomes {"error":"no \"x\""}.
    escaped.replace('\\', "\\\\").replace('"', "\\\"");
    return "{\"error\":\"" + escaped + "\"}";
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

// The Content-Length of a request head, or -1 when it gives none.
qint64 contentLength(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            // A length that is no number counts as the largest possible, so received() refuses it
            // as too large instead of taking it for a request without a length.
            return ok ? length : std::numeric_limits<qint64>::max();
        }
    }
    return -1;
}

// Bounds on what follows a refusal: how much of an announced body is still read, and how long
// refuse() waits before it aborts the socket.
constexpr qint64 kMaxDrained = 1 << 20;
constexpr std::chrono::milliseconds kDrainTime{2000};

// The listening socket: every connection passes HttpServer::admit() before Qt sees it.
template <typename Base> class AdmittingServer : public Base {
public:
    explicit AdmittingServer(HttpServer* http)
        : Base(http)
        , m_http(http)
    {
    }
    QTcpSocket* nextPendingConnection() override
    {
        // A refused socket must not end the loop with null: the caller takes null to mean that
        // nothing is pending, and connections queued behind it would be left waiting.
        while (QTcpSocket* socket = Base::nextPendingConnection()) {
            if (QTcpSocket* admitted = m_http->admit(socket))
                return admitted;
        }
        return nullptr;
    }

private:
    HttpServer* m_http;
};

} // namespace

QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// One connection: what has come of the request under way, and the answers in request order.
class Connection {
public:
    Connection(HttpServer& server, QTcpSocket* socket, QString address)
        : m_server(server)
        , m_socket(socket)
        , m_address(std::move(address))
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, socket, [this] { timedOut(); });
    }
    // Gives back the place that admit() counted, so a Connection may be made only after both
    // counts went up.
    ~Connection() { m_server.released(m_address); }

    // New bytes have come, before Qt's parser reads them: a head or body over its limit ends
    // the connection.
    void received()
    {
        QTcpSocket* socket = m_socket.data();
        if (socket == nullptr)
            return;
        if (m_closing) {
            // What comes after a refusal is read and dropped: closing with it unread would
            // reset the connection and lose the answer on its way.
            m_drained += socket->readAll().size();
            if (m_drained >= m_drainUntil)
                socket->disconnectFromHost();
            return;
        }
        const qint64 fresh = socket->bytesAvailable();
        // Later bytes do not restart a running request timer, so a client that sends one byte at a
        // time still has to finish within the limit. Only an idle timer is replaced, by the first
        // bytes of the next request.
        if (!m_timer.isActive() || m_idle)
            start(m_server.m_requestTimeout, false);
        m_received += fresh;
        if (m_headEnd < 0) {
            // peek() leaves the bytes in place for Qt's parser. The copy never grows past 16384 +
            // 4 bytes, so a body that comes along with its head does not pile up in m_head.
            m_head += socket->peek(std::min<qint64>(fresh, HttpServer::kMaxHeadBytes + 4 - m_head.size()));
            m_headEnd = m_head.indexOf("\r\n\r\n");
            if (m_headEnd < 0 && m_head.size() > HttpServer::kMaxHeadBytes)
                return refuse(431, QStringLiteral("a request head is at most %1 bytes").arg(HttpServer::kMaxHeadBytes));
            // An announced body over 65536 bytes is refused before it has come. For 100000 bytes
            // after a head of 200 (m_headEnd 196), m_drainUntil becomes 100000 + 196 + 4 = 100200,
            // counted like m_received from the first byte of the head.
            if (m_headEnd >= 0 && contentLength(m_head.left(m_headEnd)) > HttpServer::kMaxBodyBytes) {
                // The part of the body that can come before the client reads its answer.
                m_drainUntil = std::min(contentLength(m_head.left(m_headEnd)), kMaxDrained) + m_headEnd + 4;
                return refuseTooLarge();
            }
        }
        // Catches bodies that announce no length, such as chunked ones: head and body together may
        // reach 16384 + 65536 = 81920 bytes.
        if (m_received > HttpServer::kMaxHeadBytes + HttpServer::kMaxBodyBytes)
            refuseTooLarge();
    }
    // A whole request came: the next one starts afresh. Its answer's place in the order.
    quint64 requested()
    {
        if (m_answers.size() >= HttpServer::kMaxWaiting) {
            refuse(503,
                QStringLiteral("at most %1 requests of one connection wait for their answers")
                    .arg(HttpServer::kMaxWaiting));
            // Sequence numbers start at 1, so a Responder holding 0 matches no slot: its answers
            // are dropped and it never counts as waiting.
            return 0;
        }
        m_head.clear();
        m_headEnd = -1;
        m_received = 0;
        // The request is whole, so its time limit ends here, and the handler may take longer than
        // that to answer. The idle timer starts in answer(), once nothing is waiting.
        m_timer.stop();
        m_answers.emplace_back();
        // With m_firstSequence at 5 and two requests waiting, the new slot is the third: 5 + 3 - 1
        // = 7.
        return m_firstSequence + m_answers.size() - 1;
    }
    void answer(quint64 sequence, const HttpAnswer& answer)
    {
        QTcpSocket* socket = m_socket.data();
        // Drops an answer whose slot was sent already (below m_firstSequence) or was cleared by
        // refuse() (past the end).
        if (socket == nullptr || sequence < m_firstSequence || sequence - m_firstSequence >= m_answers.size())
            return;
        auto& slot = m_answers[std::size_t(sequence - m_firstSequence)];
        if (slot)
            return;
        slot = encoded(answer);
        // Only filled slots at the front go out. With 5, 6 and 7 waiting, an answer to 6 stays in
        // its slot; the answer to 5 then sends both and moves m_firstSequence to 7.
        while (!m_answers.empty() && m_answers.front()) {
            socket->write(*m_answers.front());
            m_answers.pop_front();
            ++m_firstSequence;
        }
        if (socket->bytesToWrite() > HttpServer::kMaxUnread) {
            socket->abort(); // it asks and never reads: its answers would pile up here
            return;
        }
        // disconnectFromHost() writes out what is buffered before it closes, so the last answer is
        // not cut off.
        if (m_answers.empty() && m_closeAfter)
            socket->disconnectFromHost();
        else if (m_answers.empty() && !m_closing)
            start(m_server.m_idleTimeout, true);
    }
    [[nodiscard]] bool waiting(quint64 sequence) const
    {
        return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && sequence >= m_firstSequence
            && sequence - m_firstSequence < m_answers.size() && !m_answers[std::size_t(sequence - m_firstSequence)];
    }
    [[nodiscard]] bool closing() const { return m_closing; }
    // The socket is a WebSocket's now: this lets go of it.
    void upgraded()
    {
        // serve() ignores a closing connection. The read connection has to go as well: in this
        // state received() would read and drop the WebSocket's frames. The Connection itself stays
        // in m_open, so the socket still counts against the limits.
        m_closing = true;
        m_timer.stop();
        QObject::disconnect(m_readConnection);
    }
    void setReadConnection(QMetaObject::Connection connection) { m_readConnection = std::move(connection); }
    void setClose(bool close) { m_closeAfter = close; }

private:
    void start(std::chrono::milliseconds timeout, bool idle)
    {
        m_idle = idle;
        m_timer.start(timeout);
    }
    void timedOut()
    {
        QTcpSocket* socket = m_socket.data();
        // While an answer is outstanding the client is the one waiting, so running out of time
        // does not close the connection.
        if (socket == nullptr || !m_answers.empty())
            return;
        if (m_idle) {
            socket->disconnectFromHost();
            return;
        }
        refuse(408, QStringLiteral("the request did not arrive within %1 ms").arg(m_server.m_requestTimeout.count()));
    }
    void refuseTooLarge()
    {
        refuse(413, QStringLiteral("a request body is at most %1 bytes").arg(HttpServer::kMaxBodyBytes));
    }
    // Answers at once, out of turn, and closes: what the client sends meanwhile is dropped.
    void refuse(int status, const QString& reason)
    {
        QTcpSocket* socket = m_socket.data();
        if (socket == nullptr)
            return;
        m_closing = true;
        // Waiting Responders lose their slots: with the queue empty no sequence number matches, so
        // a late answer cannot follow the refusal onto the wire.
        m_answers.clear();
        // Set before encoded() runs, which then adds "Connection: close".
        m_closeAfter = true;
        m_drained = m_received;
        socket->write(encoded({.status = status, .body = errorBody(reason), .headers = {}}));
        // When received() refuses, Qt's reader runs after it and must find nothing of the refused
        // request left to parse.
        socket->readAll();
        // m_drainUntil is 0 unless received() set it from an announced length, so other refusals
        // close at once. With 100200 to drain and 1000 bytes come so far, received() reads on and
        // closes later.
        if (m_drained >= m_drainUntil)
            socket->disconnectFromHost();
        // A client that keeps sending and never reads its answer does not hold the connection.
        QTimer::singleShot(kDrainTime, socket, &QTcpSocket::abort);
    }
    QByteArray encoded(const HttpAnswer& answer) const
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
        if (!answer.contentType.isEmpty())
            out += "Content-Type: " + answer.contentType + "\r\n";
        // Written even for an empty body: the connection stays open between answers, and the
        // client finds the end of one by this length.
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        for (const auto& [name, value] : answer.headers)
            out += name + ": " + value + "\r\n";
        if (m_closeAfter)
            out += "Connection: close\r\n";
        out += "\r\n" + answer.body;
        return out;
    }

    HttpServer& m_server;
    // Not owned: admit() has the socket delete itself after it disconnects, and this turns null
    // then.
    QPointer<QTcpSocket> m_socket;
    QString m_address;
    QTimer m_timer;
    QMetaObject::Connection m_readConnection;
    QByteArray m_head;
    // Where the blank line that ends the head starts in m_head; -1 until it has come.
    qsizetype m_headEnd = -1;
    qint64 m_received = 0;
    // Bytes of the refused request read so far, starting from m_received; at m_drainUntil the
    // connection closes.
    qint64 m_drained = 0;
    qint64 m_drainUntil = 0;
    // One slot for each request not yet sent its answer, oldest first, without a value until the
    // answer is encoded. The front slot belongs to m_firstSequence.
    std::deque<std::optional<QByteArray>> m_answers;
    quint64 m_firstSequence = 1;
    bool m_idle = false;
    bool m_closing = false;
    bool m_closeAfter = false;
};

void Responder::answer(const HttpAnswer& answer) const
{
    // lock() keeps the Connection alive during the call. It gives null once the connection has
    // gone, and for a default-made Responder, and the answer is then dropped.
    if (const auto connection = m_connection.lock())
        connection->answer(m_sequence, answer);
}

bool Responder::waiting() const
{
    const auto connection = m_connection.lock();
    return connection && connection->waiting(m_sequence);
}

// Qt's server, parsing and upgrading; each request it has read goes to HttpServer::serve().
class HttpServer::Engine : public QAbstractHttpServer {
public:
    explicit Engine(HttpServer& owner)
        : QAbstractHttpServer(&owner)
        , m_owner(owner)
    {
    }

    using QAbstractHttpServer::bind;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        HttpRequest copy{.method = methodName(request.method()),
            .path = request.url().path(),
            .query = request.query(),
            .headers = request.headers(),
            .body = request.body(),
            .peer = socket->peerAddress().toString()};
        const bool upgrade = request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
        return m_owner.serve(std::move(copy), socket, upgrade);
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override { } // every request is answered

private:
    HttpServer& m_owner;
};

HttpServer::HttpServer(QObject* parent)
    : QObject(parent)
    , m_engine(new Engine(*this))
{
}

HttpServer::~HttpServer()
{
    m_open.clear(); // while the counts they give back to are still there
}

void HttpServer::setWebSockets(const QString& path, UpgradeCheck check, WebSocketTaker taker)
{
    m_webSocketPath = path;
    m_upgradeCheck = std::move(check);
    m_webSocketTaker = std::move(taker);
    connect(m_engine, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (m_engine->hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = m_engine->nextPendingWebSocketConnection();
            if (socket && m_webSocketTaker)
                m_webSocketTaker(std::move(socket));
        }
    });
}

void HttpServer::setTimeouts(std::chrono::milliseconds request, std::chrono::milliseconds idle)
{
    // Timers already running keep their old time; the new limits count from the next start().
    m_requestTimeout = request;
    m_idleTimeout = idle;
}

bool HttpServer::listen(
    const QHostAddress& address, quint16 port, const std::optional<QSslConfiguration>& tls, QString* problem)
{
    QTcpServer* server = nullptr;
    if (tls) {
        auto* secure = new AdmittingServer<QSslServer>(this);
        secure->setSslConfiguration(*tls);
        server = secure;
    } else {
        server = new AdmittingServer<QTcpServer>(this);
    }
    // Listening comes before bind(), as Qt expects of a server handed to it. m_server is set only
    // on success, so port() stays 0 when a first attempt fails.
    if (!server->listen(address, port)) {
        *problem = QStringLiteral("cannot serve HTTP on %1 port %2: %3")
                       .arg(address.toString())
                       .arg(port)
                       .arg(server->errorString());
        delete server;
        return false;
    }
    m_engine->bind(server);
    m_server = server;
    return true;
}

quint16 HttpServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString HttpServer::refusalFor(const QString& address) const
{
    // The counts do not include the new connection yet: with 64 open from one address, the 65th is
    // refused.
    if (m_connections >= kMaxConnections)
        return QStringLiteral("too many connections (at most %1)").arg(kMaxConnections);
    if (const auto found = m_perAddress.find(address); found != m_perAddress.end() && found->second >= kMaxPerAddress)
        return QStringLiteral("too many connections from %1 (at most %2)").arg(address).arg(kMaxPerAddress);
    return {};
}

void HttpServer::released(const QString& address)
{
    --m_connections;
    // An address with no connection left is dropped, so the map holds connected addresses only and
    // does not grow with each one ever seen.
    if (--m_perAddress[address] <= 0)
        m_perAddress.erase(address);
}

QTcpSocket* HttpServer::admit(QTcpSocket* socket)
{
    const QString address = socket->peerAddress().toString();
    // The refusal comes before anything is counted and before a Connection exists, so released()
    // has nothing to give back. A client that does not let the socket close is cut off after a
    // second.
    if (const QString refusal = refusalFor(address); !refusal.isEmpty()) {
        const QByteArray body = errorBody(refusal);
        socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(1000, socket, &QTcpSocket::abort);
        return nullptr;
    }
    ++m_connections;
    ++m_perAddress[address];
    auto connection = std::make_shared<Connection>(*this, socket, address);
    m_open[socket] = connection;
    // Erasing drops the lasting owner of the Connection. Responders hold weak pointers only, so
    // their later answers find nothing.
    connect(socket, &QObject::destroyed, this, [this, socket] { m_open.erase(socket); });
    // Connected before Qt's own reader, so that the limits are checked before it reads.
    connection->setReadConnection(
        connect(socket, &QIODevice::readyRead, this, [raw = connection.get()] { raw->received(); }));
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connection->received(); // starts the request timer
    return socket;
}

bool HttpServer::serve(HttpRequest request, QTcpSocket* socket, bool upgrade)
{
    const auto found = m_open.find(socket);
    // Requests parsed after a refusal are swallowed as handled: the connection has had its last
    // answer.
    if (found == m_open.end() || found->second->closing())
        return true;
    const std::shared_ptr<Connection> connection = found->second;
    // Set before the handler runs, because the handler may answer at once, and both encoded() and
    // answer() read the flag.
    connection->setClose(request.header("connection").compare("close", Qt::CaseInsensitive) == 0);
    const Responder responder(connection, connection->requested());
    // The 503 is out already. A plain request counts as handled, while false keeps an upgrade from
    // going ahead.
    if (connection->closing()) // refused: too many wait already
        return !upgrade;
    if (upgrade) {
        // Qt 6.4 upgrades when the request counts as handled and nothing was written back.
        if (request.path == m_webSocketPath && m_upgradeCheck && m_upgradeCheck(request, responder)) {
            connection->upgraded();
            return true;
        }
        // Still waiting means that the path did not match or that no check answered; a check that
        // answered for itself gets no second answer.
        if (responder.waiting())
            responder.answer({.status = 404,
                .body = errorBody(QStringLiteral("no WebSocket at %1").arg(request.path)),
                .headers = {}});
        return false; // Qt closes the connection once the answer is out
    }
    if (m_handler)
        m_handler(request, responder);
    return true;
}

} // namespace tessara::http
