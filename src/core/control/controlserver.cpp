#include "core/control/controlserver.h"

#include "core/files/settings.h"
#include "core/system/adminpassword.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace tessara::control {

namespace {

// How long a socket left at the path gets to show that a program still answers there.
constexpr int kProbeMs = 1000;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The socket's folder: ours, 0700, created when missing.
bool privateFolder(const QString& folder, QString* problem)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = QStringLiteral("cannot create %1: %2").arg(folder, systemError());
        return false;
    }
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        *problem = QStringLiteral("%1 is not a folder of this user; no control socket").arg(folder);
        return false;
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        *problem = QStringLiteral("cannot make %1 private: %2").arg(folder, systemError());
        return false;
    }
    return true;
}

void closeClient(QIODevice* client)
{
    if (auto* local = qobject_cast<QLocalSocket*>(client))
        local->disconnectFromServer();
    else if (auto* tcp = qobject_cast<QTcpSocket*>(client))
        tcp->disconnectFromHost();
}

} // namespace

QString controlSocketPath()
{
    // $XDG_RUNTIME_DIR, or the private folder Qt falls back to (and says so) without it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(QStringLiteral("tessara/control"));
}

ControlServer::ControlServer(ControlProtocol& protocol, QObject* parent)
    : QObject(parent)
    , m_protocol(protocol)
{
}

// The servers close first: the local one removes its socket file.
ControlServer::~ControlServer()
{
    delete m_local;
    delete m_tcp;
}

ControlServer::Listen ControlServer::listenLocal(const QString& path, QString* problem)
{
    if (!privateFolder(QFileInfo(path).absolutePath(), problem))
        return Listen::Failed;
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            *problem = QStringLiteral("%1 is there and is no socket; it is left alone").arg(path);
            return Listen::Failed;
        }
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
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(path)) {
        *problem = QStringLiteral("cannot take requests at %1: %2").arg(path, server->errorString());
        return Listen::Failed;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    connect(server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_local->nextPendingConnection())
            serve(client, false);
    });
    m_local = server.release();
    m_socketPath = path;
    return Listen::Listening;
}

bool ControlServer::listenTcp(const QHostAddress& address, quint16 port, const QString& tokenHash, QString* problem)
{
    if (tokenHash.isEmpty()) {
        *problem = QStringLiteral("control over TCP needs a token; set one with tessara-ctl set-token");
        return false;
    }
    if (!tokenHash.startsWith(QLatin1String("$y$"))) {
        *problem = QStringLiteral("the Control token is not one tessara-ctl set-token wrote; TCP control stays off");
        return false;
    }
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(address, port)) {
        *problem = QStringLiteral("cannot take requests on %1 port %2: %3")
                       .arg(address.toString())
                       .arg(port)
                       .arg(server->errorString());
        return false;
    }
    connect(server.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_tcp->nextPendingConnection())
            serve(client, true);
    });
    m_tcp = server.release();
    m_tokenHash = tokenHash;
    return true;
}

QStringList ControlServer::start(const files::Settings& settings, const QString& socketPath)
{
    QStringList problems;
    QString problem;
    if (socketPath.isEmpty())
        problems << QStringLiteral("no runtime folder for the control socket");
    else if (listenLocal(socketPath, &problem) != Listen::Listening)
        problems << problem;
    const int port = settings.integer(files::Setting::ControlTcpPort);
    if (port == 0)
        return problems;
    const QString addressText = settings.text(files::Setting::ControlTcpAddress).trimmed();
    QHostAddress address;
    if (!address.setAddress(addressText))
        problems
            << QStringLiteral("the Control address \"%1\" is no IP address; TCP control stays off").arg(addressText);
    else if (!listenTcp(address, static_cast<quint16>(port), settings.text(files::Setting::ControlToken), &problem))
        problems << problem;
    return problems;
}

quint16 ControlServer::tcpPort() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

namespace {

struct ClientState {
    QByteArray buffer;
    bool authorised = false;
    bool closing = false;
};

} // namespace

void ControlServer::serve(QIODevice* client, bool needsToken)
{
    auto state = std::make_shared<ClientState>();
    state->authorised = !needsToken;
    auto* idle = new QTimer(client);
    idle->setSingleShot(true);
    const auto drop = [client, state](const QString& reason) {
        state->closing = true;
        client->write(answerLine(errorAnswer(reason)) + '\n');
        closeClient(client);
    };
    connect(idle, &QTimer::timeout, client, [drop, timeout = m_idleTimeout] {
        drop(QStringLiteral("nothing asked for %1 ms; closed").arg(timeout.count()));
    });
    connect(client, &QIODevice::readyRead, client, [this, client, state, idle, drop] {
        const QPointer<QIODevice> alive(client);
        const auto keep = state; // a request may run a message's event loop, in which the client can go
        keep->buffer += client->readAll();
        while (alive && !keep->closing) {
            const qsizetype end = keep->buffer.indexOf('\n');
            if (end < 0) {
                if (keep->buffer.size() > kMaxRequestBytes)
                    drop(QStringLiteral("a request is at most %1 bytes; closed").arg(kMaxRequestBytes));
                return;
            }
            QByteArray line = keep->buffer.left(end);
            keep->buffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.size() > kMaxRequestBytes) {
                drop(QStringLiteral("a request is at most %1 bytes; closed").arg(kMaxRequestBytes));
                return;
            }
            idle->start(m_idleTimeout);
            if (!keep->authorised) {
                if (!system::matchesHash(QString::fromUtf8(line), m_tokenHash)) {
                    drop(QStringLiteral("wrong token; closed"));
                    return;
                }
                keep->authorised = true;
                client->write(answerLine({{QStringLiteral("ok"), true}, {QStringLiteral("authorised"), true}}) + '\n');
                continue;
            }
            const QByteArray answer = m_protocol.run(line);
            if (alive)
                client->write(answer + '\n');
        }
    });
    if (auto* local = qobject_cast<QLocalSocket*>(client))
        connect(local, &QLocalSocket::disconnected, local, &QObject::deleteLater);
    else if (auto* tcp = qobject_cast<QTcpSocket*>(client))
        connect(tcp, &QTcpSocket::disconnected, tcp, &QObject::deleteLater);
    idle->start(m_idleTimeout);
}

} // namespace tessara::control
