/*
 * Gives one session its ways in from outside. The constructor hands the same m_protocol to the
 * control server, the scheduler, HTTP and MQTT, and completes it with the audit log and the
 * polling before start() opens anything. start() then brings up the servers, MQTT and last the
 * schedule, gathering what failed on the way.
 */
#include "core/service/remoteservices.h"

#include <QLoggingCategory>

#include <utility>

namespace tessara::service {

namespace {
Q_LOGGING_CATEGORY(lcServices, "tessara.services")
}

RemoteServices::RemoteServices(session::Session& session, app::Polling& polling, schedule::Clock clock, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_users(session.dataDir(), session.settings())
    , m_protocol(session)
    , m_controlServer(m_protocol)
    , m_scheduler(session, m_protocol, std::move(clock))
    , m_http(session, m_protocol, m_users.database().filePath())
{
    m_http.watch(m_scheduler);
    m_protocol.setAuditLog(&m_users.audit());
    m_protocol.setPolling(&polling);
    // Without an enabled configuration m_mqtt stays null, which start() has to check.
    if (const mqtt::MqttConfig config = mqtt::mqttConfigOf(session.settings()); config.enabled())
        m_mqtt = std::make_unique<mqtt::MqttService>(session, m_protocol, config);
    connect(&m_scheduler, &schedule::Scheduler::refused, this, &RemoteServices::problem);
}

RemoteServices::~RemoteServices() = default;

QStringList RemoteServices::start()
{
    if (!m_users.audit().isLogging())
        qCWarning(lcServices).noquote() << "the audit log is off:" << m_users.audit().error();
    QStringList problems = m_controlServer.start(m_session.settings(), m_users.database().filePath());
    problems += m_http.start(m_session.settings());
    for (const QString& problem : std::as_const(problems))
        qCWarning(lcServices).noquote() << problem;
    if (m_mqtt && !m_mqtt->start()) // it logs its own state
        problems << m_mqtt->statusText();
    // portOpened also comes when opening failed, and the role alone is tested, so the schedule
    // starts either way.
    if (m_session.isOpening(link::PortRole::Bus)) {
        connect(&m_session, &session::Session::portOpened, this, [this](link::PortRole role) {
            if (role == link::PortRole::Bus)
                startSchedule();
        });
    } else {
        startSchedule();
    }
    return problems;
}

void RemoteServices::startSchedule()
{
    // Each later opening of the bus port calls this again; the flag lets the first call through.
    if (std::exchange(m_scheduleStarted, true))
        return;
    m_scheduler.start(); // a refusal comes as problem()
}

} // namespace tessara::service
