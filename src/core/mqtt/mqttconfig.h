#pragma once

// What the MQTT bridge needs to know, as plain values: the broker, the login, TLS, and the
// names that make the wall's topics (tessara/SITE/WALL/...).

#include <QString>

namespace tessara::files {
class Settings;
}

namespace tessara::mqtt {

constexpr int kDefaultPort = 1883;

struct BrokerAddress {
    QString host;
    int port = kDefaultPort;
    QString user;
    QString password; // a secret: never logged, never shown
    QString caFile;   // TLS with this CA when set
};

struct MqttConfig {
    BrokerAddress broker;
    QString site; // empty: the host name
    QString wall; // empty: "wall"
    bool allowCommands = false;

    [[nodiscard]] bool enabled() const { return !broker.host.isEmpty(); }
    // The names as they go into topics: never empty, no '/', '+', '#' or control characters.
    [[nodiscard]] QString siteName() const;
    [[nodiscard]] QString wallName() const;
    // tessara/SITE/WALL
    [[nodiscard]] QString topicRoot() const;
};

// A name made safe to stand as one level of a topic: what would change the topic's meaning
// ('/', '+', '#', control characters) becomes '_'; an empty name becomes the fallback.
QString topicLevel(const QString& name, const QString& fallback);

// The [Mqtt] section of the settings file.
MqttConfig mqttConfigOf(const files::Settings& settings);

} // namespace tessara::mqtt
