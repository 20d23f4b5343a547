#pragma once

// One connection to an MQTT broker on libmosquitto's own network thread: it connects in the
// background, tries again with a growing pause when the broker cannot be reached or drops it,
// and hands what happens back to the thread that owns it through queued signals. Nothing it
// does waits on the network in the caller's thread.

#include "core/mqtt/mqttconfig.h"

#include <QByteArray>
#include <QObject>
#include <QString>

struct mosquitto;
struct mosquitto_message;

namespace tessara::mqtt {

struct LastWill {
    QString topic; // none when empty
    QByteArray payload;
};

class MqttConnection : public QObject {
    Q_OBJECT

public:
    // clientId empty: the library makes a fresh one.
    MqttConnection(BrokerAddress broker, QString clientId, LastWill will = {}, QObject* parent = nullptr);
    ~MqttConnection() override;
    MqttConnection(const MqttConnection&) = delete;
    MqttConnection& operator=(const MqttConnection&) = delete;

    // Starts connecting; false (and error() says why) when the connection cannot even be
    // tried: an unusable setting or a CA file that cannot be read. A broker that does not
    // answer yet is tried again in the background.
    bool start();
    [[nodiscard]] bool isConnected() const { return m_connected; }
    // Why the last attempt failed or the broker went away, in words; empty while connected.
    [[nodiscard]] const QString& error() const { return m_error; }

    // QoS 1. Dropped (false) while not connected: whoever publishes state publishes it again
    // on `connected`.
    bool publish(const QString& topic, const QByteArray& payload, bool retain);
    // Taken again by itself after every reconnect.
    void subscribe(const QString& pattern);

Q_SIGNALS:
    void connected();
    // The reason in words: the broker's CONNACK answer, the socket's error, or "connection lost".
    void disconnected(const QString& reason);
    void messageReceived(const QString& topic, const QByteArray& payload, bool retained);

private:
    static void onConnect(mosquitto* client, void* self, int code);
    static void onDisconnect(mosquitto* client, void* self, int code);
    static void onMessage(mosquitto* client, void* self, const mosquitto_message* message);
    void setConnected();
    void setDisconnected(const QString& reason);
    void subscribeAll();

    BrokerAddress m_broker;
    LastWill m_will;
    mosquitto* m_client = nullptr;
    bool m_looping = false;
    bool m_connected = false;
    QString m_error;
    QStringList m_patterns;
};

} // namespace tessara::mqtt
