#pragma once

// The wall on an MQTT broker while the program runs: the bridge kept up to date with the
// session (every change of the wall, the queue, the scene and the polling, coalesced), and the
// commands that come on .../cmd run by the control protocol as an operator on the "mqtt"
// channel, so that they queue, are checked and are audited as every other way in.
//
//     auto* mqtt = new mqtt::MqttService(session, protocol, mqtt::mqttConfigOf(settings), owner);
//     mqtt->start(); // in the background; connectionChanged says how it goes

#include "core/mqtt/mqttbridge.h"
#include "core/mqtt/sessionstatus.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <set>

namespace tessara::session {
class Session;
}
namespace tessara::control {
class ControlProtocol;
}

namespace tessara::mqtt {

class MqttService : public QObject {
    Q_OBJECT

public:
    MqttService(
        session::Session& session, control::ControlProtocol& protocol, MqttConfig config, QObject* parent = nullptr);

    // Starts connecting in the background; false when the settings cannot work (statusText()).
    bool start();
    [[nodiscard]] bool isConnected() const { return m_bridge.isConnected(); }
    // "MQTT: connected to HOST:PORT" or "MQTT: not connected to HOST:PORT: REASON"
    [[nodiscard]] QString statusText() const { return m_bridge.statusText(); }

Q_SIGNALS:
    void connectionChanged(bool connected, const QString& status);

private:
    void runRequest(const QString& request, const MqttBridge::Reply& reply);
    void refreshState();
    void refreshScenes();
    void report(bool connected, const QString& status);

    session::Session& m_session;
    control::ControlProtocol& m_protocol;
    MqttBridge m_bridge;
    QTimer m_stateChange; // one reading for a burst of changes
    std::set<quint64> m_queued;
    int m_lastNotSent = 0;
    QString m_reported;
};

} // namespace tessara::mqtt
