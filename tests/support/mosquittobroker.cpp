/*
 * Runs a mosquitto process on a loopback port that is picked once, at construction, with its
 * configuration, password file and certificates in the object's own temporary folder. start() ends
 * any earlier process, writes the configuration anew and leaves the launch and the wait to
 * startListening(), which the ser2net helper shares. Since port and folder last as long as the
 * object, stop() followed by start() brings the broker back at the same address. mosquittoClient()
 * runs the command line tools to their end, and writeConfig() uses it too, to make the password
 * file.
 */
#include "support/mosquittobroker.h"

#include "support/ser2net.h"

#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace tessara::test {

namespace {

QString findProgram(const QString& name)
{
    // Given folders, findExecutable looks in these alone and not in PATH; the result is empty when
    // neither has the program.
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

} // namespace

MosquittoBroker::MosquittoBroker(BrokerOptions options)
    : m_options(std::move(options))
    , m_port(freeTcpPort())
{
    // The result is dropped here, so a test has to ask isListening() before it uses the broker.
    start();
}

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

QString MosquittoBroker::bridgeLines(int remotePort)
{
    // Messages under tessara/ cross in both directions, those under homeassistant/ only from this
    // broker to the remote one, both at QoS 1. A lost link is tried again after one second.
    return QStringLiteral("connection site-link\n"
                          "address 127.0.0.1:%1\n"
                          "topic tessara/# both 1\n"
                          "topic homeassistant/# out 1\n"
                          "restart_timeout 1\n")
        .arg(remotePort);
}

// Made once for the broker's life, so that a restart keeps its CA.
bool MosquittoBroker::makeCertificates()
{
    // server.pem is the output of the last step, so its presence stands for the whole set.
    if (QFile::exists(m_dir.filePath(QStringLiteral("server.pem"))))
        return true;
    const auto file = [this](const char* name) { return m_dir.filePath(QLatin1String(name)); };
    // The order matters: the first step makes the self-signed CA, the second the server's key and
    // request, and the third signs that request with the CA. -nodes leaves the keys without a
    // passphrase, which nobody could type here.
    const QList<QStringList> steps{
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
            QStringLiteral("/CN=Test broker CA"), QStringLiteral("-keyout"), file("ca.key"), QStringLiteral("-out"),
            file("ca.pem")},
        {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), file("server.key"),
            QStringLiteral("-out"), file("server.csr")},
        {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), file("server.csr"),
            QStringLiteral("-CA"), file("ca.pem"), QStringLiteral("-CAkey"), file("ca.key"),
            QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
            file("san.ext"), QStringLiteral("-out"), file("server.pem")},
    };
    QFile san(file("san.ext"));
    if (!san.open(QIODevice::WriteOnly) || san.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n") < 0) {
        m_error = QStringLiteral("cannot write ") + san.fileName();
        return false;
    }
    // Closing flushes the text to disk, where the x509 step reads it.
    san.close();
    for (const QStringList& step : steps) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), step);
        // An openssl that cannot be started fails this wait as well.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            m_error = QStringLiteral("openssl %1 failed: %2")
                          .arg(step.first(), QString::fromLocal8Bit(openssl.readAllStandardError()));
            return false;
        }
    }
    return true;
}

bool MosquittoBroker::writeConfig()
{
    QString config = QStringLiteral("listener %1 127.0.0.1\npersistence false\n").arg(m_port);
    if (m_options.tls) {
        if (!makeCertificates())
            return false;
        config += QStringLiteral("cafile %1\ncertfile %2\nkeyfile %3\n")
                      .arg(caFile(), m_dir.filePath(QStringLiteral("server.pem")),
                          m_dir.filePath(QStringLiteral("server.key")));
    }
    // Run as root, it would become the "mosquitto" user, who cannot read the test's folder.
    if (::geteuid() == 0)
        config += QStringLiteral("user root\n");
    if (m_options.user.isEmpty()) {
        config += QStringLiteral("allow_anonymous true\n");
    } else {
        const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
        // -c creates the file afresh on each start, and -b takes the password from the arguments
        // instead of prompting for it.
        const ClientRun made = mosquittoClient(QStringLiteral("mosquitto_passwd"),
            {QStringLiteral("-c"), QStringLiteral("-b"), passwords, m_options.user, m_options.password});
        if (made.exitCode != 0) {
            m_error = QStringLiteral("mosquitto_passwd failed: ") + made.err;
            return false;
        }
        config += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords);
    }
    if (m_options.bridgeToPort != 0)
        config += bridgeLines(m_options.bridgeToPort);
    m_configFile = m_dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(m_configFile);
    // The file is flushed and closed when it goes out of scope, before start() launches the broker
    // that reads it.
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write ") + m_configFile;
        return false;
    }
    return true;
}

bool MosquittoBroker::start()
{
    // The old process must be gone first, as it holds both the port and m_process.
    stop();
    const QString program = findProgram(QStringLiteral("mosquitto"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("mosquitto is not installed (scripts/setup installs it)");
        return false;
    }
    if (!m_dir.isValid() || !writeConfig())
        return false;
    // An empty text means success, so this also clears the error of an earlier attempt.
    m_error = startListening(m_process, program, {QStringLiteral("-c"), m_configFile}, m_port);
    m_listening = m_error.isEmpty();
    return m_listening;
}

void MosquittoBroker::stop()
{
    m_listening = false;
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waiting reaps the process, so that start() can use the port and m_process again.
    m_process.waitForFinished(5000);
}

ClientRun mosquittoClient(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(findProgram(program), arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
    }
    // A client killed at the timeout did not exit normally and so gives -1, along with what it had
    // printed until then.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace tessara::test
