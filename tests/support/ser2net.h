#pragma once

// A serial device server for the tests: ser2net, serving one pseudo-terminal over Telnet with
// the COM-PORT-OPTION on a free local TCP port. The program connects to address(); the test
// reads the line at the pseudo-terminal.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace tessara::test {

// A local TCP port nothing listens on at the moment of asking.
int freeTcpPort();
// Whether something listens on the local TCP port.
bool listeningOn(int port);
// Starts the server process and waits up to 10 s until it listens on the port; an empty
// answer when it does, else why not (with what the process said).
QString startListening(QProcess& process, const QString& program, const QStringList& arguments, int port);

class Ser2net {
public:
    // Starts the server for the device and waits until it listens; error() says why not.
    explicit Ser2net(const std::string& device);
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    [[nodiscard]] bool isListening() const { return m_listening; }
    [[nodiscard]] const QString& error() const { return m_error; }
    [[nodiscard]] int port() const { return m_port; }
    // rfc2217://127.0.0.1:PORT
    [[nodiscard]] std::string address() const;
    // Ends the server at once, as a device server that loses power.
    void stop();

private:
    QProcess m_process;
    int m_port = 0;
    bool m_listening = false;
    QString m_error;
};

} // namespace tessara::test
