#pragma once

// Serves the control requests (see controlprotocol.h) to other programs: on a local socket,
// $XDG_RUNTIME_DIR/tessara/control (the folder 0700, the socket 0600), and, when the settings
// file's Control section gives a port and a token, on TCP bound to the configured address.
// A TCP connection sends a token as its first line (the [Control] token, an operator's, or
// one made with tessara-ctl add-token, with its role); a wrong one is refused and closed, and
// after three wrong ones from an address each try from it waits. Tokens are checked on a
// thread of their own. Requests are answered in order, each before the next is read; a client
// that half-closes, or whose last line has no line end, still gets every answer.
//
// The sockets are served on a thread of the server's own: status is answered there from the
// line the protocol publishes, every other request runs on the protocol's thread and its answer
// comes back. The protocol must outlive the server.
//
// Several clients are served at once; a client idle for longer than the idle timeout, or one
// that sends a line over kMaxRequestBytes, is told so and dropped. TCP takes at most
// kMaxTcpClients connections, kMaxPerAddress from one address, closes one that has sent no
// good token within kAuthTimeout, and no connection is taken while fewer than kFileReserve
// file handles are left below the process's limit (they are kept for saving).

#include "core/control/controlprotocol.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QThread;

namespace tessara::control {

// $XDG_RUNTIME_DIR/tessara/control; empty when the system gives no runtime folder at all.
QString controlSocketPath();

class ControlServer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kIdleTimeout{30000};
    static constexpr std::chrono::milliseconds kAuthTimeout{5000};
    static constexpr int kMaxTcpClients = 64;
    static constexpr int kMaxPerAddress = 8;
    static constexpr int kFileReserve = 64;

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
    // Listens on address:port; each connection must first send a token, checked against the
    // settings file's [Control] token (a salted hash, see system::hashPassword) and the tokens
    // of the database at databasePath. Without a [Control] hash TCP stays off.
    bool listenTcp(const QHostAddress& address, quint16 port, const files::Settings& settings,
        const QString& databasePath, QString* problem);
    // The local socket and, when the settings turn it on, TCP; what went wrong, one line each.
    QStringList start(
        const files::Settings& settings, const QString& databasePath, const QString& socketPath = controlSocketPath());

    [[nodiscard]] quint16 tcpPort() const { return m_tcpPort; }
    // For the connections taken from now on.
    void setIdleTimeout(std::chrono::milliseconds timeout);
    void setAuthTimeout(std::chrono::milliseconds timeout);

    class Serving;

private:
    // Runs work on the serving thread and returns when it has run.
    void onServingThread(const std::function<void()>& work);

    QThread* m_thread = nullptr;
    Serving* m_serving = nullptr; // lives on m_thread
    quint16 m_tcpPort = 0;
};

} // namespace tessara::control
