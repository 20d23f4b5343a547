// tessara-ctl walls: every wall on an MQTT broker, from the retained states the walls publish.

#include "cli/clicommon.h"

#include "core/files/settings.h"
#include "core/mqtt/wallswatcher.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace tessara::cli {

namespace {

// Loopback or a broker across the country: a broker that has not answered by then is not there.
constexpr int kConnectTimeoutMs = 5000;
// The time spent gathering once connected, separate from the connection timeout above.
constexpr int kDefaultWaitMs = 1000;
// One minute; this bound on --wait also keeps the cast to int in runWalls lossless.
constexpr long kMaxWaitMs = 60000;

const QString kHostOption = QStringLiteral("host");
const QString kPortOption = QStringLiteral("port");
const QString kWaitOption = QStringLiteral("wait");
const QString kJsonOption = QStringLiteral("json");

// The data directory's [Mqtt] broker, with --host and --port in its place when given.
mqtt::BrokerAddress brokerOf(const QCommandLineParser& parser)
{
    files::Settings settings(dataDirOrThrow(parser).settingsFile());
    mqtt::BrokerAddress broker;
    // A settings file that does not load is no error here, since the options may supply the
    // broker. The file is read first and the options written over it one by one, so --port 1884
    // alone keeps the host from the file.
    if (settings.load())
        broker = mqtt::mqttConfigOf(settings).broker;
    if (parser.isSet(kHostOption))
        broker.host = parser.value(kHostOption).trimmed();
    if (parser.isSet(kPortOption))
        broker.port = int(numberOrThrow(parser.value(kPortOption), 1, 65535, QStringLiteral("--port")));
    // Tested after both sources have been applied. A --host of spaces only is trimmed to nothing,
    // replaces the host from the file and ends here.
    if (broker.host.isEmpty())
        throw UsageError(QStringLiteral("no broker: give --host H or set [Mqtt] Host in the settings file"));
    return broker;
}

QString brokerName(const mqtt::BrokerAddress& broker)
{
    return broker.host + QLatin1Char(':') + QString::number(broker.port);
}

// Runs the event loop until the watcher is connected; the reason when it cannot be.
QString connectWatcher(mqtt::WallsWatcher& watcher)
{
    // When the start itself fails, the watcher's own error is returned at once and no event loop
    // is run.
    if (!watcher.start())
        return watcher.error();
    // Whichever comes first ends the loop: the connection, a disconnection or the timeout. The
    // loop is also the context object of the handlers and the timer, so they go when it does and
    // cannot write to the local reason after this function has returned.
    QEventLoop loop;
    QString reason;
    QObject::connect(&watcher, &mqtt::WallsWatcher::connected, &loop, &QEventLoop::quit);
    QObject::connect(&watcher, &mqtt::WallsWatcher::disconnected, &loop, [&](const QString& why) {
        reason = why;
        loop.quit();
    });
    QTimer::singleShot(kConnectTimeoutMs, &loop, [&] {
        // Whole seconds are printed: 5000 ms gives "no answer in 5 s".
        reason = QStringLiteral("no answer in %1 s").arg(kConnectTimeoutMs / 1000);
        loop.quit();
    });
    loop.exec();
    // The watcher's state decides, not the event that ended the loop. runWalls takes an empty
    // string to mean connected.
    return watcher.isConnected() ? QString() : reason;
}

QString wallLine(const mqtt::WallEntry& wall)
{
    // A scene number of 0 or below is shown as "none" here, whereas wallsJson passes the number on
    // as it is.
    const QString scene = wall.currentScene > 0 ? QString::number(wall.currentScene) : QStringLiteral("none");
    return QStringLiteral("%1/%2  %3  scene %4  power %5  %6")
        .arg(wall.site, wall.wall, wall.online ? QStringLiteral("online") : QStringLiteral("offline"), scene,
            wall.power, wall.allowsCommands ? QStringLiteral("takes commands") : QStringLiteral("state only"));
}

QString wallsJson(const mqtt::BrokerAddress& broker, const std::vector<mqtt::WallEntry>& walls)
{
    QJsonArray array;
    for (const mqtt::WallEntry& wall : walls) {
        array.append(QJsonObject{{QStringLiteral("site"), wall.site}, {QStringLiteral("wall"), wall.wall},
            {QStringLiteral("online"), wall.online}, {QStringLiteral("scene"), wall.currentScene},
            {QStringLiteral("power"), wall.power}, {QStringLiteral("commands"), wall.allowsCommands}});
    }
    // The array is written even when it is empty, so a reader of the JSON finds the same two keys
    // whether or not there are walls.
    const QJsonObject object{{QStringLiteral("broker"), brokerName(broker)}, {QStringLiteral("walls"), array}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

int runWalls(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOption({kHostOption, QStringLiteral("Broker host (default: [Mqtt] Host)."), QStringLiteral("H")});
    parser.addOption({kPortOption, QStringLiteral("Broker port (default: [Mqtt] Port, 1883)."), QStringLiteral("P")});
    parser.addOption({kWaitOption,
        QStringLiteral("How long to gather the walls' states, in milliseconds (default 1000)."), QStringLiteral("MS")});
    parser.addOption({kJsonOption, QStringLiteral("One JSON document in place of a line per wall.")});
    addDataDirOption(parser);
    parseOrThrow(parser, QStringLiteral("walls"), arguments);
    positionals(parser, 0, QStringLiteral("no arguments"));
    const int waitMs = parser.isSet(kWaitOption)
        ? int(numberOrThrow(parser.value(kWaitOption), 0, kMaxWaitMs, QStringLiteral("--wait")))
        : kDefaultWaitMs;
    // Worked out after the arguments have been checked and before any connection, so a missing
    // broker is a usage error and not a port error.
    const mqtt::BrokerAddress broker = brokerOf(parser);

    mqtt::WallsWatcher watcher(broker);
    const QString reason = connectWatcher(watcher);
    if (!reason.isEmpty()) {
        printError(QStringLiteral("tessara-ctl walls: cannot reach the broker %1: %2").arg(brokerName(broker), reason));
        return ExitPortError;
    }
    // The states arrive as events after the connection, so an event loop has to run for them to be
    // taken in. It runs for the full wait, because nothing here tells when the last wall has
    // reported. With --wait 0 it ends almost at once.
    QEventLoop gather;
    QTimer::singleShot(waitMs, &gather, &QEventLoop::quit);
    gather.exec();

    // The list is taken once, after the wait, so the output is one snapshot of what had arrived by
    // then.
    const std::vector<mqtt::WallEntry> walls = watcher.walls();
    if (parser.isSet(kJsonOption)) {
        printLine(wallsJson(broker, walls));
    } else if (walls.empty()) {
        // Finding no walls is a normal answer and still returns ExitOk; only a failed connection
        // gives ExitPortError.
        printLine(QStringLiteral("no walls on %1").arg(brokerName(broker)));
    } else {
        for (const mqtt::WallEntry& wall : walls)
            printLine(wallLine(wall));
    }
    return ExitOk;
}

} // namespace

// The default wait, the port range and the wait limit are enforced in runWalls; this text only
// names the options.
std::vector<Verb> mqttVerbs()
{
    return {{QStringLiteral("walls"),
        QStringLiteral("walls [--json] [--host H] [--port P] [--wait MS] [--data-dir DIR]"), runWalls}};
}

} // namespace tessara::cli
