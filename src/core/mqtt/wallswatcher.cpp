/*
 * Follows the walls of a broker and sends them requests over one connection. Incoming messages
 * pass through onMessage(), which hands replies to onReply() and merges state and availability
 * into one map entry per site and wall. Ids of sent requests wait in a list until their reply
 * arrives, which is how answers to other clients are told apart.
 */
#include "core/mqtt/wallswatcher.h"

#include "core/mqtt/mqttconnection.h"
#include "core/mqtt/wallstatus.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace tessara::mqtt {

QString WallEntry::topicRoot() const
{
    // The two-argument form replaces both places in one pass, so a "%2" inside the site name is
    // not taken for a placeholder.
    return QStringLiteral("tessara/%1/%2").arg(site, wall);
}

WallsWatcher::WallsWatcher(BrokerAddress broker, QObject* parent)
    : QObject(parent)
    , m_connection(new MqttConnection(std::move(broker), {}, {}, this))
{
    connect(m_connection, &MqttConnection::connected, this, &WallsWatcher::connected);
    connect(m_connection, &MqttConnection::disconnected, this, &WallsWatcher::disconnected);
    connect(m_connection, &MqttConnection::messageReceived, this,
        [this](const QString& topic, const QByteArray& payload) { onMessage(topic, payload); });
    m_connection->subscribe(QStringLiteral("tessara/+/+/state"));
    m_connection->subscribe(QStringLiteral("tessara/+/+/availability"));
}

WallsWatcher::~WallsWatcher() = default;

bool WallsWatcher::start()
{
    return m_connection->start();
}

bool WallsWatcher::isConnected() const
{
    return m_connection->isConnected();
}

QString WallsWatcher::error() const
{
    return m_connection->error();
}

std::vector<WallEntry> WallsWatcher::walls() const
{
    std::vector<WallEntry> walls;
    // The map's key is the pair of site and wall, which gives the promised order without a sort.
    for (const auto& [key, wall] : m_walls)
        walls.push_back(wall);
    return walls;
}

QString WallsWatcher::sendRequest(const WallEntry& wall, const QString& request)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Asked for before the request is published, so that a quick answer finds the subscription
    // already requested.
    m_connection->subscribe(wall.topicRoot() + QStringLiteral("/reply"));
    const QJsonObject envelope{{QStringLiteral("id"), id}, {QStringLiteral("request"), request}};
    if (!m_connection->publish(
            wall.topicRoot() + QStringLiteral("/cmd"), QJsonDocument(envelope).toJson(QJsonDocument::Compact), false))
        return {};
    // Noted only once the publish was accepted, so a failed send leaves no id waiting.
    m_pending.append(id);
    return id;
}

void WallsWatcher::onReply(const QByteArray& payload)
{
    const QJsonObject reply = QJsonDocument::fromJson(payload).object();
    const QString id = reply.value(QStringLiteral("id")).toString();
    // Removing the id also makes a second copy of the same reply count as unknown. A payload that
    // is no JSON object has an empty id and ends here too.
    if (id.isEmpty() || !m_pending.removeOne(id))
        return; // another client's
    Q_EMIT replyReceived(
        id, reply.value(QStringLiteral("reply")).toString(), reply.value(QStringLiteral("taken")).toBool());
}

void WallsWatcher::onMessage(const QString& topic, const QByteArray& payload)
{
    const QStringList levels = topic.split(QLatin1Char('/'));
    if (levels.size() != 4)
        return;
    if (levels[3] == QLatin1String("reply")) {
        onReply(payload);
        return;
    }
    const QString& site = levels[1];
    const QString& name = levels[2];
    // An emptied retained document: the wall was taken off the broker.
    if (payload.isEmpty() && levels[3] == QLatin1String("state")) {
        // Signals only when an entry was really removed.
        if (m_walls.erase({site, name}) > 0)
            Q_EMIT wallsChanged();
        return;
    }
    // Whichever topic comes first creates the entry, so a wall can be listed by availability
    // alone; hasState tells whether its state was read.
    WallEntry& wall = m_walls[{site, name}];
    wall.site = site;
    wall.wall = name;
    if (levels[3] == QLatin1String("availability")) {
        // Any other text, an empty payload included, means offline.
        wall.online = payload.trimmed() == "online";
    } else {
        StateSummary summary;
        if (!readStateSummary(payload, summary))
            return;
        wall.hasState = true;
        wall.currentScene = summary.currentScene;
        wall.power = summary.power;
        wall.allowsCommands = summary.allowsCommands;
    }
    Q_EMIT wallsChanged();
}

} // namespace tessara::mqtt
