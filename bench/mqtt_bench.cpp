// The program's MQTT bridge on a real Mosquitto broker on loopback, with the bus on a
// pseudo-terminal: how long a command published by another client takes to reach the wire
// (beside the same frame submitted the way a button submits it), and how many state messages a
// second go out while the program merges a 16 x 16 wall again and again.

#include "core/control/controlprotocol.h"
#include "core/link/decoder.h"
#include "core/mqtt/mqttconfig.h"
#include "core/mqtt/mqttconnection.h"
#include "core/mqtt/mqttservice.h"
#include "core/session/session.h"
#include "support/mosquittobroker.h"
#include "support/mqttlistener.h"
#include "support/openport.h"
#include "support/ptypair.h"
#include "support/servingbench.h"
#include "support/tempdatadir.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace tessara;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLatencySamples = 25;
constexpr qint64 kMergeMs = 4000;
constexpr qint64 kTimeoutMs = 5000;
// Longer than the frame's region pause, so each frame finds the runner idle.
constexpr auto kBetweenFrames = std::chrono::milliseconds(150);
constexpr char kFrame[] = "E0 10 07 02 20 00 00 01 01 02 02 00 00 00 00 00";

// Runs events until done() or the time runs out.
bool waitFor(const std::function<bool()>& done, qint64 timeoutMs = kTimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Milliseconds from trigger() (run on the main thread) to the frame's first byte at the far
// end, the median of the samples; -1 when a frame did not arrive.
double firstByteMs(test::PtyPair& bus, QObject& context, const std::function<void()>& trigger)
{
    return test::firstByteMs(bus, 16, kLatencySamples, kBetweenFrames,
        [&context, &trigger] { QMetaObject::invokeMethod(&context, trigger); });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    test::MosquittoBroker broker;
    if (!broker.isListening()) {
        std::printf("mqtt: %s\n", qPrintable(broker.error()));
        return 1;
    }
    test::PtyPair bus;
    const test::TempDataDir dir("[Normal]\r\nProduct_Type=0\r\n[Ports]\r\nCOM3="
        + QByteArray::fromStdString(bus.devicePath()) + "\r\n[Mqtt]\r\nHost=127.0.0.1\r\nPort="
        + QByteArray::number(broker.port()) + "\r\nSite=bench\r\nAllowCommands=1\r\n");
    session::Session session(dir.path());
    session.load();
    if (!bus.isValid() || !test::openPortNow(session, link::PortRole::Bus, 3, 9600)) {
        std::printf("mqtt: no pseudo-terminal for the bus\n");
        return 1;
    }
    control::ControlProtocol protocol(session);
    const mqtt::MqttConfig config = mqtt::mqttConfigOf(session.settings());
    mqtt::MqttService service(session, protocol, config);
    mqtt::MqttConnection client(test::loopback(broker.port()), {});
    // When each state message arrived, in ms of the merges' clock.
    std::vector<qint64> states;
    QElapsedTimer clock;
    QObject::connect(&client, &mqtt::MqttConnection::messageReceived, &client,
        [&states, &clock] { states.push_back(clock.isValid() ? clock.elapsed() : 0); });
    client.subscribe(config.topicRoot() + QStringLiteral("/state"));
    if (!service.start() || !client.start()
        || !waitFor([&] { return service.isConnected() && client.isConnected(); })) {
        std::printf("mqtt: cannot connect to the broker: %s\n", qPrintable(service.statusText()));
        return 1;
    }
    waitFor([] { return false; }, 300); // the subscriptions settle

    const link::Bytes frame = *link::parseHex(kFrame);
    double direct = -1;
    double viaBroker = -1;
    test::whileServing([&] {
        direct = firstByteMs(bus, session, [&session, &frame] {
            link::PlanBuilder plan = session.newPlan();
            plan.sendBytes(link::PortRole::Bus, frame);
            plan.regionPause();
            session.submit(plan.take(), QStringLiteral("Bench"));
        });
        viaBroker = firstByteMs(bus, client, [&client, &config] {
            client.publish(config.topicRoot() + QStringLiteral("/cmd"), QByteArray("send ") + kFrame, false);
        });
    });
    if (direct < 0 || viaBroker < 0) {
        std::printf("mqtt: the frames did not all arrive\n");
        return 1;
    }
    std::printf("mqtt command: first byte on the wire %.2f ms after the publish, %.2f ms after a button's submit "
                "(%.2f x)\n",
        viaBroker, direct, viaBroker / direct);

    // The whole 16 x 16 wall merged again and again, each merge queued when the last has gone out.
    session.editWall([](files::SceneSlot& live) { live.scene.rows = live.scene.columns = 16; });
    const test::PtyDrain drain(bus);
    waitFor([] { return false; }, 500);
    states.clear();
    int merges = 0;
    int changes = 0;
    bool failed = false;
    QObject::connect(&session, &session::Session::wallChanged, &session, [&changes] { ++changes; });
    QObject::connect(&session, &session::Session::submitted, &session, [&changes] { ++changes; });
    clock.start();
    std::function<void()> next = [&] {
        if (clock.elapsed() >= kMergeMs)
            return;
        ++merges;
        const QByteArray source = merges % 2 ? "VGA" : "DVI";
        protocol.run("merge 1,1,16,16 " + source + " --wait", {users::Channel::Mqtt, QStringLiteral("bench")},
            [&next, &failed](const QByteArray& answer) {
                failed = failed || !answer.contains("\"ok\":true");
                next();
            });
    };
    next();
    waitFor([&] { return clock.elapsed() >= kMergeMs; }, kMergeMs + kTimeoutMs);
    const double seconds = double(clock.elapsed()) / 1000.0;
    waitFor([] { return false; }, 500); // the last coalesced state arrives
    if (failed) {
        std::printf("mqtt: a merge was refused or not sent\n");
        return 1;
    }
    if (states.size() < 2) {
        std::printf("mqtt state: fewer than two state messages during the merges\n");
        return 1;
    }
    // Counted from the first message to the last: the first goes out at once and the last after
    // the merges, so a count over the merges' time would hold one interval too many.
    const double rate
        = double(states.size() - 1) * 1000.0 / double(std::max<qint64>(states.back() - states.front(), 1));
    const double limit = 1000.0 / mqtt::MqttBridge::kPublishIntervalMs;
    std::printf("mqtt state: %.2f state messages a second during %d merges of 16 x 16, %.2f x the limit of %.0f a "
                "second (%.0f changes a second, one message for %.0f changes)\n",
        rate, merges, rate / limit, limit, changes / seconds, double(changes) / double(states.size()));
    return 0;
}
