#pragma once

// One connection to an MQTT broker on a network thread of its own: it connects in the
// background (the name lookup too), tries again with a growing pause (1 s, 2 s, ... 30 s) when
// the broker cannot be reached or drops it, and hands what happens back to the thread that
// owns it through queued signals. Nothing it does waits on the network in the owner's thread.

#include "core/mqtt/mqttconfig.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mosquitto;
struct mosquitto_message;

namespace tessara::mqtt {

struct MosquittoApi;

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
    void run();
    [[nodiscard]] QString failureText(int code) const;
    // Waits the back-off pause; false when the connection is being closed.
    bool pause(int seconds);

    BrokerAddress m_broker;
    LastWill m_will;
    const MosquittoApi* m_api = nullptr; // null when the library could not be loaded
    mosquitto* m_client = nullptr;
    QByteArray m_host;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_reached = false; // this attempt got the broker's yes
    bool m_connected = false;
    QString m_error;
    QStringList m_patterns;
};

} // namespace tessara::mqtt
