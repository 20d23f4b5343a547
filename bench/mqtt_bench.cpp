// The MQTT bridge on a real Mosquitto broker on loopback: how long a command published by
// another client takes to reach the program's request handler (beside a bare hop from one
// client to another through the same broker), and how many state messages a second go out
// while the wall changes as fast as the program can change it.

#include "core/mqtt/mqttbridge.h"
#include "core/mqtt/mqttconnection.h"
#include "support/mosquittobroker.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessara::mqtt;

namespace {

constexpr int kRounds = 200;
constexpr qint64 kBurstMs = 2000;
constexpr qint64 kTimeoutMs = 5000;

BrokerAddress loopback(int port)
{
    BrokerAddress broker;
    broker.host = QStringLiteral("127.0.0.1");
    broker.port = port;
    return broker;
}

// Runs events until done() or the time runs out.
bool waitFor(const std::function<bool()>& done, qint64 timeoutMs = kTimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from publish() to arrived() turning true, the median of kRounds.
double hopMs(MqttConnection& sender, const QString& topic, int& arrivals)
{
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const int before = arrivals;
        QElapsedTimer clock;
        clock.start();
        const QByteArray payload = QStringLiteral(R"({"id": "b%1", "request": "scene recall 3"})").arg(round).toUtf8();
        if (!sender.publish(topic, payload, false) || !waitFor([&] { return arrivals > before; }))
            return -1;
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    tessara::test::MosquittoBroker broker;
    if (!broker.isListening()) {
        std::printf("mqtt: %s\n", qPrintable(broker.error()));
        return 1;
    }
    MqttConfig config;
    config.broker = loopback(broker.port());
    config.site = QStringLiteral("bench");
    config.allowCommands = true;
    MqttBridge bridge(config);
    int handled = 0;
    bridge.setRequestHandler([&handled](const QString&, const MqttBridge::Reply& reply) {
        ++handled;
        reply(QStringLiteral("ok"));
    });
    MqttConnection sender(loopback(broker.port()), {});
    MqttConnection listener(loopback(broker.port()), {});
    int heard = 0;
    int states = 0;
    QObject::connect(&listener, &MqttConnection::messageReceived, &listener,
        [&](const QString& topic) { (topic == config.topicRoot() + QStringLiteral("/state") ? states : heard) += 1; });
    listener.subscribe(QStringLiteral("bench/hop"));
    listener.subscribe(config.topicRoot() + QStringLiteral("/state"));
    if (!bridge.start() || !sender.start() || !listener.start()
        || !waitFor([&] { return bridge.isConnected() && sender.isConnected() && listener.isConnected(); })) {
        std::printf("mqtt: cannot connect to the broker: %s\n", qPrintable(bridge.statusText()));
        return 1;
    }
    waitFor([] { return false; }, 200); // the subscriptions settle

    const double command = hopMs(sender, config.topicRoot() + QStringLiteral("/cmd"), handled);
    const double bare = hopMs(sender, QStringLiteral("bench/hop"), heard);
    if (command < 0 || bare < 0) {
        std::printf("mqtt: the commands did not all arrive\n");
        return 1;
    }
    std::printf("mqtt command: %.2f ms from publish to the request handler, %.2f x a bare hop through the broker "
                "(%.2f ms)\n",
        command, command / bare, bare);

    // Every panel of a 16 x 16 wall changes its source, again and again.
    WallStatus status;
    status.rows = status.columns = 16;
    status.panels.resize(256);
    waitFor([] { return false; }, 500);
    states = 0;
    long changes = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kBurstMs) {
        for (int i = 0; i < 256; ++i)
            status.panels[i] = {i / 16 + 1, i % 16 + 1, QStringLiteral("HDMI %1").arg(changes % 7)};
        status.queueLength = int(changes % 50);
        bridge.setState(status);
        ++changes;
        QCoreApplication::processEvents();
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    waitFor([] { return false; }, 500); // the last coalesced state arrives
    std::printf("mqtt state: %.1f state messages a second while the wall changed %.0f times a second (%.4f of the "
                "changes published)\n",
        states / seconds, changes / seconds, states / double(changes));
    return 0;
}
