#pragma once

// A Mosquitto broker for the tests, on 127.0.0.1 and a free port, with its configuration
// written by the test: anonymous, or with one user in a password file, and optionally bridged
// to another broker. Ended by its own process handle.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tessara::test {

struct BrokerOptions {
    QString user = {}; // a password file with this user when set
    QString password = {};
    int bridgeToPort = 0; // forwards tessara/# both ways to the broker on this port
    // TLS only, with a certificate for 127.0.0.1 signed by a CA made for the broker (caFile()).
    bool tls = false;
};

class MosquittoBroker {
public:
    explicit MosquittoBroker(BrokerOptions options = {});
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Starts it (again, on the same port) and waits until it listens; error() says why not.
    bool start();
    // Ends it at once, as a broker that loses power; it keeps nothing.
    void stop();
    [[nodiscard]] bool isListening() const { return m_listening; }
    [[nodiscard]] const QString& error() const { return m_error; }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] const QString& configFile() const { return m_configFile; }
    // The CA that signed a TLS broker's certificate.
    [[nodiscard]] QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }

    // What a broker's configuration needs to bridge tessara/# to the one on remotePort.
    static QString bridgeLines(int remotePort);

private:
    bool writeConfig();
    // The CA and the broker's key and certificate, made with openssl.
    bool makeCertificates();

    BrokerOptions m_options;
    QTemporaryDir m_dir;
    QString m_configFile;
    QProcess m_process;
    int m_port = 0;
    bool m_listening = false;
    QString m_error;
};

// The mosquitto_pub and mosquitto_sub of mosquitto-clients, run to the end.
struct ClientRun {
    int exitCode = -1;
    QString out;
    QString err;
};
ClientRun mosquittoClient(const QString& program, const QStringList& arguments, int timeoutMs = 10000);

} // namespace tessara::test
