// The control server as clients meet it: the local socket and its folder, several clients,
// idle and over-long clients, a socket left behind or still in use, and the TCP token.

#include "core/control/controlserver.h"
#include "core/files/settings.h"
#include "core/session/session.h"
#include "core/system/adminpassword.h"
#include "core/users/auditlog.h"
#include "core/users/database.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

using namespace tessara;
using namespace Qt::StringLiterals;

namespace {

// The clear token is what a TCP client sends; the tests put only its hashPassword() result into
// the settings.
constexpr char kToken[] = "a-token-long-enough";

// Members are built in this order and destroyed in reverse: the session needs the folder, the
// protocol the session, the server the protocol. Reordering them would hand a constructor
// something not built yet.
struct Server {
    Server()
        : session(dir.path())
        , protocol(session)
        , server(protocol)
    {
    }
    // The socket sits in a subfolder of the temporary one, so the mode of that folder can be
    // checked along with the socket's own.
    [[nodiscard]] QString socketPath() const { return dir.file(u"tessara/control"_s); }
    test::TempDataDir dir;
    session::Session session;
    control::ControlProtocol protocol;
    control::ControlServer server;
};

// The next answer line the client gets; empty when none comes.
QJsonObject answer(QIODevice& client, int timeoutMs = 5000)
{
    // Polls with qWait() rather than a blocking read, because requests that change the session are
    // served by this thread's event loop. Blocking here would hold up the very answer being waited
    // for.
    QDeadlineTimer deadline(timeoutMs);
    while (!client.canReadLine()) {
        // After a timeout the empty object yields defaults (false, 0, empty text), so a caller
        // comparing with true or with an expected text fails there.
        if (deadline.hasExpired())
            return {};
        QTest::qWait(5);
    }
    // Takes one line for each call; further answers stay buffered in the client for the next call,
    // in the order they came.
    return QJsonDocument::fromJson(client.readLine()).object();
}

QJsonObject ask(QIODevice& client, const QByteArray& line)
{
    // The line end is added here, so callers pass the bare request. Answers are matched by order
    // alone: one left unread from an earlier request would be returned instead of this one's.
    client.write(line + '\n');
    return answer(client);
}

bool connected(QLocalSocket& client, const QString& path)
{
    // Success means only that the connection was made, not that the server has already dealt with
    // it.
    client.connectToServer(path);
    return client.waitForConnected(3000);
}

// A socket file bound by a program that has ended: nobody listens there.
bool leaveStaleSocket(const QString& path)
{
    // bind() creates the socket file and close() does not remove it, which leaves a path that
    // exists but refuses connections.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroing the whole address also supplies the zero byte that ends the path copied in below.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    // bind() fails if the folder is missing, so the caller has to create it first.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// What a client that sends, then shuts down its write side (as `echo status | socat - UNIX-CONNECT:...`
// does), reads until the server closes; the raw socket, as no Qt socket half-closes.
QList<QByteArray> halfClosedExchange(const QString& path, const QByteArray& sent)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    // A short write counts as a failure too. The empty list returned then fails the caller's check
    // on the number of answers.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::write(fd, sent.constData(), static_cast<std::size_t>(sent.size())) != sent.size()) {
        ::close(fd);
        return {};
    }
    ::shutdown(fd, SHUT_WR);
    QByteArray received;
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        char chunk[4096];
        // MSG_DONTWAIT makes recv() return at once when nothing has come, so the loop can get to
        // qWait(). A blocking recv() would stop this thread, and "scene recall 3" would never be
        // served.
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        // Zero bytes mean the server has closed its side, which is the normal way out. If the
        // deadline ends the loop instead, whatever came so far is still returned.
        if (got == 0)
            break;
        if (got > 0)
            received.append(chunk, got);
        else
            QTest::qWait(5);
    }
    ::close(fd);
    // Each answer ends in a line end, so the split leaves an empty piece after the last one:
    // "a\nb\n" gives "a", "b" and "". That piece is dropped to keep the count equal to the number
    // of answers.
    QList<QByteArray> lines = received.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int modeOf(const QString& path)
{
    // lstat() looks at the path itself and does not follow a link. The mask drops the file type
    // bits, leaving numbers such as 0600 to compare with.
    struct stat info { };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return static_cast<int>(info.st_mode & 0777);
}

} // namespace

// A slot with a partner ending in _data runs once for each row of it. Every run builds its own
// Server, so no scene, socket or setting carries over from one row to the next.
class TestControlServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theSocketIsPrivateAndServesSeveralClients();
    void statusIsAnsweredWhileTheSessionsThreadIsBusy();
    void idleAndOverlongClientsAreDropped_data();
    void idleAndOverlongClientsAreDropped();
    void aSocketLeftBehindIsReplacedALiveOneIsNot();
    void aHalfClosedClientGetsEveryAnswer_data();
    void aHalfClosedClientGetsEveryAnswer();
    void tcpAsksForTheTokenFirst_data();
    void tcpAsksForTheTokenFirst();
    void tcpCapsConnectionsAndWaitsNotForTokens();
    void tcpKeepsFileHandlesForSaving();
    void tcpStaysOffWithoutAHashedToken_data();
    void tcpStaysOffWithoutAHashedToken();
};

void TestControlServer::theSocketIsPrivateAndServesSeveralClients()
{
    Server s;
    QString problem;
    QCOMPARE(s.server.listenLocal(s.socketPath(), &problem), control::ControlServer::Listen::Listening);
    // The folder is checked as well as the socket: 0700 keeps other users from reaching anything
    // inside it, whatever the mode of the file.
    QCOMPARE(modeOf(QFileInfo(s.socketPath()).absolutePath()), 0700);
    QCOMPARE(modeOf(s.socketPath()), 0600);
    QLocalSocket first;
    QLocalSocket second;
    QVERIFY(connected(first, s.socketPath()));
    QVERIFY(connected(second, s.socketPath()));
    // Both at once, and two requests in one write are two answers.
    first.write("status\nstatus\n");
    // The second client is served while the first still has two answers unread, so one client does
    // not hold up another.
    QCOMPARE(ask(second, "status").value(u"ok"_s).toBool(), true);
    // A fresh session is on scene 1. The two answers are read one by one, which shows that the
    // single write was split at its line ends.
    QCOMPARE(answer(first).value(u"scene"_s).toInt(), 1);
    QCOMPARE(answer(first).value(u"ok"_s).toBool(), true);
    QCOMPARE(ask(first, "nonsense").value(u"ok"_s).toBool(), false);
    QCOMPARE(ask(first, "status").value(u"ok"_s).toBool(), true); // an error does not end the connection
    // status tells what the window changed, without a request of its own.
    s.session.setCurrentScene(7);
    QCOMPARE(ask(first, "status").value(u"scene"_s).toInt(), 7);
}

// This thread is the session's: while it runs no events, status still comes from the published
// line, and a request that changes something waits for it.
void TestControlServer::statusIsAnsweredWhileTheSessionsThreadIsBusy()
{
    Server s;
    QString problem;
    QCOMPARE(s.server.listenLocal(s.socketPath(), &problem), control::ControlServer::Listen::Listening);
    QLocalSocket client;
    QVERIFY(connected(client, s.socketPath()));
    // Waits on this socket alone and runs no event loop, unlike answer(). Work queued for the
    // session's thread therefore stays undone while it waits.
    const auto waitForLine = [&client](int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        // A wake-up may bring only part of a line, so it waits again with what is left of the
        // time, until a line is whole or waitForReadyRead() gives up.
        while (!client.canReadLine() && client.waitForReadyRead(int(deadline.remainingTime()))) { }
        return client.canReadLine() ? QJsonDocument::fromJson(client.readLine()).object() : QJsonObject();
    };
    client.write("status\n");
    QCOMPARE(waitForLine(5000).value(u"scene"_s).toInt(), 1);
    client.write("scene recall 3\n");
    // Nothing may come within 300 ms, since changing the scene needs this thread; the scene is
    // then still 1.
    QVERIFY(waitForLine(300).isEmpty());
    QCOMPARE(s.session.currentScene(), 1);
    QCOMPARE(answer(client).value(u"commands"_s).toInt(), 1); // events run again: it is served
    QCOMPARE(s.session.currentScene(), 3);
    client.write("status\n");
    // Again without running events: the published line already tells the recalled scene.
    QCOMPARE(waitForLine(5000).value(u"scene"_s).toInt(), 3);
}

void TestControlServer::idleAndOverlongClientsAreDropped_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("error");
    // Sends nothing at all, so only the idle timeout can end this connection. The 300 ms in the
    // text must match the timeout the test sets.
    QTest::newRow("silent") << QByteArray() << u"nothing asked for 300 ms; closed"_s;
    // One byte over the limit, but with a line end. The expected text spells the limit out as
    // 1024, so it has to change along with kMaxRequestBytes.
    QTest::newRow("a line too long") << QByteArray(control::kMaxRequestBytes + 1, 'a') + '\n'
                                     << u"a request is at most 1024 bytes; closed"_s;
    // With no line end to wait for, the server has to refuse by the number of bytes received so
    // far.
    QTest::newRow("no line end ever") << QByteArray(control::kMaxRequestBytes + 10, 'a')
                                      << u"a request is at most 1024 bytes; closed"_s;
}

void TestControlServer::idleAndOverlongClientsAreDropped()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, error);
    Server s;
    // Set before listening, so that it holds for the client that connects below, and short enough
    // to fall well within the 5 seconds answer() waits.
    s.server.setIdleTimeout(std::chrono::milliseconds(300));
    QString problem;
    QCOMPARE(s.server.listenLocal(s.socketPath(), &problem), control::ControlServer::Listen::Listening);
    QLocalSocket client;
    QVERIFY(connected(client, s.socketPath()));
    client.write(sent);
    // The reason arrives as an ordinary answer line before the connection closes, so it is read
    // first and the state checked afterwards.
    const QJsonObject dropped = answer(client);
    QCOMPARE(dropped.value(u"error"_s).toString(), error);
    // The close may reach the client a little after the text, so the state is polled instead of
    // read once.
    QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(s.session.currentScene(), 1);
}

void TestControlServer::aSocketLeftBehindIsReplacedALiveOneIsNot()
{
    Server s;
    // The stale socket is bound before the server had a chance to make the folder, so the test
    // makes it.
    QVERIFY(QDir().mkpath(QFileInfo(s.socketPath()).absolutePath()));
    QVERIFY(leaveStaleSocket(s.socketPath()));
    QString problem;
    QCOMPARE(s.server.listenLocal(s.socketPath(), &problem), control::ControlServer::Listen::Listening);

    // A second program finds the first one answering and leaves it alone.
    control::ControlProtocol otherProtocol(s.session);
    // This second server stands in for another program. It has a protocol of its own, while
    // s.server keeps listening on the same path.
    control::ControlServer other(otherProtocol);
    QCOMPARE(other.listenLocal(s.socketPath(), &problem), control::ControlServer::Listen::TakenByAnother);
    QVERIFY(problem.contains(u"another Tessara already takes requests"_s));
    QLocalSocket client;
    QVERIFY(connected(client, s.socketPath()));
    // The first server still answers on its path, so the failed attempt has not taken the socket
    // file away.
    QCOMPARE(ask(client, "status").value(u"ok"_s).toBool(), true);

    // Something that is no socket is never removed.
    const QString plain = s.dir.file(u"tessara/file"_s);
    QVERIFY(s.dir.write(u"tessara/file"_s, "keep"));
    // An ordinary file on the path is a failure, not a leftover to replace; the content read back
    // shows it was not touched.
    QCOMPARE(other.listenLocal(plain, &problem), control::ControlServer::Listen::Failed);
    QCOMPARE(s.dir.read(u"tessara/file"_s), QByteArray("keep"));
}

void TestControlServer::aHalfClosedClientGetsEveryAnswer_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("answers");
    QTest::newRow("one line") << QByteArray("status\n") << 1;
    // The end of the client's sending stands in for the missing line end, so the open last line
    // still counts as a request.
    QTest::newRow("no line end at the end") << QByteArray("status") << 1;
    // The second request changes the scene, so its answer comes only after the session's thread
    // has run, when the client has long stopped sending. The first line also shows that CR LF is
    // taken as a line end.
    QTest::newRow("two lines, the last open") << QByteArray("status\r\nscene recall 3") << 2;
}

void TestControlServer::aHalfClosedClientGetsEveryAnswer()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, answers);
    Server s;
    QString problem;
    QCOMPARE(s.server.listenLocal(s.socketPath(), &problem), control::ControlServer::Listen::Listening);
    const QList<QByteArray> lines = halfClosedExchange(s.socketPath(), sent);
    QCOMPARE(lines.size(), answers);
    // Only the presence of "ok" is checked, not its value: the point is that each request got an
    // answer of its own.
    for (const QByteArray& line : lines)
        QVERIFY2(QJsonDocument::fromJson(line).object().contains(u"ok"_s), line.constData());
}

void TestControlServer::tcpAsksForTheTokenFirst_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the token") << QByteArray(kToken) << true;
    // The CR before the line end is not taken as part of the token.
    QTest::newRow("the token, CR LF") << QByteArray(kToken) + '\r' << true;
    // Differs from the token only in the case of its last letter.
    QTest::newRow("a wrong token") << QByteArray("a-token-long-enougH") << false;
    QTest::newRow("a request instead") << QByteArray("scene recall 3") << false;
    // HASH is a placeholder, as the hash is made only inside the test, which then sends it in
    // place of this word. Knowing the stored hash must not be enough to get in.
    QTest::newRow("the hash itself") << QByteArray("HASH") << false;
}

void TestControlServer::tcpAsksForTheTokenFirst()
{
    QFETCH(QByteArray, first);
    QFETCH(bool, accepted);
    Server s;
    const QString hash = system::hashPassword(QString::fromLatin1(kToken));
    QVERIFY(s.dir.writeSettings("[Control]\r\nToken=" + hash.toLatin1() + "\r\n"));
    // listenTcp() is given the session's settings, so the file has to be loaded before that call.
    QVERIFY(s.session.load());
    QString problem;
    // Port 0 lets the system pick a free port, which tcpPort() tells afterwards.
    QVERIFY2(
        s.server.listenTcp(QHostAddress::LocalHost, 0, s.session.settings(), s.dir.file(u"tessara.db"_s), &problem),
        qPrintable(problem));
    users::Database database(s.dir.file(u"tessara.db"_s));
    users::AuditLog log(database, {});
    // Set before the client connects, so that the refusal of its first line lands in this log.
    s.protocol.setAuditLog(&log);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, s.server.tcpPort());
    QVERIFY(client.waitForConnected(3000));
    const QJsonObject reply = ask(client, first == "HASH" ? hash.toLatin1() : first);
    QCOMPARE(reply.value(u"ok"_s).toBool(), accepted);
    if (!accepted) {
        QCOMPARE(reply.value(u"error"_s).toString(), u"wrong token; closed"_s);
        const std::vector<users::AuditRow> rows = log.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].result, users::Result::Refused);
        QCOMPARE(rows[0].channel, users::Channel::Tcp);
        // A mistyped token is nearly the real one, so neither text of the log row may repeat what
        // was sent.
        QVERIFY(!rows[0].request.contains(QString::fromLatin1(first))
            && !rows[0].reason.contains(QString::fromLatin1(first)));
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
        // The row that sends "scene recall 3" first shows here that the line was judged as a token
        // and not carried out.
        QCOMPARE(s.session.currentScene(), 1);
        return;
    }
    QCOMPARE(ask(client, "status").value(u"ok"_s).toBool(), true);
}

void TestControlServer::tcpCapsConnectionsAndWaitsNotForTokens()
{
    Server s;
    QVERIFY(s.dir.writeSettings(
        "[Control]\r\nToken=" + system::hashPassword(QString::fromLatin1(kToken)).toLatin1() + "\r\n"));
    QVERIFY(s.session.load());
    // The wait for a token has a timeout of its own, apart from the idle one; the 300 ms come back
    // in the text expected below.
    s.server.setAuthTimeout(std::chrono::milliseconds(300));
    QString problem;
    QVERIFY2(
        s.server.listenTcp(QHostAddress::LocalHost, 0, s.session.settings(), s.dir.file(u"tessara.db"_s), &problem),
        qPrintable(problem));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // The <= opens one connection more than allowed. With the limit of 8 named in the text below,
    // that is nine clients, of which the last is refused.
    for (int i = 0; i <= control::ControlServer::kMaxPerAddress; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, s.server.tcpPort());
        // Even the client over the limit connects, because the refusal is sent as a line over the
        // open connection.
        QVERIFY(clients.back()->waitForConnected(3000));
    }
    const QJsonObject refused = answer(*clients.back());
    QCOMPARE(refused.value(u"error"_s).toString(), u"too many connections from 127.0.0.1 (at most 8); closed"_s);
    // The others sent no token: each is closed after the short wait, and the address is free again.
    const QJsonObject silent = answer(*clients.front());
    QCOMPARE(silent.value(u"error"_s).toString(), u"no token within 300 ms; closed"_s);
    // A second silent client is closed as well, which leaves room under the limit for the new
    // connection below.
    QTRY_COMPARE(clients[1]->state(), QAbstractSocket::UnconnectedState);
    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, s.server.tcpPort());
    QVERIFY(again.waitForConnected(3000));
    // The answer to a right token names the role the connection now has.
    QCOMPARE(ask(again, kToken).value(u"role"_s).toString(), u"operator"_s);
}

// With few file handles left the server stops taking connections while a save can still
// open its file.
void TestControlServer::tcpKeepsFileHandlesForSaving()
{
    Server s;
    QVERIFY(s.dir.writeSettings(
        "[Control]\r\nToken=" + system::hashPassword(QString::fromLatin1(kToken)).toLatin1() + "\r\n"));
    QVERIFY(s.session.load());
    QString problem;
    QVERIFY2(
        s.server.listenTcp(QHostAddress::LocalHost, 0, s.session.settings(), s.dir.file(u"tessara.db"_s), &problem),
        qPrintable(problem));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // The limit just above the handles open now: a connection or two fit, then the reserve holds.
    rlimit before{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &before) == 0);
    // This folder has one entry for each open handle of the process, including the one used to
    // list it, so the count is a close estimate.
    const auto open = rlim_t(QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    rlimit low = before;
    // Client and server live in one process, so a connection takes a handle at each end. The 8
    // spare handles thus run out before kMaxPerAddress connections are open.
    low.rlim_cur = open + control::ControlServer::kFileReserve + 8;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
    // The limit holds for the whole process, and a failing QVERIFY returns early. Without the
    // guard the later tests would run with the lowered limit.
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &before); });
    QString refusal;
    // Never opens more than kMaxPerAddress connections, so the refusal cannot come from the limit
    // for one address.
    for (int i = 0; i < control::ControlServer::kMaxPerAddress && refusal.isEmpty(); ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, s.server.tcpPort());
        QVERIFY(clients.back()->waitForConnected(3000));
        QTest::qWait(200); // the server takes the connection, or refuses it
        if (clients.back()->canReadLine())
            refusal = QJsonDocument::fromJson(clients.back()->readLine()).object().value(u"error"_s).toString();
    }
    QFile save(s.dir.file(u"saved"_s));
    // Opened while the connections still hold their handles, which is the state that matters; the
    // result is checked after they are let go.
    const bool saved = save.open(QIODevice::WriteOnly);
    clients.clear();
    QCOMPARE(refusal, u"too many open files to take another connection; closed"_s);
    QVERIFY(saved);
}

void TestControlServer::tcpStaysOffWithoutAHashedToken_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QString>("problem");
    // Without a port the rest is not complained about, even though "x" is no hash.
    QTest::newRow("no port: off, quietly") << QByteArray("Token=x\r\n") << QString();
    QTest::newRow("no token") << QByteArray("TcpPort=1\r\n") << u"control over TCP needs a token"_s;
    QTest::newRow("a token in clear") << QByteArray("TcpPort=1\r\nToken=secret-in-clear\r\n")
                                      << u"the Control token is not one tessara-ctl set-token wrote"_s;
    // This row has no token either, yet the one problem expected is about the address, so the
    // address is judged before the token.
    QTest::newRow("no address") << QByteArray("TcpPort=1\r\nTcpAddress=wall.local\r\n")
                                << u"the Control address \"wall.local\" is no IP address"_s;
}

void TestControlServer::tcpStaysOffWithoutAHashedToken()
{
    QFETCH(QByteArray, control);
    QFETCH(QString, problem);
    Server s;
    QVERIFY(s.dir.writeSettings("[Control]\r\n" + control));
    QVERIFY(s.session.load());
    const QStringList problems = s.server.start(s.session.settings(), s.dir.file(u"tessara.db"_s), s.socketPath());
    // Port 0 means that nothing listens on TCP.
    QCOMPARE(s.server.tcpPort(), quint16(0));
    if (problem.isEmpty()) {
        QVERIFY(problems.isEmpty());
    } else {
        QCOMPARE(problems.size(), 1);
        // Only the start of the text is compared, so more may follow it; the whole text goes into
        // the failure message.
        QVERIFY2(problems[0].startsWith(problem), qPrintable(problems[0]));
        // The problem may say that the token is wrong, but must not repeat it.
        QVERIFY(!problems[0].contains(u"secret-in-clear"_s));
    }
    QLocalSocket client; // the local socket is there all the same
    QVERIFY(connected(client, s.socketPath()));
}

QTEST_GUILESS_MAIN(TestControlServer)
#include "test_controlserver.moc"
