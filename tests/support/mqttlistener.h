#pragma once

// A client of the test's own on a test broker: it keeps every message of its patterns and
// publishes what the test sends. For tests that link the core.

#include "core/mqtt/mqttconnection.h"
#include "support/mosquittobroker.h"

#include <QList>
#include <QStringList>

#include <utility>

namespace tessara::test {

inline mqtt::BrokerAddress loopback(int port)
{
    mqtt::BrokerAddress broker;
    broker.host = QStringLiteral("127.0.0.1");
    broker.port = port;
    return broker;
}

class MqttListener {
public:
    MqttListener(const MosquittoBroker& broker, const QStringList& patterns)
        : m_connection(loopback(broker.port()), {})
    {
        for (const QString& pattern : patterns)
            m_connection.subscribe(pattern);
        QObject::connect(&m_connection, &mqtt::MqttConnection::messageReceived, &m_connection,
            [this](const QString& topic, const QByteArray& payload) {
                messages.append({topic, payload});
            });
        m_connection.start();
    }
    [[nodiscard]] bool isConnected() const { return m_connection.isConnected(); }
    [[nodiscard]] QList<QByteArray> payloadsOn(const QString& topic) const
    {
        QList<QByteArray> payloads;
        for (const auto& [t, payload] : messages) {
            if (t == topic)
                payloads.append(payload);
        }
        return payloads;
    }
    bool publish(const QString& topic, const QByteArray& payload)
    {
        return m_connection.publish(topic, payload, false);
    }

    QList<std::pair<QString, QByteArray>> messages;

private:
    mqtt::MqttConnection m_connection;
};

} // namespace tessara::test
