#pragma once

// The ways in from outside of one running program, with or without windows: the control
// protocol with its audit log and token database, the local control socket and TCP, the
// schedule, the MQTT bridge when [Mqtt] Host is set, and HTTP with its WebSocket when [Http]
// Port is. The program's polling, which its windows share, is what the polling requests switch.
// Both programs build one on their loaded session and start it, so that what other programs can
// ask does not depend on whether a window is open.
//
//     service::RemoteServices services(session, polling);
//     services.protocol().setBlockedCheck(...); // what the program adds before the start
//     for (const QString& problem : services.start())
//         report(problem);

#include "core/app/polling.h"
#include "core/control/controlprotocol.h"
#include "core/control/controlserver.h"
#include "core/http/httpservice.h"
#include "core/mqtt/mqttservice.h"
#include "core/schedule/scheduler.h"
#include "core/session/session.h"
#include "core/users/userstore.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace tessara::service {

class RemoteServices : public QObject {
    Q_OBJECT
public:
    // The clock is the schedule's (tests give their own).
    RemoteServices(
        session::Session& session, app::Polling& polling, schedule::Clock clock = {}, QObject* parent = nullptr);
    ~RemoteServices() override;

    [[nodiscard]] control::ControlProtocol& protocol() { return m_protocol; }
    [[nodiscard]] users::UserStore& users() { return m_users; }
    [[nodiscard]] control::ControlServer& controlServer() { return m_controlServer; }
    [[nodiscard]] schedule::Scheduler& scheduler() { return m_scheduler; }
    [[nodiscard]] http::HttpService& http() { return m_http; }
    // The wall on its MQTT broker; none while [Mqtt] Host is empty.
    [[nodiscard]] mqtt::MqttService* mqtt() { return m_mqtt.get(); }

    // Listens for requests, starts the schedule and connects to the MQTT broker (in the
    // background: connectionChanged of mqtt() tells how that goes). The schedule waits until the bus port has
    // finished opening, so that what a stop missed does not go to a port still opening. What
    // keeps a way in from working, one line each (also in the log).
    QStringList start();

Q_SIGNALS:
    // Something went wrong after the start that the operator should see: a schedule file or a
    // firing was refused.
    void problem(const QString& message);

private:
    void startSchedule();

    session::Session& m_session;
    // Declared before what writes to it.
    users::UserStore m_users;
    control::ControlProtocol m_protocol;
    control::ControlServer m_controlServer;
    schedule::Scheduler m_scheduler;
    std::unique_ptr<mqtt::MqttService> m_mqtt;
    http::HttpService m_http; // declared last: it stops serving before the rest goes
    bool m_scheduleStarted = false;
};

} // namespace tessara::service
