#include "core/mqtt/mqttconnection.h"

#include "core/mqtt/mosquittoapi.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessara::mqtt {

namespace {

// Connections come and go with the network: told at info level, the owner shows the state.
Q_LOGGING_CATEGORY(lcMqtt, "tessara.mqtt", QtWarningMsg)

constexpr int kKeepAliveSeconds = 30;
constexpr int kFirstRetrySeconds = 1;
constexpr int kLastRetrySeconds = 30;
// How often the network thread looks whether it is to stop, and how long a goodbye may take.
constexpr int kLoopMs = 100;
constexpr int kGoodbyeMs = 1000;
constexpr int kQos = 1;

// MOSQ_ERR_ERRNO means the reason is in errno (connection refused, no route, ...).
QString errorText(const MosquittoApi& api, int code)
{
    if (code == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(api.mosquitto_strerror(code));
}

QByteArray utf8OrNull(const QString& text)
{
    return text.isEmpty() ? QByteArray() : text.toUtf8();
}

const char* dataOrNull(const QByteArray& bytes)
{
    return bytes.isNull() ? nullptr : bytes.constData();
}

} // namespace

MqttConnection::MqttConnection(BrokerAddress broker, QString clientId, LastWill will, QObject* parent)
    : QObject(parent)
    , m_broker(std::move(broker))
    , m_will(std::move(will))
{
    m_api = mosquittoApi(m_error);
    if (m_api == nullptr)
        return;
    const QByteArray id = utf8OrNull(clientId);
    m_client = m_api->mosquitto_new(dataOrNull(id), true, this);
    if (m_client == nullptr) {
        m_error = QStringLiteral("cannot make an MQTT client: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_api->mosquitto_connect_callback_set(m_client, &MqttConnection::onConnect);
    m_api->mosquitto_disconnect_callback_set(m_client, &MqttConnection::onDisconnect);
    m_api->mosquitto_message_callback_set(m_client, &MqttConnection::onMessage);
    // Publications come from the owner's thread while the network thread runs the loop.
    m_api->mosquitto_threaded_set(m_client, true);
}

MqttConnection::~MqttConnection()
{
    if (m_thread.joinable()) {
        {
            const std::scoped_lock lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    if (m_client != nullptr)
        m_api->mosquitto_destroy(m_client);
}

bool MqttConnection::pause(int seconds)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stopping.load(); });
}

// Connects, runs the connection until it fails, and starts again after a pause that grows
// while the broker stays away.
// The library says only "A TLS error occurred." for a certificate it did not accept.
QString MqttConnection::failureText(int code) const
{
    if (code != MOSQ_ERR_TLS || m_broker.caFile.isEmpty())
        return errorText(*m_api, code);
    return QStringLiteral("TLS failed: the broker's certificate is not signed by the CA in %1, is for another host "
                          "name, or the broker speaks no TLS on this port (%2)")
        .arg(m_broker.caFile, errorText(*m_api, code));
}

void MqttConnection::run()
{
    int retry = kFirstRetrySeconds;
    while (!m_stopping) {
        m_reached = false;
        // The non-blocking form, so that a broker that never answers cannot hold up stopping.
        int loop = m_api->mosquitto_connect_async(m_client, m_host.constData(), m_broker.port, kKeepAliveSeconds);
        while (!m_stopping && loop == MOSQ_ERR_SUCCESS)
            loop = m_api->mosquitto_loop(m_client, kLoopMs, 1);
        if (loop == MOSQ_ERR_SUCCESS) { // asked to stop: what is queued goes out, then goodbye
            m_api->mosquitto_disconnect(m_client);
            QElapsedTimer goodbye;
            goodbye.start();
            while (m_api->mosquitto_loop(m_client, kLoopMs, 1) == MOSQ_ERR_SUCCESS && goodbye.elapsed() < kGoodbyeMs) {
            }
            return;
        }
        if (m_reached) {
            retry = kFirstRetrySeconds;             // it was reached: the pauses start again from the shortest
        } else if (loop != MOSQ_ERR_CONN_REFUSED) { // a refusal was told in the broker's words
            const QString reason = failureText(loop);
            QMetaObject::invokeMethod(
                this, [this, reason] { setDisconnected(reason); }, Qt::QueuedConnection);
        }
        if (!pause(retry))
            return;
        retry = std::min(retry * 2, kLastRetrySeconds);
    }
}

bool MqttConnection::start()
{
    if (m_client == nullptr)
        return false;
    if (m_thread.joinable())
        return true;
    const auto fail = [this](const QString& reason) {
        m_error = reason;
        qCInfo(lcMqtt) << "MQTT:" << reason;
        return false;
    };
    if (m_broker.host.isEmpty())
        return fail(QStringLiteral("no broker host set"));
    if (m_broker.port < 1 || m_broker.port > 65535)
        return fail(QStringLiteral("broker port %1 is not a TCP port").arg(m_broker.port));
    const QByteArray user = utf8OrNull(m_broker.user);
    const QByteArray password = utf8OrNull(m_broker.password);
    if (!user.isNull()
        && m_api->mosquitto_username_pw_set(m_client, user.constData(), dataOrNull(password)) != MOSQ_ERR_SUCCESS)
        return fail(QStringLiteral("the MQTT user name is not valid UTF-8"));
    if (!m_broker.caFile.isEmpty()) {
        if (!QFileInfo(m_broker.caFile).isReadable())
            return fail(QStringLiteral("cannot read the CA file %1").arg(m_broker.caFile));
        const QByteArray ca = QFile::encodeName(m_broker.caFile);
        const int code = m_api->mosquitto_tls_set(m_client, ca.constData(), nullptr, nullptr, nullptr, nullptr);
        if (code != MOSQ_ERR_SUCCESS)
            return fail(QStringLiteral("TLS with %1: %2").arg(m_broker.caFile, errorText(*m_api, code)));
    }
    if (!m_will.topic.isEmpty()) {
        const QByteArray topic = m_will.topic.toUtf8();
        m_api->mosquitto_will_set(
            m_client, topic.constData(), int(m_will.payload.size()), m_will.payload.constData(), kQos, true);
    }
    m_host = m_broker.host.toUtf8();
    m_thread = std::thread([this] { run(); });
    return true;
}

bool MqttConnection::publish(const QString& topic, const QByteArray& payload, bool retain)
{
    if (!m_connected)
        return false;
    const QByteArray name = topic.toUtf8();
    return m_api->mosquitto_publish(
               m_client, nullptr, name.constData(), int(payload.size()), payload.constData(), kQos, retain)
        == MOSQ_ERR_SUCCESS;
}

void MqttConnection::subscribe(const QString& pattern)
{
    if (m_patterns.contains(pattern))
        return;
    m_patterns.append(pattern);
    if (m_connected)
        m_api->mosquitto_subscribe(m_client, nullptr, pattern.toUtf8().constData(), kQos);
}

void MqttConnection::subscribeAll()
{
    for (const QString& pattern : std::as_const(m_patterns))
        m_api->mosquitto_subscribe(m_client, nullptr, pattern.toUtf8().constData(), kQos);
}

void MqttConnection::setConnected()
{
    m_connected = true;
    m_error.clear();
    subscribeAll();
    qCInfo(lcMqtt).noquote() << "MQTT: connected to"
                             << m_broker.host + QLatin1Char(':') + QString::number(m_broker.port);
    Q_EMIT connected();
}

void MqttConnection::setDisconnected(const QString& reason)
{
    // The library tries again every few seconds; one line for each new reason is enough.
    const bool changed = m_connected || reason != m_error;
    m_connected = false;
    m_error = reason;
    if (!changed)
        return;
    qCInfo(lcMqtt).noquote() << "MQTT: not connected to"
                             << m_broker.host + QLatin1Char(':') + QString::number(m_broker.port) + QLatin1Char(':')
                             << reason;
    Q_EMIT disconnected(reason);
}

// The three callbacks run on the library's thread: they copy what they need and queue it.
void MqttConnection::onConnect(mosquitto* /*client*/, void* self, int code)
{
    auto* connection = static_cast<MqttConnection*>(self);
    if (code == 0) {
        connection->m_reached = true;
        QMetaObject::invokeMethod(
            connection, [connection] { connection->setConnected(); }, Qt::QueuedConnection);
        return;
    }
    const QString reason = QStringLiteral("the broker refused the connection: ")
        + QString::fromUtf8(connection->m_api->mosquitto_connack_string(code));
    QMetaObject::invokeMethod(
        connection, [connection, reason] { connection->setDisconnected(reason); }, Qt::QueuedConnection);
}

void MqttConnection::onDisconnect(mosquitto* /*client*/, void* self, int code)
{
    // An attempt that never got in is told by run(), a refusal by onConnect.
    auto* connection = static_cast<MqttConnection*>(self);
    if (!connection->m_reached)
        return;
    const QString reason = code == 0 ? QStringLiteral("disconnected")
                                     : QStringLiteral("connection lost: ") + errorText(*connection->m_api, code);
    QMetaObject::invokeMethod(
        connection, [connection, reason] { connection->setDisconnected(reason); }, Qt::QueuedConnection);
}

void MqttConnection::onMessage(mosquitto* /*client*/, void* self, const mosquitto_message* message)
{
    auto* connection = static_cast<MqttConnection*>(self);
    const QString topic = QString::fromUtf8(message->topic);
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    const bool retained = message->retain;
    QMetaObject::invokeMethod(
        connection,
        [connection, topic, payload, retained] { Q_EMIT connection->messageReceived(topic, payload, retained); },
        Qt::QueuedConnection);
}

} // namespace tessara::mqtt
