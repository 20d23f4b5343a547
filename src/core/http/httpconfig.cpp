/*
 * Turns the [Http] settings into a plan for listening, or into one line saying why nothing may
 * listen. httpConfigOf() only copies and trims the settings; listenPlanOf() judges them. When a
 * certificate or key is named, it calls tlsOf(), which reads both PEM files through readPem() and
 * builds the TLS configuration. A step that fails writes *problem and returns nothing, and its
 * caller stops there.
 */
#include "core/http/httpconfig.h"

#include "core/files/settings.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace tessara::http {

namespace {

// PEM files are small; a larger one is no certificate or key of ours.
constexpr qint64 kMaxPemBytes = 1 << 20;

std::optional<QByteArray> readPem(const QString& path, const char* what, QString* problem)
{
    QFile file(path);
    // A file over the limit opens without error, so file.error() is NoError and the message ends
    // after the path; a missing file gets the system's reason appended. One of exactly 1048576
    // bytes still passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPemBytes) {
        *problem = QStringLiteral("the HTTP %1 %2 cannot be read%3")
                       .arg(QLatin1String(what), path,
                           file.error() != QFile::NoError ? QStringLiteral(": ") + file.errorString() : QString());
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QSslConfiguration> tlsOf(const HttpConfig& config, QString* problem)
{
    const auto certificateText = readPem(config.certificateFile, "certificate", problem);
    if (!certificateText)
        return std::nullopt;
    const auto keyText = readPem(config.keyFile, "key", problem);
    if (!keyText)
        return std::nullopt;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certificateText, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull()) {
        *problem = QStringLiteral("the HTTP certificate %1 holds no PEM certificate").arg(config.certificateFile);
        return std::nullopt;
    }
    QSslKey key;
    // QSslKey has to be told the algorithm and comes out null when the text does not fit it, so
    // the kinds are tried in turn: an EC key fails as RSA and is taken on the second round. No
    // passphrase is given, so an encrypted key stays null.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(*keyText, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        // The key's contents are a secret: the message names the file only.
        *problem = QStringLiteral("the HTTP key %1 holds no unencrypted PEM private key").arg(config.keyFile);
        return std::nullopt;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients prove themselves by token, not certificate
    return tls;
}

} // namespace

HttpConfig httpConfigOf(const files::Settings& settings)
{
    return {.port = settings.integer(files::Setting::HttpPort),
        .address = settings.text(files::Setting::HttpAddress).trimmed(),
        .certificateFile = settings.text(files::Setting::HttpCertificate).trimmed(),
        .keyFile = settings.text(files::Setting::HttpKey).trimmed()};
}

std::optional<ListenPlan> listenPlanOf(const HttpConfig& config, QString* problem)
{
    ListenPlan plan;
    plan.port = static_cast<quint16>(config.port);
    // Takes literal addresses only and looks up no names: "::1" passes, "localhost" is refused.
    if (!plan.address.setAddress(config.address)) {
        *problem = QStringLiteral("the HTTP address \"%1\" is no IP address; HTTP stays off").arg(config.address);
        return std::nullopt;
    }
    const bool certificateGiven = !config.certificateFile.isEmpty() || !config.keyFile.isEmpty();
    if (!certificateGiven) {
        if (plan.address.isLoopback())
            return plan;
        *problem = QStringLiteral("HTTP on %1 is reachable from other machines and needs [Http] Certificate and "
                                  "Key (PEM files) to serve HTTPS; HTTP stays off")
                       .arg(config.address);
        return std::nullopt;
    }
    if (config.certificateFile.isEmpty() || config.keyFile.isEmpty()) {
        *problem = QStringLiteral("HTTPS needs both [Http] Certificate and Key; HTTP stays off");
        return std::nullopt;
    }
    QString why;
    plan.tls = tlsOf(config, &why);
    if (!plan.tls) {
        *problem = why + QStringLiteral("; HTTP stays off");
        return std::nullopt;
    }
    return plan;
}

} // namespace tessara::http
