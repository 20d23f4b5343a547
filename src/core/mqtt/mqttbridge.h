#pragma once

// The wall on an MQTT broker: tessara/SITE/WALL/availability ("online", "offline" as the last
// will), .../state and .../scenes (retained, QoS 1, at most a few publications a second),
// Home Assistant discovery, and commands on .../cmd answered on .../reply.
//
// A command is one request line of the control protocol, or the envelope
// {"id": "...", "request": "scene recall 3"}; the reply carries the same id. A command whose
// id was seen lately runs once, and the repeat gets the first reply. The bridge does not know
// the request grammar: it hands each request to the handler it is given.

#include "core/mqtt/discovery.h"
#include "core/mqtt/mqttconfig.h"
#include "core/mqtt/publishthrottle.h"
#include "core/mqtt/recentrequests.h"
#include "core/mqtt/wallstatus.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace tessara::mqtt {

class MqttConnection;

class MqttBridge : public QObject {
    Q_OBJECT

public:
    // The answer line, as the control protocol words it, and whether the request was taken (not
    // refused); call it once, on the bridge's thread.
    using Reply = std::function<void(const QString& answer, bool taken)>;
    using RequestHandler = std::function<void(const QString& request, Reply reply)>;

    static constexpr qint64 kPublishIntervalMs = 250;

    explicit MqttBridge(MqttConfig config, QObject* parent = nullptr, PublishThrottle::Clock clock = {});
    ~MqttBridge() override;
    MqttBridge(const MqttBridge&) = delete;
    MqttBridge& operator=(const MqttBridge&) = delete;

    void setRequestHandler(RequestHandler handler) { m_handler = std::move(handler); }
    // Starts connecting in the background; false when the settings cannot work (error()).
    bool start();
    [[nodiscard]] bool isConnected() const;
    // "connected to HOST:PORT" or "not connected to HOST:PORT: REASON"
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] const MqttConfig& config() const { return m_config; }

    // Published (coalesced) when it differs from what was published last.
    void setState(const WallStatus& status);
    void setScenes(const std::vector<SceneEntry>& scenes);

Q_SIGNALS:
    void connectionChanged(bool connected, const QString& status);

private:
    void onConnected();
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void runCommand(const QString& id, const QString& request);
    void sendReply(const QString& id, bool ok, const QString& answer);
    void schedulePublish();
    void publishChanges();
    void publishAll();
    [[nodiscard]] QString topic(const char* leaf) const;

    MqttConfig m_config;
    MqttConnection* m_connection;
    RequestHandler m_handler;
    RecentRequests m_recent;
    PublishThrottle m_throttle;
    QTimer m_publishTimer;
    WallStatus m_status;
    std::vector<SceneEntry> m_scenes;
    bool m_stateDirty = true;
    bool m_scenesDirty = true;
};

} // namespace tessara::mqtt
