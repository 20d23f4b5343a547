// The HTTP interface's figures: GET /api/v1/status requests a second at 1, 8 and 64 clients
// against a bare Qt HTTP server answering the same body on the same machine, and the time from
// a POST to its first byte on the wire against the same command submitted as a button does.

#include "core/control/controlprotocol.h"
#include "core/display/blockcommands.h"
#include "core/http/httpservice.h"
#include "core/session/session.h"
#include "core/users/userstore.h"
#include "support/openport.h"
#include "support/ptypair.h"
#include "support/servingbench.h"
#include "support/tempdatadir.h"

#include <QCoreApplication>
#include <QHttpServer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QThread>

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

constexpr int kStatusRequests = 4000;
constexpr int kLatencySamples = 15;
constexpr auto kBetweenCommands = std::chrono::milliseconds(200); // past the region pause
constexpr char kPassword[] = "bench-password";

// Sends one request on a kept-alive connection and reads its whole answer; the body, or
// nothing when it fails.
std::optional<QByteArray> roundTrip(QTcpSocket& socket, const QByteArray& request)
{
    socket.write(request);
    QByteArray got;
    qsizetype headEnd = -1;
    qint64 length = -1;
    // The length stays -1 until the head is complete, so the first test keeps the loop going until
    // then. After that the 4 counts the blank line's CR LF CR LF: with the head ending at offset
    // 100 and a length of 20, reading stops once 124 bytes are in.
    while (length < 0 || got.size() < headEnd + 4 + length) {
        // Bytes already buffered are taken before waiting, because waitForReadyRead returns only
        // for new data and would otherwise sit out its five seconds.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(5000))
            return std::nullopt;
        got += socket.readAll();
        if (headEnd < 0 && (headEnd = got.indexOf("\r\n\r\n")) >= 0) {
            // Lowercasing changes no offsets, so a position found in the copy holds in the
            // original too. A match past the head's end belongs to the body and is ignored; with
            // no such header the body counts as empty.
            const qsizetype at = got.toLower().indexOf("content-length:");
            length = at >= 0 && at < headEnd ? got.mid(at + 15, got.indexOf('\r', at) - at - 15).trimmed().toLongLong()
                                             : 0;
        }
    }
    // The status line is not looked at: any complete answer yields its body, and only a wait that
    // fails gives nothing.
    return got.mid(headEnd + 4, length);
}

// An empty token or body leaves out its headers. No Connection header is sent, so HTTP/1.1 keeps
// the connection open, which lets roundTrip be called repeatedly on one socket.
QByteArray requestOf(
    const QByteArray& method, const QByteArray& path, const QByteArray& token, const QByteArray& body = {})
{
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: bench\r\n";
    if (!token.isEmpty())
        request += "Authorization: Bearer " + token + "\r\n";
    if (!body.isEmpty())
        request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return request + "\r\n" + body;
}

// Requests a second that clients at once get answered on port, all told; -1 when one fails.
double requestsPerSecond(quint16 port, const QByteArray& request, int clients)
{
    // The socket is shared because a std::function must be copyable, and the returned closure
    // keeps it alive between requests. The request is held by reference and has to outlive the
    // whole run.
    return test::requestsPerSecond(clients, kStatusRequests, [port, &request]() -> test::RoundTrip {
        auto socket = std::make_shared<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(5000))
            return {};
        return [socket, &request] { return roundTrip(*socket, request).has_value(); };
    });
}

// Milliseconds from trigger() to the first byte at the far end, the median of the samples;
// -1 when a command did not arrive.
double firstByteMs(test::PtyPair& bus, int frameBytes, const std::function<void()>& trigger)
{
    return test::firstByteMs(bus, frameBytes, kLatencySamples, kBetweenCommands, trigger);
}

int fail(const char* why)
{
    std::printf("http: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    test::PtyPair bus;
    const test::TempDataDir dir("[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n");
    session::Session session(dir.path());
    session.load();
    if (!bus.isValid() || !test::openPortNow(session, link::PortRole::Bus, 3, 9600))
        return fail("no pseudo-terminal for the bus");
    control::ControlProtocol protocol(session);
    users::UserStore store(session.dataDir(), session.settings());
    protocol.setAuditLog(&store.audit());
    QString problem;
    if (!store.accounts().addUser(
            QStringLiteral("bench"), users::Role::Administrator, QString::fromLatin1(kPassword), &problem))
        return fail("no user to log in with");
    http::HttpService http(session, protocol, store.database().filePath());
    // Port 0 lets the system pick a free port, which http.port() then reports to the clients.
    if (!http.listen({.address = QHostAddress::LocalHost, .port = 0, .tls = std::nullopt}, &problem))
        return fail("the HTTP interface does not listen");

    QByteArray token;
    test::whileServing([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, http.port());
        const QByteArray login = R"({"user":"bench","password":")" + QByteArray(kPassword) + "\"}";
        // A failed connection, a missing answer and a body without a token all leave the token
        // empty, so the one check below covers them.
        if (socket.waitForConnected(5000))
            if (const auto body = roundTrip(socket, requestOf("POST", "/api/v1/login", {}, login)))
                token = QJsonDocument::fromJson(*body).object().value(QStringLiteral("token")).toString().toLatin1();
    });
    if (token.isEmpty())
        return fail("the login failed");

    // The bare server answers what the program's status is, built once, on a thread of its own
    // as the program's server runs.
    QThread bareThread;
    bareThread.start();
    // An object living on the bare thread gives invokeMethod a place to run code there, so the
    // server and its sockets are created on the thread that serves them.
    auto* anchor = new QObject;
    anchor->moveToThread(&bareThread);
    QHttpServer* bare = nullptr;
    quint16 barePort = 0;
    // The call blocks until the lambda has run, so its references to locals stay valid and
    // barePort is set before it is read.
    QMetaObject::invokeMethod(
        anchor,
        [&] {
            bare = new QHttpServer(anchor);
            const QByteArray statusBody = protocol.statusLine();
            bare->route(QStringLiteral("/api/v1/status"), [statusBody] { return statusBody; });
            barePort = bare->listen(QHostAddress::LocalHost, 0);
        },
        Qt::BlockingQueuedConnection);
    // Runs on the early returns too. The anchor is deleted on its own thread, taking its child
    // server along, and this must come before quit() because the blocking call needs that thread's
    // event loop. Waiting then ensures the QThread is not destroyed while running.
    const auto stopBare = qScopeGuard([&] {
        QMetaObject::invokeMethod(
            anchor, [anchor] { delete anchor; }, Qt::BlockingQueuedConnection);
        bareThread.quit();
        bareThread.wait();
    });
    if (barePort == 0)
        return fail("the bare server does not listen");
    for (const int clients : {1, 8, 64}) {
        const double ours = requestsPerSecond(http.port(), requestOf("GET", "/api/v1/status", token), clients);
        const double plain = requestsPerSecond(barePort, requestOf("GET", "/api/v1/status", {}), clients);
        // Besides catching the -1 of a failed run, this keeps the division below from a zero
        // divisor.
        if (ours <= 0 || plain <= 0)
            return fail("the status requests failed");
        std::printf("http status, %d clients: %.0f requests a second, %.2f x a bare Qt HTTP server (%.0f a second)\n",
            clients, ours, ours / plain, plain);
    }

    const QByteArray power = R"({"on":true,"region":[1,1,1,1]})";
    // The plan is built here but not submitted: its first step tells how many bytes to expect for
    // each sample, and the same plan is later submitted for every direct one.
    link::PlanBuilder probe = session.newPlan();
    display::sendToBlock(probe, display::kCodePowerOn, files::regionOf(link::CellBlock::cell(0, 0), session.wall()));
    const link::Plan button = probe.take();
    const int frameBytes = int(button.steps.front().bytes.size());
    double direct = -1;
    test::whileServing([&] {
        direct = firstByteMs(bus, frameBytes, [&session, &button] {
            // The plan is captured by value because the call may be queued to the session's thread
            // and run after the trigger has returned.
            QMetaObject::invokeMethod(
                &session, [&session, button] { session.submit(button, QStringLiteral("Bench")); });
        });
    });
    double viaHttp = -1;
    test::whileServing([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, http.port());
        if (!socket.waitForConnected(5000))
            return;
        // One connection, opened beforehand, serves all samples, so neither connecting nor logging
        // in is part of the figure. The answer is discarded; a command that never reaches the bus
        // shows up as -1.
        viaHttp = firstByteMs(
            bus, frameBytes, [&] { roundTrip(socket, requestOf("POST", "/api/v1/power", token, power)); });
    });
    if (direct < 0 || viaHttp < 0)
        return fail("the commands did not all arrive");
    std::printf("http POST /power: first byte on the wire %.2f ms after the request, %.2f ms after a button's submit "
                "(%.2f ms added)\n",
        viaHttp, direct, viaHttp - direct);
    return 0;
}
