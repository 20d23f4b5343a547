/*
 * Takes control requests over a local socket and, when set up, over TCP: each connection's bytes
 * are cut into lines, one line at a time is answered, and the next waits in the buffer. All
 * sockets live on one serving thread, which the public methods enter through a blocking call. From
 * there a request line is queued to the protocol's thread and a TCP client's first line, its
 * token, to a token thread. Such a client is parked under a request number; the result returns
 * through a relay that finds it by that number and then reads its next line. At the end the relay
 * is cut off first, so late answers find nothing to touch.
 */
#include "core/control/controlserver.h"

#include "core/control/relay.h"

#include "core/files/settings.h"
#include "core/users/accounts.h"
#include "core/users/auditlog.h"
#include "core/users/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace tessara::control {

namespace {

// How long a socket left at the path gets to show that a program still answers there.
constexpr int kProbeMs = 1000;

// Reads errno, so it has to run before another system call can overwrite it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The socket's folder: ours, 0700, created when missing.
bool privateFolder(const QString& folder, QString* problem)
{
    const QByteArray path = QFile::encodeName(folder);
    // An existing entry is accepted here and judged by the checks below; a missing parent folder
    // is a failure, since mkdir makes one level only.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = QStringLiteral("cannot create %1: %2").arg(folder, systemError());
        return false;
    }
    struct stat info { };
    // lstat() does not follow links, so a symbolic link at this path is refused even when it
    // points to a folder of this user.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        *problem = QStringLiteral("%1 is not a folder of this user; no control socket").arg(folder);
        return false;
    }
    // Only the permission bits are compared: a folder left at 0755 is tightened to 0700, one
    // already at 0700 is not touched.
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        *problem = QStringLiteral("cannot make %1 private: %2").arg(folder, systemError());
        return false;
    }
    return true;
}

// The socket must be one of the two kinds the servers hand out; whatever is not a local socket is
// taken for a TCP one without a further check.
qintptr descriptorOf(QIODevice* socket)
{
    if (auto* local = qobject_cast<QLocalSocket*>(socket))
        return local->socketDescriptor();
    return qobject_cast<QTcpSocket*>(socket)->socketDescriptor();
}

// Checks tokens on its own thread with its own database connection, so that hashing never
// holds up the window's thread.
class TokenChecker : public QObject {
public:
    TokenChecker(QString settingsPath, QString databasePath)
        : m_settingsPath(std::move(settingsPath))
        , m_databasePath(std::move(databasePath))
    {
    }
    ~TokenChecker() override = default;
    users::Check check(const QString& token, const QString& source)
    {
        // Built at the first check and not in the constructor, which runs on the serving thread,
        // so that the database connection is opened on the thread that uses it. m_accounts is set
        // last and so tells that all three are there.
        if (!m_accounts) {
            m_settings = std::make_unique<files::Settings>(m_settingsPath);
            m_settings->load();
            m_database = std::make_unique<users::Database>(m_databasePath);
            m_accounts = std::make_unique<users::Accounts>(*m_database, *m_settings);
        }
        return m_accounts->checkToken(token, source);
    }

private:
    QString m_settingsPath;
    QString m_databasePath;
    std::unique_ptr<files::Settings> m_settings;
    std::unique_ptr<users::Database> m_database;
    // Built from the two above and declared after them, so it is destroyed before they are.
    std::unique_ptr<users::Accounts> m_accounts;
};

// One connection. Answers go out on a descriptor of its own (a duplicate of the socket's), so
// that they still reach a client that has shut down its sending side, which Qt's socket takes
// for the end of the connection.
struct Client {
    // Runs when the last shared pointer goes. The socket may be gone already, which the QPointer
    // shows; the duplicate descriptor belongs to this struct and is closed only here.
    ~Client()
    {
        if (QIODevice* device = socket.data(); device != nullptr)
            device->deleteLater();
        if (out >= 0)
            ::close(out);
    }
    // Sends past Qt's buffer in one call that does not block. A short count is treated like an
    // error: if 100 of 300 bytes are taken, the line is torn, so closing is set and next() takes
    // no further request. MSG_NOSIGNAL makes a vanished peer an error return instead of a SIGPIPE
    // that would end the program.
    void write(const QByteArray& line)
    {
        const QByteArray data = line + '\n';
        // Answers are short; a client that lets them pile up past the socket's buffer is dropped.
        if (out >= 0
            && ::send(out, data.constData(), static_cast<std::size_t>(data.size()), MSG_NOSIGNAL | MSG_DONTWAIT)
                != data.size())
            closing = true;
    }
    // Ends the connection; its socket goes, and with it the last hold on this.
    void close()
    {
        closing = true;
        // The duplicate keeps the connection open after Qt closes its own descriptor; shutdown()
        // ends the connection itself, whichever descriptors still refer to it.
        if (out >= 0)
            ::shutdown(out, SHUT_RDWR);
        // close() can run again when the socket reports its end and next() comes back here.
        // Emptying release before calling it keeps the address from being counted down twice.
        if (release)
            std::exchange(release, nullptr)();
        if (QIODevice* device = socket.data(); device != nullptr) {
            device->close();
            device->deleteLater();
        }
    }

    // Becomes null when Qt deletes the socket, which can happen while an answer is still awaited,
    // so it is tested before each use.
    QPointer<QIODevice> socket;
    int out = -1;
    QString address; // empty for the local socket
    QByteArray buffer;
    Caller caller;
    QTimer* idle = nullptr;
    std::function<void()> release; // once, when it ends
    bool authorised = false;
    bool busy = false;  // a request of it is being answered
    bool ended = false; // it sends nothing more
    bool closing = false;
};

} // namespace

QString controlSocketPath()
{
    // $XDG_RUNTIME_DIR, or the private folder Qt falls back to (and says so) without it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // An empty path is passed on as it is; start() reports it as a missing runtime folder.
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(QStringLiteral("tessara/control"));
}

// Everything that touches the sockets; it lives on the serving thread.
class ControlServer::Serving : public QObject {
public:
    // The relay is shared with the lambdas sent to other threads. They hold it instead of this
    // object, because a reply may be called after this object has gone.
    explicit Serving(ControlProtocol& protocol)
        : m_protocol(protocol)
        , m_relay(std::make_shared<Relay<Serving>>(this))
    {
    }

    Listen listenLocal(const QString& path, QString* problem);
    bool listenTcp(const QHostAddress& address, quint16 port, const QString& settingsPath, const QString& databasePath,
        QString* problem);
    [[nodiscard]] quint16 tcpPort() const { return m_tcp ? m_tcp->serverPort() : 0; }
    // Closes the servers and every connection; answers still to come are dropped.
    void shutDown();

    // Both timeouts are read and written on the serving thread alone, which is why the setters go
    // through onServingThread(). A change counts from the next start of a client's timer; one
    // already running keeps its interval.
    std::chrono::milliseconds idleTimeout = kIdleTimeout;
    std::chrono::milliseconds authTimeout = kAuthTimeout;

private:
    void serve(QIODevice* socket, const QString& address);
    void next(const std::shared_ptr<Client>& client);
    // Hands the line to the protocol's thread; the answer comes back to answered().
    void dispatch(const std::shared_ptr<Client>& client, const QByteArray& line);
    void answered(quint64 request, const QByteArray& answer);
    void checkToken(const std::shared_ptr<Client>& client, const QByteArray& token);
    void tokenChecked(quint64 request, const users::Check& check);
    void refused(quint64 request, const QString& refusal);
    // The client waits for the request's answer under the number returned; take() ends that.
    quint64 wait(const std::shared_ptr<Client>& client);
    std::shared_ptr<Client> take(quint64 request);
    // Why a new TCP connection from address is not taken; empty when it is.
    [[nodiscard]] QString tcpRefusal(const QString& address, int descriptor) const;

    ControlProtocol& m_protocol;
    std::shared_ptr<Relay<Serving>> m_relay;
    QLocalServer* m_local = nullptr;
    QTcpServer* m_tcp = nullptr;
    QThread* m_tokenThread = nullptr;
    TokenChecker* m_tokenChecker = nullptr; // lives on m_tokenThread
    std::map<QString, int> m_tcpClients;    // address -> connections
    // Keeps a client alive while its answer is under way, even when its socket has been deleted
    // meanwhile.
    std::map<quint64, std::shared_ptr<Client>> m_waiting;
    // Counted up before use, so the first request is 1 and no number comes twice; a late answer
    // can never reach another request's client.
    quint64 m_lastRequest = 0;
};

// Serving gets no parent, since Qt does not move an object with a parent to another thread; the
// destructor therefore deletes it by hand.
ControlServer::ControlServer(ControlProtocol& protocol, QObject* parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_serving(new Serving(protocol))
{
    m_thread->setObjectName(QStringLiteral("control server"));
    m_serving->moveToThread(m_thread);
    m_thread->start();
}

// The servers close first: the local one removes its socket file.
ControlServer::~ControlServer()
{
    // Has to come before quit(): the blocking call needs a running event loop, and the sockets
    // must be deleted on the thread they live on.
    onServingThread([this] { m_serving->shutDown(); });
    m_thread->quit();
    m_thread->wait();
    // Once wait() has returned nothing runs on that thread any more, so the object can be deleted
    // from this one.
    delete m_serving;
}

// Returns only when the work has run, so the work may capture the caller's locals by reference and
// its results can be read straight afterwards. Called from the serving thread itself it would wait
// for itself for ever. Nothing on the serving thread may block on the calling thread either, which
// is why requests to the protocol are queued.
void ControlServer::onServingThread(const std::function<void()>& work)
{
    QMetaObject::invokeMethod(m_serving, work, Qt::BlockingQueuedConnection);
}

void ControlServer::setIdleTimeout(std::chrono::milliseconds timeout)
{
    onServingThread([this, timeout] { m_serving->idleTimeout = timeout; });
}

void ControlServer::setAuthTimeout(std::chrono::milliseconds timeout)
{
    onServingThread([this, timeout] { m_serving->authTimeout = timeout; });
}

ControlServer::Listen ControlServer::listenLocal(const QString& path, QString* problem)
{
    Listen listen = Listen::Failed;
    onServingThread([&] { listen = m_serving->listenLocal(path, problem); });
    return listen;
}

bool ControlServer::listenTcp(const QHostAddress& address, quint16 port, const files::Settings& settings,
    const QString& databasePath, QString* problem)
{
    const QString tokenHash = settings.text(files::Setting::ControlToken);
    if (tokenHash.isEmpty()) {
        *problem = QStringLiteral("control over TCP needs a token; set one with tessara-ctl set-token");
        return false;
    }
    // Only the prefix is looked at: a plain word typed into the setting is turned down before a
    // port is opened.
    if (!tokenHash.startsWith(QLatin1String("$y$"))) {
        *problem = QStringLiteral("the Control token is not one tessara-ctl set-token wrote; TCP control stays off");
        return false;
    }
    bool listening = false;
    onServingThread([&] {
        listening = m_serving->listenTcp(address, port, settings.filePath(), databasePath, problem);
        // Copied while still on the serving thread, so the port can be told later without asking
        // that thread. With port 0 asked for, this is the one the system chose.
        m_tcpPort = m_serving->tcpPort();
    });
    return listening;
}

// The two ways in are independent: a local socket that fails does not keep TCP from starting, and
// the other way round. An empty list means that everything set up is listening.
QStringList ControlServer::start(
    const files::Settings& settings, const QString& databasePath, const QString& socketPath)
{
    QStringList problems;
    QString problem;
    if (socketPath.isEmpty())
        problems << QStringLiteral("no runtime folder for the control socket");
    else if (listenLocal(socketPath, &problem) != Listen::Listening)
        problems << problem;
    const int port = settings.integer(files::Setting::ControlTcpPort);
    // Port 0 means TCP is not wanted, which is no problem to report.
    if (port == 0)
        return problems;
    const QString addressText = settings.text(files::Setting::ControlTcpAddress).trimmed();
    QHostAddress address;
    if (!address.setAddress(addressText))
        problems
            << QStringLiteral("the Control address \"%1\" is no IP address; TCP control stays off").arg(addressText);
    else if (!listenTcp(address, static_cast<quint16>(port), settings, databasePath, &problem))
        problems << problem;
    return problems;
}

ControlServer::Listen ControlServer::Serving::listenLocal(const QString& path, QString* problem)
{
    // The folder comes first: access to the socket rests on nobody else being able to enter it or
    // put something at the path.
    if (!privateFolder(QFileInfo(path).absolutePath(), problem))
        return Listen::Failed;
    struct stat info { };
    // When lstat() fails, nothing is taken to be there and listen() below decides; only a socket
    // is ever removed, never a file of another kind.
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            *problem = QStringLiteral("%1 is there and is no socket; it is left alone").arg(path);
            return Listen::Failed;
        }
        // A socket file outlives a program that was killed, so its presence proves nothing. Only a
        // connection that succeeds shows that someone still listens; the caller is held up to
        // kProbeMs for the answer.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(kProbeMs)) {
            *problem = QStringLiteral(
                "another Tessara already takes requests at %1; this one takes none until that one ends")
                           .arg(path);
            return Listen::TakenByAnother;
        }
        QLocalServer::removeServer(path); // left behind by a program that has ended
    }
    // Held locally until it listens, so a failure drops the new server and leaves an earlier
    // m_local as it was.
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(path)) {
        *problem = QStringLiteral("cannot take requests at %1: %2").arg(path, server->errorString());
        return Listen::Failed;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // The lambda goes through m_local, which is set below before the event loop can deliver a
    // connection; the local pointer is empty by then. The loop takes all that are pending, since
    // one signal may stand for several.
    connect(server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_local->nextPendingConnection())
            serve(client, {});
    });
    delete m_local;
    m_local = server.release();
    return Listen::Listening;
}

bool ControlServer::Serving::listenTcp(const QHostAddress& address, quint16 port, const QString& settingsPath,
    const QString& databasePath, QString* problem)
{
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(address, port)) {
        *problem = QStringLiteral("cannot take requests on %1 port %2: %3")
                       .arg(address.toString())
                       .arg(port)
                       .arg(server->errorString());
        return false;
    }
    connect(server.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_tcp->nextPendingConnection()) {
            const QString from = client->peerAddress().toString();
            // Asked before serve(), which does the counting, so a refused connection never enters
            // m_tcpClients.
            if (const QString refusal = tcpRefusal(from, int(client->socketDescriptor())); !refusal.isEmpty()) {
                client->write(answerLine(errorAnswer(refusal)) + '\n');
                // Closes only after the buffered refusal has been written out, so the client can
                // still read why.
                client->disconnectFromHost();
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
                continue;
            }
            serve(client, from);
        }
    });
    delete m_tcp;
    m_tcp = server.release();
    // Made once, at the first port that listens; a later call keeps this thread and the checker
    // with the paths it was first given.
    if (m_tokenThread == nullptr) {
        m_tokenThread = new QThread(this);
        m_tokenThread->setObjectName(QStringLiteral("control tokens"));
        m_tokenChecker = new TokenChecker(settingsPath, databasePath);
        m_tokenChecker->moveToThread(m_tokenThread);
        // The checker is deleted as its thread finishes, so its database connection also ends on
        // the thread that opened it.
        connect(m_tokenThread, &QThread::finished, m_tokenChecker, &QObject::deleteLater);
        m_tokenThread->start();
    }
    return true;
}

void ControlServer::Serving::shutDown()
{
    // First of all, so that an answer posted from another thread during the steps below is
    // dropped.
    m_relay->end();
    if (m_tokenThread) {
        m_tokenThread->quit();
        // A token check already running is finished first; its result then goes nowhere.
        m_tokenThread->wait();
    }
    m_waiting.clear();
    // Accepted sockets are children of their server in Qt, so deleting the two servers deletes the
    // remaining connections too.
    delete std::exchange(m_local, nullptr);
    delete std::exchange(m_tcp, nullptr);
}

// The new connection is not counted yet, so comparing with >= lets exactly kMaxTcpClients be
// served at once, and kMaxPerAddress from one address.
QString ControlServer::Serving::tcpRefusal(const QString& address, int descriptor) const
{
    int total = 0;
    for (const auto& [from, count] : m_tcpClients)
        total += count;
    if (total >= kMaxTcpClients)
        return QStringLiteral("too many connections (at most %1); closed").arg(kMaxTcpClients);
    if (const auto found = m_tcpClients.find(address); found != m_tcpClients.end() && found->second >= kMaxPerAddress)
        return QStringLiteral("too many connections from %1 (at most %2); closed").arg(address).arg(kMaxPerAddress);
    // The system gives out the lowest free descriptor, so the new socket's number shows roughly
    // how many are in use. With a limit of 1024, connections are refused from descriptor 1022 -
    // kFileReserve on, which leaves the reserve for the rest of the program.
    rlimit limit{};
    // Each connection takes two handles (its socket and the answers' duplicate).
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && rlim_t(descriptor) + 2 + kFileReserve >= limit.rlim_cur)
        return QStringLiteral("too many open files to take another connection; closed");
    return {};
}

void ControlServer::Serving::serve(QIODevice* socket, const QString& address)
{
    auto client = std::make_shared<Client>();
    client->socket = socket;
    // If dup() fails, out is -1; write() and close() test for that and then send nothing.
    client->out = ::dup(int(descriptorOf(socket)));
    client->address = address;
    client->authorised = address.isEmpty(); // the local socket is the desktop user's own
    // For a TCP client this is only a placeholder: no request is dispatched before tokenChecked()
    // has put the token's name and role here.
    client->caller = {users::Channel::ControlSocket, users::desktopUser(), users::Role::Operator};
    if (!address.isEmpty()) {
        ++m_tcpClients[address];
        // Erasing an address at zero keeps the map down to those with open connections, so it does
        // not grow with every address ever seen.
        client->release = [this, address] {
            if (--m_tcpClients[address] == 0)
                m_tcpClients.erase(address);
        };
    }
    // A child of the socket, so it is deleted with it; the pointer must not be used once
    // client->socket is null.
    client->idle = new QTimer(socket);
    client->idle->setSingleShot(true);
    const auto drop = [client](const QString& reason) {
        client->write(answerLine(errorAnswer(reason)));
        client->close();
    };
    connect(client->idle, &QTimer::timeout, socket, [client, drop] {
        const qint64 waited = client->idle->interval();
        drop(client->authorised ? QStringLiteral("nothing asked for %1 ms; closed").arg(waited)
                                : QStringLiteral("no token within %1 ms; closed").arg(waited));
    });
    // The copies of client in these lambdas are what keep it alive. They go when the socket is
    // deleted, and the client with them unless m_waiting still holds it.
    connect(socket, &QIODevice::readyRead, this, [this, client] {
        if (QIODevice* device = client->socket.data(); device != nullptr && device->isOpen())
            client->buffer += device->readAll();
        next(client);
    });
    // A client may send its request and hang up at once, so what is still unread is fetched before
    // next() looks at the buffer. The flag makes this happen once.
    const auto ended = [this, client] {
        if (client->ended)
            return;
        client->ended = true;
        if (QIODevice* device = client->socket.data(); device != nullptr && device->isOpen())
            client->buffer += device->readAll();
        next(client);
    };
    if (auto* local = qobject_cast<QLocalSocket*>(socket))
        connect(local, &QLocalSocket::disconnected, this, ended);
    else
        connect(qobject_cast<QTcpSocket*>(socket), &QTcpSocket::disconnected, this, ended);
    // Before the token the shorter of the two counts, so a long authTimeout cannot stretch the
    // idle limit.
    client->idle->start(client->authorised ? idleTimeout : std::min(idleTimeout, authTimeout));
}

// Answers the client's next complete line, one at a time; at its end, the last line even
// without its line end.
void ControlServer::Serving::next(const std::shared_ptr<Client>& client)
{
    while (!client->busy && !client->closing) {
        qsizetype end = client->buffer.indexOf('\n');
        // An unfinished line is refused as soon as it is too long, so a client that never sends a
        // line end cannot make the buffer grow without bound.
        if (end < 0 && client->buffer.size() > kMaxRequestBytes) {
            client->write(
                answerLine(errorAnswer(QStringLiteral("a request is at most %1 bytes; closed").arg(kMaxRequestBytes))));
            client->close();
            break;
        }
        // Without a line end there is nothing to do yet, unless the client has ended: then
        // "status" with no line end still counts as its last request.
        if (end < 0 && (!client->ended || client->buffer.isEmpty()))
            break;
        if (end < 0)
            end = client->buffer.size();
        QByteArray line = client->buffer.left(end);
        // With "status\r\nstop\n" the line end is at 7: the line is "status\r", eight bytes are
        // removed and "stop\n" stays for the next round; the '\r' is then cut off. For a last line
        // without line end, end + 1 is past the buffer and remove() just empties it.
        client->buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        // The check above sees only unfinished lines; a long one that came together with its line
        // end is caught here. 1024 bytes pass, 1025 do not.
        if (line.size() > kMaxRequestBytes) {
            client->write(
                answerLine(errorAnswer(QStringLiteral("a request is at most %1 bytes; closed").arg(kMaxRequestBytes))));
            client->close();
            break;
        }
        // The timer went with the socket if that is gone, while lines left in the buffer are still
        // worked off.
        if (client->socket)
            client->idle->start(idleTimeout);
        // Keeps one request per client under way, so answers go out in the order of the requests.
        // Whoever brings the answer has to clear it before calling next(), or the loop would not
        // run.
        client->busy = true;
        if (!client->authorised) {
            checkToken(client, line);
            // The loop ends here because busy is set; lines sent right behind the token stay in
            // the buffer until tokenChecked().
            continue;
        }
        if (line.trimmed() == "status") { // from the published state, no round trip
            client->write(m_protocol.statusLine());
            client->busy = false;
            continue;
        }
        dispatch(client, line);
        return;
    }
    // A client that has only shut down its sending side is kept until its last answer is out.
    // While one is awaited busy holds this back, and answered() comes through here again.
    if (client->ended && !client->busy && (client->closing || client->buffer.isEmpty()))
        client->close();
}

quint64 ControlServer::Serving::wait(const std::shared_ptr<Client>& client)
{
    m_waiting.emplace(++m_lastRequest, client);
    return m_lastRequest;
}

// Finds and removes in one step, so each number is good for one answer. Null means that shutDown()
// has emptied the map meanwhile, and callers then do nothing.
std::shared_ptr<Client> ControlServer::Serving::take(quint64 request)
{
    auto found = m_waiting.extract(request);
    return found.empty() ? nullptr : std::move(found.mapped());
}

void ControlServer::Serving::dispatch(const std::shared_ptr<Client>& client, const QByteArray& line)
{
    // The lambda runs on the protocol's thread and so captures copies and the relay, never this
    // object or the client's fields. wait(client) is evaluated here, on the serving thread, the
    // only one that may touch m_waiting.
    QMetaObject::invokeMethod(
        &m_protocol,
        [protocol = &m_protocol, relay = m_relay, request = wait(client), line, caller = client->caller] {
            // The reply may come at once or, for a --wait, much later; the client stays busy until
            // then.
            protocol->run(line, caller, [relay, request](const QByteArray& answer) {
                relay->post([request, answer](Serving& serving) { serving.answered(request, answer); });
            });
        },
        Qt::QueuedConnection);
}

void ControlServer::Serving::answered(quint64 request, const QByteArray& answer)
{
    const std::shared_ptr<Client> client = take(request);
    if (!client)
        return;
    // If the connection was closed meanwhile the send merely fails, and next() takes nothing more
    // because closing is set.
    client->write(answer);
    client->busy = false;
    next(client);
}

// The whole line is taken as the token, untrimmed. The address goes along as the source of the
// attempt.
void ControlServer::Serving::checkToken(const std::shared_ptr<Client>& client, const QByteArray& token)
{
    QMetaObject::invokeMethod(
        m_tokenChecker,
        [checker = m_tokenChecker, relay = m_relay, request = wait(client), token = QString::fromUtf8(token),
            address = client->address] {
            const users::Check check = checker->check(token, address);
            relay->post([request, check](Serving& serving) { serving.tokenChecked(request, check); });
        },
        Qt::QueuedConnection);
}

void ControlServer::Serving::tokenChecked(quint64 request, const users::Check& check)
{
    const std::shared_ptr<Client> client = take(request);
    if (!client)
        return;
    if (!check.accepted()) {
        // busy stays set during the trip to the audit log, so no line behind a refused token is
        // looked at; the client waits a second time, under a new number.
        users::AuditRow row; // the token itself is never written
        row.user = client->address;
        row.channel = users::Channel::Tcp;
        row.request = QStringLiteral("token");
        row.result = users::Result::Refused;
        row.reason = check.refusal;
        // The log is the protocol's; the refusal is told once it is written.
        QMetaObject::invokeMethod(
            &m_protocol,
            [protocol = &m_protocol, relay = m_relay, row, request = wait(client)] {
                protocol->audit(row);
                relay->post([request, refusal = row.reason](Serving& serving) { serving.refused(request, refusal); });
            },
            Qt::QueuedConnection);
        return;
    }
    client->busy = false;
    // Has to be set before next(), which would otherwise take the following line for another
    // token. One token holds for the whole connection, with the role it had at this moment.
    client->authorised = true;
    client->caller = {users::Channel::Tcp, check.identity->name, check.identity->role};
    client->write(answerLine({{QStringLiteral("ok"), true}, {QStringLiteral("authorised"), true},
        {QStringLiteral("role"), users::roleName(check.identity->role)}}));
    next(client);
}

void ControlServer::Serving::refused(quint64 request, const QString& refusal)
{
    const std::shared_ptr<Client> client = take(request);
    if (!client)
        return;
    client->busy = false;
    client->write(answerLine(errorAnswer(refusal + QStringLiteral("; closed"))));
    // Closed directly and not through next(), so further lines in the buffer are not tried as
    // tokens; another attempt needs a new connection.
    client->close();
}

} // namespace tessara::control
