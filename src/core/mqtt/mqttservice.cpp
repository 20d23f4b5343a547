#include "core/mqtt/mqttservice.h"

#include "core/control/controlprotocol.h"
#include "core/session/session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace tessara::mqtt {

namespace {

// Its connection is told without --verbose: a wall that silently left its broker is a fault
// nobody would see.
Q_LOGGING_CATEGORY(lcBridge, "tessara.mqtt.bridge", QtInfoMsg)

const QString kCallerName = QStringLiteral("mqtt");

} // namespace

MqttService::MqttService(
    session::Session& session, control::ControlProtocol& protocol, MqttConfig config, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_protocol(protocol)
    , m_bridge(std::move(config))
{
    m_bridge.setRequestHandler(
        [this](const QString& request, const MqttBridge::Reply& reply) { runRequest(request, reply); });
    connect(&m_bridge, &MqttBridge::connectionChanged, this, &MqttService::report);

    m_stateChange.setSingleShot(true);
    m_stateChange.setInterval(0);
    connect(&m_stateChange, &QTimer::timeout, this, &MqttService::refreshState);
    for (const auto changed : {&session::Session::wallChanged, &session::Session::productTypeChanged,
             &session::Session::pollingChanged, &session::Session::notSentChanged})
        connect(&session, changed, &m_stateChange, qOverload<>(&QTimer::start));
    connect(&session, &session::Session::submitted, this, [this](quint64 ticket) {
        m_queued.insert(ticket);
        m_stateChange.start();
    });
    // The runner reports from its own thread; this object's thread takes it in turn.
    connect(
        &session.runner(), &link::PlanRunner::finished, this, [this](quint64 ticket, const link::PlanReport& report) {
            m_queued.erase(ticket);
            m_lastNotSent = report.skipped + report.dropped + report.stalled;
            m_stateChange.start();
        });
    connect(&session, &session::Session::currentSceneChanged, &m_stateChange, qOverload<>(&QTimer::start));
    // The scene list is read again only when a scene was stored or renamed.
    connect(&session, &session::Session::sceneSaved, this, &MqttService::refreshScenes);
    connect(&session, &session::Session::sceneRenamed, this, &MqttService::refreshScenes);
}

bool MqttService::start()
{
    refreshState();
    refreshScenes();
    if (m_bridge.start()) {
        m_reported = statusText(); // not connected yet: no news
        return true;
    }
    report(false, statusText());
    return false;
}

void MqttService::runRequest(const QString& request, const MqttBridge::Reply& reply)
{
    const control::Caller caller{.channel = users::Channel::Mqtt, .name = kCallerName, .role = users::Role::Operator};
    m_protocol.run(
        request.toUtf8(), caller,
        [reply](const QByteArray& answer) {
            // A refusal changes nothing; a request that was planned counts its commands, sent or not.
            const QJsonObject fields = QJsonDocument::fromJson(answer).object();
            const bool taken
                = fields.value(QStringLiteral("ok")).toBool() || fields.contains(QStringLiteral("commands"));
            reply(QString::fromUtf8(answer), taken);
        },
        QStringLiteral("MQTT: ") + request);
}

void MqttService::refreshState()
{
    m_bridge.setState(wallStatusOf(m_session, {static_cast<int>(m_queued.size()), m_lastNotSent}));
}

void MqttService::refreshScenes()
{
    m_bridge.setScenes(sceneEntriesOf(m_session));
}

// Each new state once: the back-off tries again and again while the broker is away.
void MqttService::report(bool connected, const QString& status)
{
    if (status == m_reported)
        return;
    m_reported = status;
    if (connected)
        qCInfo(lcBridge).noquote() << status;
    else
        qCWarning(lcBridge).noquote() << status;
    Q_EMIT connectionChanged(connected, status);
}

} // namespace tessara::mqtt
