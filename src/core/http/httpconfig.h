#pragma once

// Where the HTTP interface listens, from the settings file's [Http] section: off until Port is
// set, on Address (127.0.0.1 unless set). With Certificate and Key (PEM files) it serves
// HTTPS only; on any address but loopback it needs them, and without them it does not listen.

#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace tessara::files {
class Settings;
}

namespace tessara::http {

struct HttpConfig {
    int port = 0; // 0: off
    QString address = QStringLiteral("127.0.0.1");
    QString certificateFile;
    QString keyFile;

    [[nodiscard]] bool enabled() const { return port != 0; }
};

HttpConfig httpConfigOf(const files::Settings& settings);

// What the server listens with: the address, and TLS when it serves HTTPS.
struct ListenPlan {
    QHostAddress address;
    quint16 port = 0;
    std::optional<QSslConfiguration> tls;
};

// The plan for the configuration, or nothing with *problem saying why it must not listen
// (no IP address, a certificate or key that cannot be read, no certificate off loopback).
std::optional<ListenPlan> listenPlanOf(const HttpConfig& config, QString* problem);

} // namespace tessara::http
