/*
 * Runs the HTTP server and its API on a thread of their own. start() turns the settings into a
 * plan for listen(), which starts the thread, builds both objects there under m_anchor, and waits
 * until the server listens or fails. Events reach the API through a signal that crosses the
 * threads. watch() has to come first, because listen() reads m_scheduler once.
 */
#include "core/http/httpservice.h"

#include "core/control/controlprotocol.h"
#include "core/files/settings.h"
#include "core/http/eventsource.h"
#include "core/http/httpapi.h"
#include "core/http/httpserver.h"
#include "core/session/session.h"

#include <QThread>

namespace tessara::http {

HttpService::HttpService(
    session::Session& session, control::ControlProtocol& protocol, QString databasePath, QObject* parent)
    : HttpService(session, protocol, std::move(databasePath), Options{}, parent)
{
}

HttpService::HttpService(session::Session& session, control::ControlProtocol& protocol, QString databasePath,
    Options options, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_protocol(protocol)
    , m_databasePath(std::move(databasePath))
    , m_options(std::move(options))
{
}

HttpService::~HttpService()
{
    // Deleting the anchor needs the thread's event loop, so quit() has to come after it; the other
    // way round the blocking call could wait forever. It would also deadlock if this destructor
    // ran on the HTTP thread itself.
    if (m_thread) {
        // The API and the server go on their own thread, before it ends.
        QMetaObject::invokeMethod(
            m_anchor, [anchor = m_anchor] { delete anchor; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
}

void HttpService::watch(schedule::Scheduler& scheduler)
{
    m_scheduler = &scheduler;
}

QStringList HttpService::start(const files::Settings& settings)
{
    const HttpConfig config = httpConfigOf(settings);
    if (!config.enabled())
        return {};
    QString problem;
    const auto plan = listenPlanOf(config, &problem);
    if (!plan || !listen(*plan, &problem))
        return {problem};
    return {};
}

bool HttpService::listen(const ListenPlan& plan, QString* problem)
{
    if (m_thread) {
        *problem = QStringLiteral("HTTP is served already");
        return false;
    }
    m_events = new EventSource(m_session, m_protocol, this);
    if (m_scheduler)
        m_events->watch(*m_scheduler);
    ApiContext context{.session = &m_session,
        .protocol = &m_protocol,
        .events = m_events,
        .scheduler = m_scheduler,
        .dataDir = m_session.dataDir().path(),
        .settingsPath = m_session.settings().filePath(),
        .databasePath = m_databasePath,
        .clock = m_options.clock};
    auto* thread = new QThread(this);
    thread->setObjectName(QStringLiteral("http"));
    thread->start();
    // Made on their thread: Qt's server keeps objects of its own that no move would take along.
    m_anchor = new QObject;
    // moveToThread() refuses an object that has a parent, so the anchor has none and the
    // destructor deletes it by hand.
    m_anchor->moveToThread(thread);
    bool listening = false;
    // The lambda uses plan, context, problem and listening by reference, which works only because
    // the call blocks until it has run.
    QMetaObject::invokeMethod(
        m_anchor,
        [&] {
            m_server = new HttpServer(m_anchor);
            if (m_options.requestTimeout.count() > 0)
                m_server->setTimeouts(m_options.requestTimeout, m_options.idleTimeout);
            m_api = new HttpApi(std::move(context), m_anchor);
            m_api->attach(*m_server);
            listening = m_server->listen(plan.address, plan.port, plan.tls, problem);
        },
        Qt::BlockingQueuedConnection);
    // m_api lives on the HTTP thread, so an event emitted on another thread is queued and
    // broadcast() runs over there.
    connect(m_events, &EventSource::happened, m_api, &HttpApi::broadcast);
    // Kept even when listening failed, so that the destructor still deletes the anchor and ends
    // the thread.
    m_thread = thread;
    if (!listening)
        return false;
    m_port = m_server->port();
    m_https = plan.tls.has_value();
    return true;
}

} // namespace tessara::http
