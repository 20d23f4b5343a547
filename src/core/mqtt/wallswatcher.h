#pragma once

// Every wall on a broker, from the retained tessara/+/+/state and tessara/+/+/availability:
// its site and name, whether it is online, its current scene and power, and whether it takes
// commands.

#include "core/mqtt/mqttconfig.h"

#include <QObject>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace tessara::mqtt {

class MqttConnection;

struct WallEntry {
    QString site;
    QString wall;
    bool online = false;
    bool hasState = false;
    int currentScene = 0;
    QString power = QStringLiteral("unknown");
    bool allowsCommands = false;

    // tessara/SITE/WALL
    [[nodiscard]] QString topicRoot() const;
};

class WallsWatcher : public QObject {
    Q_OBJECT

public:
    explicit WallsWatcher(BrokerAddress broker, QObject* parent = nullptr);
    ~WallsWatcher() override;
    WallsWatcher(const WallsWatcher&) = delete;
    WallsWatcher& operator=(const WallsWatcher&) = delete;

    bool start();
    [[nodiscard]] bool isConnected() const;
    [[nodiscard]] QString error() const;
    // Sorted by site, then wall.
    [[nodiscard]] std::vector<WallEntry> walls() const;
    // Sends one request line to another wall's .../cmd with a fresh id, and listens for its
    // reply; the id, or empty while not connected.
    QString sendRequest(const WallEntry& wall, const QString& request);

Q_SIGNALS:
    void connected();
    void disconnected(const QString& reason);
    void wallsChanged();
    // The answer to a request this watcher sent; `taken` is false when the wall refused it.
    void replyReceived(const QString& id, const QString& answer, bool taken);

private:
    void onMessage(const QString& topic, const QByteArray& payload);
    void onReply(const QByteArray& payload);

    MqttConnection* m_connection;
    std::map<std::pair<QString, QString>, WallEntry> m_walls;
    QStringList m_pending; // ids sent and not answered yet
};

} // namespace tessara::mqtt
