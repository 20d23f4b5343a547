#pragma once

// Serves the control requests (see controlprotocol.h) to other programs: on a local socket,
// $XDG_RUNTIME_DIR/tessara/control (the folder 0700, the socket 0600), and, when the settings
// file's Control section gives a port and a token, on TCP bound to the configured address.
// A TCP connection sends the token as its first line; a wrong one is refused and closed.
// Several clients are served at once; a client idle for longer than the idle timeout, or one
// that sends a line over kMaxRequestBytes, is told so and dropped.

#include "core/control/controlprotocol.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QIODevice;
class QLocalServer;
class QTcpServer;

namespace tessara::control {

// $XDG_RUNTIME_DIR/tessara/control; empty when the system gives no runtime folder at all.
QString controlSocketPath();

class ControlServer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kIdleTimeout{30000};

    explicit ControlServer(ControlProtocol& protocol, QObject* parent = nullptr);
    ~ControlServer() override;

    enum class Listen {
        Listening,
        TakenByAnother, // another running program answers there: its socket is left alone
        Failed,
    };
    // Listens at path, creating its folder 0700. A socket left by a program that has ended is
    // replaced; anything else at the path is left alone. *problem says why it does not listen.
    Listen listenLocal(const QString& path, QString* problem);
    // Listens on address:port; each connection must first send the token whose salted hash is
    // tokenHash (see system::hashPassword). Without a hash TCP stays off.
    bool listenTcp(const QHostAddress& address, quint16 port, const QString& tokenHash, QString* problem);
    // The local socket and, when the settings turn it on, TCP; what went wrong, one line each.
    QStringList start(const files::Settings& settings, const QString& socketPath = controlSocketPath());

    [[nodiscard]] quint16 tcpPort() const;
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }

private:
    void serve(QIODevice* client, bool needsToken);

    ControlProtocol& m_protocol;
    QLocalServer* m_local = nullptr;
    QTcpServer* m_tcp = nullptr;
    QString m_tokenHash;
    QString m_socketPath;
    std::chrono::milliseconds m_idleTimeout = kIdleTimeout;
};

} // namespace tessara::control
