/*
 * Keeps a wall's state, scenes and discovery messages retained on an MQTT broker and passes
 * commands from it to a handler. New values are stored with a dirty flag, and a single-shot timer
 * runs publishChanges; a connect marks both flags and publishes without waiting. Incoming messages
 * go from onMessage through runCommand to sendReply. The members have no lock: the connection's
 * events arrive queued on the bridge's thread, and callers must use that thread too.
 */
#include "core/mqtt/mqttbridge.h"

#include "core/mqtt/mqttconnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace tessara::mqtt {

namespace {

// Longer than any request line; a bigger payload is not a command.
constexpr qsizetype kMaxCommandBytes = 4096;

// A non-empty error means the request must not run; the id is kept beside it so that the error
// reply can name its command.
struct Command {
    QString id; // empty: no envelope, or an envelope without one
    QString request;
    QString error;
};

Command parseCommand(const QByteArray& payload)
{
    if (payload.size() > kMaxCommandBytes)
        return {{}, {}, QStringLiteral("the command is longer than %1 bytes").arg(kMaxCommandBytes)};
    const QByteArray trimmed = payload.trimmed();
    Command command;
    if (trimmed.startsWith('{')) {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(trimmed, &parseError);
        // Broken JSON gives an empty object, so the error reply has a null id. An envelope that
        // only lacks its request text keeps its id.
        const QJsonObject envelope = document.object();
        const QJsonValue id = envelope.value(QStringLiteral("id"));
        command.id = id.isDouble() ? QString::number(id.toDouble()) : id.toString();
        command.request = envelope.value(QStringLiteral("request")).toString().trimmed();
        if (!document.isObject())
            command.error = QStringLiteral("the envelope is not JSON: ") + parseError.errorString();
        else if (!envelope.value(QStringLiteral("request")).isString())
            command.error = QStringLiteral("the envelope has no \"request\" text");
    } else {
        command.request = QString::fromUtf8(trimmed);
    }
    // Both forms arrive here trimmed: a newline after "scene recall 3" is already gone, one
    // between two requests is refused. An envelope error found earlier stays.
    if (command.error.isEmpty() && command.request.isEmpty())
        command.error = QStringLiteral("empty request");
    else if (command.error.isEmpty() && command.request.contains(QLatin1Char('\n')))
        command.error = QStringLiteral("one request line at a time");
    return command;
}

} // namespace

// m_config must stay declared before m_connection, whose arguments read it. A broker drops the
// older of two connections with the same client id, so each wall needs its own pair of names.
MqttBridge::MqttBridge(MqttConfig config, QObject* parent, PublishThrottle::Clock clock)
    : QObject(parent)
    , m_config(std::move(config))
    , m_connection(new MqttConnection(m_config.broker,
          QStringLiteral("tessara-%1-%2").arg(m_config.siteName(), m_config.wallName()),
          {m_config.topicRoot() + QStringLiteral("/availability"), QByteArrayLiteral("offline")}, this))
    , m_throttle(kPublishIntervalMs, std::move(clock))
{
    m_publishTimer.setSingleShot(true);
    connect(&m_publishTimer, &QTimer::timeout, this, &MqttBridge::publishChanges);
    connect(m_connection, &MqttConnection::connected, this, &MqttBridge::onConnected);
    connect(
        m_connection, &MqttConnection::disconnected, this, [this] { Q_EMIT connectionChanged(false, statusText()); });
    connect(m_connection, &MqttConnection::messageReceived, this, &MqttBridge::onMessage);
    m_connection->subscribe(topic("cmd"));
}

// A clean disconnect makes the broker discard the will, so "offline" is sent by hand. The
// connection is a child object and outlives this body; its destructor gives the network thread
// about a second to finish sending.
MqttBridge::~MqttBridge()
{
    // A clean goodbye: the will is for when the program dies.
    m_connection->publish(topic("availability"), QByteArrayLiteral("offline"), true);
}

bool MqttBridge::start()
{
    return m_connection->start();
}

bool MqttBridge::isConnected() const
{
    return m_connection->isConnected();
}

QString MqttBridge::statusText() const
{
    const QString broker = m_config.broker.host + QLatin1Char(':') + QString::number(m_config.broker.port);
    if (m_connection->isConnected())
        return QStringLiteral("MQTT: connected to ") + broker;
    const QString reason = m_connection->error();
    return QStringLiteral("MQTT: not connected to ") + broker
        + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

QString MqttBridge::topic(const char* leaf) const
{
    return m_config.topicRoot() + QLatin1Char('/') + QLatin1String(leaf);
}

void MqttBridge::setState(const WallStatus& status)
{
    WallStatus next = status;
    // Set before the comparison: m_status holds the configured value, so a caller's differing flag
    // would look like a change every time.
    next.allowsCommands = m_config.allowCommands;
    if (next == m_status)
        return;
    m_status = std::move(next);
    m_stateDirty = true;
    schedulePublish();
}

void MqttBridge::setScenes(const std::vector<SceneEntry>& scenes)
{
    if (scenes == m_scenes)
        return;
    m_scenes = scenes;
    m_scenesDirty = true;
    schedulePublish();
}

// Offline, the dirty flags hold the change until onConnected. A running timer is left alone, as
// restarting it would put off the publication with each new change.
void MqttBridge::schedulePublish()
{
    if (!m_connection->isConnected() || m_publishTimer.isActive())
        return;
    m_publishTimer.start(int(m_throttle.delayBeforeNext()));
}

void MqttBridge::publishChanges()
{
    if (!m_connection->isConnected())
        return;
    if (m_stateDirty)
        m_stateDirty = !m_connection->publish(topic("state"), stateJson(m_status), true);
    if (m_scenesDirty) {
        // The scene select's options follow the scenes.
        bool sent = m_connection->publish(topic("scenes"), scenesJson(m_scenes), true);
        // publish stands before && so that one failure does not skip the remaining messages; the
        // flag then stays set and the whole group goes again.
        for (const RetainedMessage& message : discoveryMessages(m_config, m_scenes))
            sent = m_connection->publish(message.topic, message.payload, true) && sent;
        m_scenesDirty = !sent;
    }
    m_throttle.published();
}

// After every (re)connect the broker may have lost what it kept: everything goes out again.
void MqttBridge::onConnected()
{
    m_connection->publish(topic("availability"), QByteArrayLiteral("online"), true);
    m_stateDirty = true;
    m_scenesDirty = true;
    m_publishTimer.stop();
    publishChanges();
    Q_EMIT connectionChanged(true, statusText());
}

void MqttBridge::onMessage(const QString& messageTopic, const QByteArray& payload, bool retained)
{
    // A retained command would run again on every reconnect: it is not taken.
    if (messageTopic != topic("cmd") || retained)
        return;
    const Command command = parseCommand(payload);
    if (!command.error.isEmpty()) {
        sendReply(command.id, false, command.error);
        return;
    }
    if (!m_config.allowCommands) {
        sendReply(command.id, false,
            QStringLiteral("refused: this wall takes no commands over MQTT ([Mqtt] AllowCommands=0)"));
        return;
    }
    // Without an id a repeat cannot be told from a new command, so it runs again.
    if (command.id.isEmpty()) {
        runCommand(command.id, command.request);
        return;
    }
    // QoS 1 delivers at least once, so a command may come twice: a second "7" gets the stored
    // reply and does not reach the handler.
    switch (m_recent.arrive(command.id)) {
    case RecentRequests::Seen::New:
        runCommand(command.id, command.request);
        break;
    case RecentRequests::Seen::Answered:
        m_connection->publish(topic("reply"), *m_recent.replyOf(command.id), false);
        break;
    case RecentRequests::Seen::Running:
        break; // its reply is on the way
    }
}

void MqttBridge::runCommand(const QString& id, const QString& request)
{
    if (!m_handler) {
        sendReply(id, false, QStringLiteral("this program takes no requests yet"));
        return;
    }
    // The handler may answer after this returns, even after the bridge is deleted; the guarded
    // pointer then drops the answer.
    QPointer<MqttBridge> self(this);
    m_handler(request, [self, id](const QString& answer, bool taken) {
        if (self)
            self->sendReply(id, taken, answer);
    });
}

void MqttBridge::sendReply(const QString& id, bool taken, const QString& answer)
{
    QJsonObject object{{QStringLiteral("reply"), answer}, {QStringLiteral("taken"), taken}};
    object.insert(QStringLiteral("id"), id.isEmpty() ? QJsonValue() : QJsonValue(id));
    const QByteArray reply = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Stored whether or not the publication succeeds, so that a repeat after a lost connection can
    // still get this reply.
    if (!id.isEmpty())
        m_recent.answer(id, reply);
    m_connection->publish(topic("reply"), reply, false);
}

} // namespace tessara::mqtt
