// The control socket's figures: `status` requests a second against a bare echo over the same
// kind of socket, served on a thread of its own as the control server is, and the latency from
// a `send` request to its first byte on the wire against the same frame submitted the way a
// button submits it. The servers take turns, and each figure is the best of a few rounds, so
// that the machine's other work weighs on all of them alike.

#include "core/control/controlserver.h"
#include "core/link/decoder.h"
#include "core/session/session.h"
#include "support/openport.h"
#include "support/ptypair.h"
#include "support/servingbench.h"
#include "support/tempdatadir.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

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

constexpr int kStatusRequests = 5000;
constexpr int kRounds = 9;
constexpr int kBusyClients = 8;
constexpr auto kBusyWork = std::chrono::milliseconds(20);
constexpr auto kIdleBetweenWork = std::chrono::milliseconds(5);
constexpr int kLatencySamples = 15;
// Longer than the frame's region pause, so each frame finds the runner idle.
constexpr auto kBetweenFrames = std::chrono::milliseconds(150);
constexpr char kFrame[] = "E0 10 07 02 20 00 00 01 01 02 02 00 00 00 00 00";

bool roundTrip(QLocalSocket& socket, const QByteArray& line)
{
    socket.write(line);
    if (!socket.waitForBytesWritten(5000))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(5000))
            return false;
    }
    socket.readLine();
    return true;
}

// Requests a second that clients at once get answered at path, all told; -1 when one fails.
double requestsPerSecond(const QString& path, const QByteArray& line, int clients)
{
    return test::requestsPerSecond(clients, kStatusRequests, [&path, &line]() -> test::RoundTrip {
        auto socket = std::make_shared<QLocalSocket>();
        socket->connectToServer(path);
        if (!socket->waitForConnected(5000))
            return {};
        return [socket, &line] { return roundTrip(*socket, line); };
    });
}

// A line server on a local socket at path: each line answered by answer(line).
void serveLines(QLocalServer& server, const QString& path, std::function<QByteArray(const QByteArray&)> answer)
{
    server.listen(path);
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, answer] {
        QLocalSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, answer] {
            while (socket->canReadLine())
                socket->write(answer(socket->readLine()));
        });
    });
}

// Milliseconds from trigger() to the frame's first byte at the far end, the median of the
// samples; -1 when a frame did not arrive.
double firstByteMs(test::PtyPair& bus, const std::function<void()>& trigger)
{
    return test::firstByteMs(bus, 16, kLatencySamples, kBetweenFrames, trigger);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    test::PtyPair bus;
    const test::TempDataDir dir("[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n");
    session::Session session(dir.path());
    session.load();
    if (!bus.isValid() || !test::openPortNow(session, link::PortRole::Bus, 3, 9600)) {
        std::printf("control: no pseudo-terminal for the bus\n");
        return 1;
    }
    control::ControlProtocol protocol(session);
    control::ControlServer server(protocol);
    QString problem;
    const QString path = dir.file(QStringLiteral("tessara/control"));
    if (server.listenLocal(path, &problem) != control::ControlServer::Listen::Listening) {
        std::printf("control: %s\n", qPrintable(problem));
        return 1;
    }
    // The bare echo, and status built afresh by the protocol for every request as it once was.
    QThread echoThread;
    echoThread.start();
    auto* echo = new QLocalServer;
    echo->moveToThread(&echoThread);
    QMetaObject::invokeMethod(
        echo,
        [echo, &dir] {
            serveLines(*echo, dir.file(QStringLiteral("echo")), [](const QByteArray& line) { return line; });
        },
        Qt::BlockingQueuedConnection);
    QLocalServer fresh;
    serveLines(fresh, dir.file(QStringLiteral("fresh")),
        [&protocol](const QByteArray& line) { return protocol.run(line.trimmed()) + '\n'; });
    bool failed = false;
    // The best of the rounds, every server taking its turn in each.
    const auto best = [&failed](const std::vector<QString>& servers, int clients) {
        std::vector<double> figures(servers.size(), 0.0);
        for (int round = 0; round < kRounds; ++round) {
            for (std::size_t i = 0; i < servers.size(); ++i) {
                const double measured = requestsPerSecond(servers[i], "status\n", clients);
                failed = failed || measured <= 0;
                figures[i] = std::max(figures[i], measured);
            }
        }
        return figures;
    };
    for (const int clients : {1, 8, 64}) {
        const std::vector<double> figures = best({echo->fullServerName(), fresh.fullServerName(), path}, clients);
        std::printf("control status, %d clients: %.0f requests a second, %.2f x a bare echo (%.0f a second; "
                    "goal >= 0.8 x); built afresh each time %.2f x\n",
            clients, figures[2], figures[2] / figures[0], figures[0], figures[1] / figures[0]);
    }
    // The session's thread at work most of the time, as while the window builds a plan and repaints.
    QTimer busy;
    busy.setInterval(kIdleBetweenWork);
    QObject::connect(&busy, &QTimer::timeout, &busy, [] {
        const auto end = Clock::now() + kBusyWork;
        while (Clock::now() < end) { }
    });
    busy.start();
    const std::vector<double> figures = best({echo->fullServerName(), path}, kBusyClients);
    busy.stop();
    std::printf("control status, %d clients, the session's thread busy %lld ms in every %lld: %.2f x a bare echo\n",
        kBusyClients, static_cast<long long>(kBusyWork.count()),
        static_cast<long long>((kBusyWork + kIdleBetweenWork).count()), figures[1] / figures[0]);
    if (failed) {
        std::printf("control: the status round trips failed\n");
        return 1;
    }
    echo->deleteLater();
    echoThread.quit();
    echoThread.wait();

    const link::Bytes frame = *link::parseHex(kFrame);
    double direct = -1;
    test::whileServing([&] {
        direct = firstByteMs(bus, [&session, &frame] {
            QMetaObject::invokeMethod(&session, [&session, frame] {
                link::PlanBuilder plan = session.newPlan();
                plan.sendBytes(link::PortRole::Bus, frame);
                plan.regionPause();
                session.submit(plan.take(), QStringLiteral("Bench"));
            });
        });
    });
    double viaSocket = -1;
    test::whileServing([&] {
        QLocalSocket client;
        client.connectToServer(path);
        if (!client.waitForConnected(5000))
            return;
        viaSocket = firstByteMs(bus, [&client] {
            client.write(QByteArray("send ") + kFrame + '\n');
            client.waitForBytesWritten(5000);
        });
    });
    if (direct < 0 || viaSocket < 0) {
        std::printf("control: the frames did not all arrive\n");
        return 1;
    }
    std::printf("control send: first byte on the wire %.2f ms after the request, %.2f ms after a button's submit "
                "(%.2f ms added)\n",
        viaSocket, direct, viaSocket - direct);
    return 0;
}
