/*
 * Puts a serial device on a loopback TCP port by running ser2net, so that a test can reach it over
 * RFC 2217. The constructor picks a port, passes the configuration as an argument and waits for
 * the server; a failure leaves its reason in m_error. freeTcpPort() and startListening() know
 * nothing of ser2net and serve the Mosquitto broker as well.
 */
#include "support/ser2net.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessara::test {

int freeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which makes bind() choose a free one; getsockname() then tells which.
    // The socket is closed again because the server has to bind the port itself.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// From the kernel's socket tables, so that asking does not take the server's one connection.
bool listeningOn(int port)
{
    // The tables write a port as four upper-case hex digits after a colon: 1883 becomes ":075B".
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Field 1 is the local address and field 3 the state, so a client connected to the
            // port does not count. The size check skips the empty last line.
            if (fields.size() > 3 && fields[1].endsWith(local) && fields[3] == "0A") // 0A: listening
                return true;
        }
    }
    return false;
}

Ser2net::Ser2net(const std::string& device)
{
    const QString program = QStandardPaths::findExecutable(
        QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (program.isEmpty()) {
        m_error = QStringLiteral("ser2net is not installed (scripts/setup installs it)");
        return;
    }
    m_port = freeTcpPort();
    // '#' starts a new line of the configuration.
    const QString config = QStringLiteral("connection: &bus#"
                                          "  accepter: telnet(rfc2217),tcp,127.0.0.1,%1#"
                                          "  connector: serialdev,%2,9600n81,local#"
                                          "  options:#"
                                          "    kickolduser: true")
                               .arg(m_port)
                               .arg(QString::fromStdString(device));
    // -n keeps ser2net from detaching, so m_process remains the handle of the server itself; -Y
    // takes the configuration from the argument instead of a file.
    m_error = startListening(
        m_process, program, {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-Y"), config}, m_port);
    m_listening = m_error.isEmpty();
}

QString startListening(QProcess& process, const QString& program, const QStringList& arguments, int port)
{
    // Its words (ser2net's notice that it has no mDNS here, on every start) are told only
    // when it fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    QElapsedTimer clock;
    clock.start();
    // Looks every 10 ms for up to 10 seconds. The test is against NotRunning because without an
    // event loop the state may still be Starting.
    while (process.state() != QProcess::NotRunning && !listeningOn(port) && clock.elapsed() < 10000)
        QThread::msleep(10);
    // The loop ends for several reasons, so both conditions are checked once more.
    if (process.state() != QProcess::NotRunning && listeningOn(port))
        return {};
    return QStringLiteral("%1 did not listen on port %2: %3")
        .arg(QFileInfo(program).fileName())
        .arg(port)
        .arg(QString::fromLocal8Bit(process.readAll()));
}

Ser2net::~Ser2net()
{
    stop();
}

std::string Ser2net::address() const
{
    return "rfc2217://127.0.0.1:" + std::to_string(m_port);
}

void Ser2net::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits for the end, so that the device and the port are released on return.
    m_process.waitForFinished(5000);
}

} // namespace tessara::test
