// The HTTP interface as clients meet it, on a free loopback port: the routes and their
// description, dry runs against the bytes really sent, tokens and roles, the limits on bodies
// and slow clients, where it refuses to listen, HTTPS, and the events WebSocket.

#include "core/control/controlprotocol.h"
#include "core/http/httpapi.h"
#include "core/http/httpconfig.h"
#include "core/http/httpservice.h"
#include "core/service/remoteservices.h"
#include "core/session/session.h"
#include "core/users/userstore.h"
#include "support/openport.h"
#include "support/ptypair.h"
#include "support/ser2net.h"
#include "support/tempdatadir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <atomic>
#include <memory>
#include <set>

using namespace tessara;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Used twice: the fixture creates the accounts with these passwords, and the tests log in with
// them.
constexpr char kAdminPassword[] = "admin-secret-1";
constexpr char kViewerPassword[] = "viewer-secret-1";

// A clock the test moves on; the server's thread reads it.
std::atomic<qint64> g_offsetMs{0};
// Adds the offset to the real steady clock, so time runs on as usual and a larger offset jumps it
// forward. A test can pass a token's lifetime this way without waiting.
std::chrono::steady_clock::time_point testClock()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(g_offsetMs.load());
}

// A 2 x 2 wall whose bus (COM3) is a pseudo-terminal, an administrator and a viewer, and the
// HTTP interface on a free loopback port.
struct Api {
    // The ini text gives COM3 the device path of the pseudo-terminal, so what the session writes
    // to the bus can be read back from the other end. The one timeout serves both as the request
    // limit and as the idle limit.
    explicit Api(std::chrono::milliseconds requestTimeout = 0ms)
        : dir("[Normal]\r\nProduct_Type=0\r\nInputID=0\r\nSource_Select=3\r\n[Ports]\r\nCOM3="
            + QByteArray::fromStdString(bus.devicePath()) + "\r\n")
        , session(dir.path())
        , loaded(session.load())
        , protocol(session)
        , store(session.dataDir(), session.settings())
        , http(session, protocol, store.database().filePath(),
              {.clock = &testClock, .requestTimeout = requestTimeout, .idleTimeout = requestTimeout})
    {
        // The offset is global and outlives a test that moved it, so it goes back to zero before
        // the server takes its first request.
        g_offsetMs = 0;
        // Port number 3 matches the COM3 entry in the ini text.
        test::openPortNow(session, link::PortRole::Bus, 3, 9600);
        protocol.setAuditLog(&store.audit());
        QString problem;
        store.accounts().addUser(u"admin"_s, users::Role::Administrator, QString::fromLatin1(kAdminPassword), &problem);
        store.accounts().addUser(u"watcher"_s, users::Role::Viewer, QString::fromLatin1(kViewerPassword), &problem);
        // Port 0 lets the system choose a free port, which url() then reads back from the service.
        // If the setup fails, a test sees it as an empty token or as status 0.
        http.listen({.address = QHostAddress::LocalHost, .port = 0, .tls = std::nullopt}, &problem);
    }

    [[nodiscard]] QUrl url(const QString& path) const
    {
        return QUrl(u"http://127.0.0.1:%1%2"_s.arg(http.port()).arg(path));
    }

    // Status 0 means that no answer came in time. A body that isn't a JSON object gives an empty
    // object from json(), so lookups in it yield empty strings, zeros and false.
    struct Reply {
        int status = 0;
        QByteArray body;
        [[nodiscard]] QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };
    // Sends one request and blocks until the answer is in, or for 15 seconds at most. The wait
    // runs the event loop, so timers and sockets living in the test's thread go on working
    // meanwhile.
    Reply ask(const QByteArray& method, const QString& path, const QByteArray& body = {}, const QString& token = {})
    {
        QNetworkRequest request(url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        // Without a token the header is left out altogether, which is what the login and the
        // "none" rows need.
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        std::unique_ptr<QNetworkReply> reply(client.sendCustomRequest(request, method, body));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The spy waits for a further signal, so a reply that has already finished must be caught
        // first or the wait would run to its limit.
        if (!reply->isFinished() && !finished.wait(15000))
            return {};
        // Refusals such as 403 are answers too: the status and the body are read whatever error
        // the reply reports.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }
    // Returns an empty string when the login is refused or goes unanswered, because the answer
    // then has no token field.
    QString login(const char* user, const char* password)
    {
        const QJsonObject body{{u"user"_s, QString::fromLatin1(user)}, {u"password"_s, QString::fromLatin1(password)}};
        return ask("POST", u"/api/v1/login"_s, QJsonDocument(body).toJson()).json().value(u"token").toString();
    }

    // The order of these members matters, as they are constructed from top to bottom: the
    // pseudo-terminal's path goes into the directory's ini, which the session loads, and the
    // service is built from the session, the protocol and the store. Destruction runs the other
    // way, so the service goes before the objects it was built from.
    test::PtyPair bus;
    test::TempDataDir dir;
    session::Session session;
    bool loaded;
    control::ControlProtocol protocol;
    users::UserStore store;
    http::HttpService http;
    QNetworkAccessManager client;
};

// Reads the description from the program's Qt resources. If it can't be read the result is empty,
// which the callers notice by a missing version or a missing schema.
QJsonObject openApiDocument()
{
    QFile file(u":/http/openapi.json"_s);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Why the value does not match the schema (OpenAPI 3.0: type, nullable, enum, required,
// properties, items, $ref), or empty when it does.
QString schemaProblem(const QJsonValue& value, QJsonObject schema, const QJsonObject& document, const QString& at)
{
    // The name after the last slash is looked up among the document's component schemas:
    // "#/components/schemas/Wall" gives "Wall". The schema found replaces the reference, so
    // keywords beside $ref are ignored.
    if (schema.contains(u"$ref")) {
        const QString name = schema.value(u"$ref").toString().section(u'/', -1);
        schema = document[u"components"][u"schemas"][name].toObject();
        if (schema.isEmpty())
            return at + u": no schema "_s + name;
    }
    // Comes after the reference is resolved, since nullable may stand in the schema referred to,
    // and before the type check, which no null would pass.
    if (value.isNull())
        return schema.value(u"nullable").toBool() ? QString() : at + u": null"_s;
    const QString type = schema.value(u"type").toString();
    // A schema without a type accepts any kind of value. JSON has one number type, so an integer
    // is recognised by converting it: 2.0 gives 2 and passes, while 2.5 can't be converted, gives
    // 0 and fails.
    const bool typeOk = type.isEmpty() || (type == u"object" && value.isObject())
        || (type == u"array" && value.isArray()) || (type == u"string" && value.isString())
        || (type == u"boolean" && value.isBool())
        || (type == u"integer" && value.isDouble() && value.toDouble() == double(value.toInteger()))
        || (type == u"number" && value.isDouble());
    if (!typeOk)
        return u"%1: not %2"_s.arg(at, type);
    if (schema.contains(u"enum") && !schema.value(u"enum").toArray().contains(value))
        return u"%1: %2 is none of the enum"_s.arg(at, value.toVariant().toString());
    if (value.isArray()) {
        // Elements are checked recursively and the first problem ends the search. The path grows
        // with the depth, as in "answer.panels[3]", so the message points to the exact value.
        for (qsizetype i = 0; i < value.toArray().size(); ++i) {
            const QString problem = schemaProblem(
                value.toArray()[i], schema.value(u"items").toObject(), document, u"%1[%2]"_s.arg(at).arg(i));
            if (!problem.isEmpty())
                return problem;
        }
    }
    // Plain values and arrays are done at this point; what follows looks at fields.
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    for (const QJsonValue& required : schema.value(u"required").toArray()) {
        if (!object.contains(required.toString()))
            return u"%1: %2 missing"_s.arg(at, required.toString());
    }
    const QJsonObject properties = schema.value(u"properties").toObject();
    // An absent optional property is fine, since the required ones were checked above. Fields
    // which the schema doesn't describe are not reported.
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (!object.contains(it.key()))
            continue;
        const QString problem
            = schemaProblem(object.value(it.key()), it.value().toObject(), document, at + u'.' + it.key());
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The region counts from 1 and covers the whole 2 x 2 wall, so all four panels belong to the merge
// and tests may look at the first or the last one.
QJsonObject mergeBody()
{
    return {{u"region"_s, QJsonArray{1, 1, 2, 2}}, {u"source"_s, u"DVI"_s}};
}

// The bytes of a dry run's plan, in order, as they go on the wire.
QByteArray planBytes(const QJsonObject& answer)
{
    // The bytes stand as hex text in the steps. fromHex skips characters that aren't hex digits,
    // so spacing between the bytes does no harm.
    QByteArray bytes;
    for (const QJsonValue& step : answer.value(u"plan").toArray())
        bytes += QByteArray::fromHex(step[u"bytes"].toString().toLatin1());
    return bytes;
}

} // namespace

// A test that sends requests builds its own Api, with a fresh data directory, user store and
// server, so tests and data rows don't see each other's scenes or tokens. The clock offset is the
// state they share, and the fixture resets it.
class TestHttpApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theRoutesServedAreTheRoutesDescribed();
    void answersMatchTheirSchemas_data();
    void answersMatchTheirSchemas();
    void refusals_data();
    void refusals();
    void aLoginTokenExpires();
    void aRevokedTokenIsRefusedAtOnce();
    void aDryRunSendsNothingAndNamesTheBytesSentLater();
    void aSourceNameCannotAddWordsToTheRequest();
    void commandsThatCannotGoOutAreNoSuccess();
    void aSlowClientIsTimedOut();
    void connectionsFromOneAddressAreBounded();
    void theEventsSocketRefusesAWrongToken();
    void theEventsSocketSeesAMerge_data();
    void theEventsSocketSeesAMerge();
    void onlyLoopbackGoesWithoutACertificate_data();
    void onlyLoopbackGoesWithoutACertificate();
    void theProgramServesAsTheSettingsSay_data();
    void theProgramServesAsTheSettingsSay();
    void servesHttpsWithACertificate();
};

void TestHttpApi::theRoutesServedAreTheRoutesDescribed()
{
    const QJsonObject document = openApiDocument();
    // Also catches a description that couldn't be loaded, before the comparison of routes gives a
    // long and misleading difference.
    QCOMPARE(document.value(u"openapi").toString().left(2), u"3."_s);
    std::set<QString> described;
    const QJsonObject paths = document.value(u"paths").toObject();
    for (auto path = paths.begin(); path != paths.end(); ++path) {
        const QJsonObject operations = path.value().toObject();
        // Makes entries such as "GET /api/v1/wall". Every key below a path is taken for a method,
        // so a "parameters" key at that level would show up here as an undescribed route.
        for (auto op = operations.begin(); op != operations.end(); ++op)
            described.insert(op.key().toUpper() + u' ' + path.key());
    }
    std::set<QString> served;
    for (const http::HttpApi::Route& route : http::HttpApi::routes())
        served.insert(QLatin1String(route.method) + u' ' + QLatin1String(route.path));
    // Equality works both ways: a route without a description fails, and so does a description
    // without a route.
    QCOMPARE(served, described);
}

void TestHttpApi::answersMatchTheirSchemas_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("status") << QByteArray("GET") << u"/api/v1/status"_s << QByteArray() << 200;
    QTest::newRow("wall") << QByteArray("GET") << u"/api/v1/wall"_s << QByteArray() << 200;
    QTest::newRow("scenes") << QByteArray("GET") << u"/api/v1/scenes"_s << QByteArray() << 200;
    QTest::newRow("schedule") << QByteArray("GET") << u"/api/v1/schedule/next"_s << QByteArray() << 200;
    QTest::newRow("merge dry run") << QByteArray("POST") << u"/api/v1/merge?dryRun=1"_s << json(mergeBody()) << 200;
    QTest::newRow("power queued") << QByteArray("POST") << u"/api/v1/power"_s
                                  << json({{u"on"_s, false}, {u"region"_s, QJsonArray{1, 1, 1, 2}}}) << 200;
    QTest::newRow("whole wall unmerged, waited for")
        << QByteArray("POST") << u"/api/v1/unmerge?wait=1"_s << QByteArray() << 200;
    QTest::newRow("scene saved") << QByteArray("POST") << u"/api/v1/scenes/2/save?wait=1"_s << QByteArray() << 200;
    // This row starts with a new data directory, so the scene saved in the row above isn't there.
    // Recalling a scene never saved is answered with 200 all the same.
    QTest::newRow("scene recalled") << QByteArray("POST") << u"/api/v1/scenes/2/recall"_s << QByteArray() << 200;
    QTest::newRow("stop") << QByteArray("POST") << u"/api/v1/stop"_s << QByteArray() << 200;
    QTest::newRow("block outside the wall")
        << QByteArray("POST") << u"/api/v1/source"_s
        << json({{u"region"_s, QJsonArray{1, 1, 3, 3}}, {u"source"_s, u"VGA"_s}}) << 400;
    // Scene numbers in paths count from 1, and 17 is refused as a bad request.
    QTest::newRow("scene 17") << QByteArray("POST") << u"/api/v1/scenes/17/recall"_s << QByteArray() << 400;
    QTest::newRow("power without on") << QByteArray("POST") << u"/api/v1/power"_s << json({}) << 400;
    QTest::newRow("body no JSON") << QByteArray("POST") << u"/api/v1/merge"_s << QByteArray("{merge") << 400;
}

void TestHttpApi::answersMatchTheirSchemas()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    Api api;
    const QString token = api.login("admin", kAdminPassword);
    // Stops here if the login failed; otherwise the row would report a 401 that has nothing to do
    // with the route under test.
    QVERIFY(!token.isEmpty());
    const Api::Reply reply = api.ask(method, path, body, token);
    QCOMPARE(reply.status, status);
    const QJsonObject document = openApiDocument();
    // Turns the path asked for into the one in the description: "/api/v1/scenes/2/save?wait=1"
    // loses its query and becomes "/api/v1/scenes/{n}/save". The "v1" stays, as the pattern wants
    // nothing but digits between two slashes.
    const QString described = QString(path).section(u'?', 0, 0).replace(QRegularExpression(u"/\\d+/"_s), u"/{n}/"_s);
    const QJsonObject schema = document[u"paths"][described][QString::fromLatin1(method.toLower())][u"responses"]
                                       [QString::number(status)][u"content"][u"application/json"][u"schema"]
                                           .toObject();
    // A missing key anywhere in the chain above ends in an empty object, and an empty schema would
    // accept any answer, so it has to be ruled out first.
    QVERIFY2(!schema.isEmpty(), qPrintable(u"no schema for %1 %2"_s.arg(status).arg(described)));
    const QString problem = schemaProblem(QJsonDocument::fromJson(reply.body).object(), schema, document, u"answer"_s);
    QVERIFY2(problem.isEmpty(), qPrintable(problem + u" in "_s + QString::fromUtf8(reply.body)));
    if (path.contains(u"save")) {
        const QJsonArray scenes = api.ask("GET", u"/api/v1/scenes"_s, {}, token).json().value(u"scenes").toArray();
        // The list counts from 0 and scenes from 1: scene 2 is at index 1. Its neighbour must stay
        // unsaved, which shows that the save went to the right slot.
        QVERIFY(scenes[1][u"saved"].toBool());
        QVERIFY(!scenes[2][u"saved"].toBool());
    }
}

void TestHttpApi::refusals_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("who"); // "admin", "viewer", "none", "wrong"
    QTest::addColumn<int>("status");
    QTest::newRow("no token") << QByteArray("GET") << u"/api/v1/status"_s << QByteArray() << u"none"_s << 401;
    QTest::newRow("wrong token") << QByteArray("GET") << u"/api/v1/wall"_s << QByteArray() << u"wrong"_s << 401;
    // The counterpart to the refusals: the same role that may not merge can read the wall.
    QTest::newRow("viewer reads") << QByteArray("GET") << u"/api/v1/wall"_s << QByteArray() << u"viewer"_s << 200;
    QTest::newRow("viewer merges") << QByteArray("POST") << u"/api/v1/merge"_s << json(mergeBody()) << u"viewer"_s
                                   << 403;
    // A dry run sends nothing but needs the same role as the real request.
    QTest::newRow("viewer's dry run") << QByteArray("POST") << u"/api/v1/merge?dryRun=1"_s << json(mergeBody())
                                      << u"viewer"_s << 403;
    // One byte above the limit, sent with the administrator's token, so that neither size nor role
    // leaves doubt about the reason for the refusal.
    QTest::newRow("body over the cap") << QByteArray("POST") << u"/api/v1/merge"_s
                                       << QByteArray(http::HttpServer::kMaxBodyBytes + 1, ' ') << u"admin"_s << 413;
    QTest::newRow("outside /api and the page")
        << QByteArray("GET") << u"/etc/passwd"_s << QByteArray() << u"none"_s << 404;
    QTest::newRow("climbing out of the page")
        << QByteArray("GET") << u"/../../etc/passwd"_s << QByteArray() << u"none"_s << 404;
    QTest::newRow("another API version") << QByteArray("GET") << u"/api/v2/status"_s << QByteArray() << u"admin"_s
                                         << 404;
    // The path exists but not for GET, hence 405; an unknown path gives 404.
    QTest::newRow("wrong method") << QByteArray("GET") << u"/api/v1/merge"_s << QByteArray() << u"admin"_s << 405;
    QTest::newRow("wrong password") << QByteArray("POST") << u"/api/v1/login"_s
                                    << json({{u"user"_s, u"admin"_s}, {u"password"_s, u"guess-guess"_s}}) << u"none"_s
                                    << 401;
}

void TestHttpApi::refusals()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, who);
    QFETCH(int, status);
    Api api;
    QString token;
    if (who == u"admin")
        token = api.login("admin", kAdminPassword);
    else if (who == u"viewer")
        token = api.login("watcher", kViewerPassword);
    else if (who == u"wrong")
        token = u"tsw_not-a-token-anyone-was-given"_s;
    // A failed login would leave the token empty and turn the row into a "none" case, where a 401
    // could pass for the wrong reason.
    QVERIFY(who == u"none" || !token.isEmpty());
    const Api::Reply reply = api.ask(method, path, body, token);
    QCOMPARE(reply.status, status);
    // A refusal has to explain itself in an error field and must leave the bus silent.
    if (status != 200) {
        QVERIFY2(!reply.json().value(u"error").toString().isEmpty(), reply.body.constData());
        QVERIFY(api.bus.readAll(200ms).isEmpty()); // nothing went out
    }
}

void TestHttpApi::aLoginTokenExpires()
{
    Api api;
    const QString token = api.login("admin", kAdminPassword);
    QCOMPARE(api.ask("GET", u"/api/v1/status"_s, {}, token).status, 200);
    // Moves the clock one second past the lifetime. It has to follow the creation of the Api,
    // whose constructor sets the offset to zero, and the first request, which shows that the token
    // did work.
    g_offsetMs = std::chrono::duration_cast<std::chrono::milliseconds>(http::HttpApi::kLoginLifetime).count() + 1000;
    const Api::Reply expired = api.ask("GET", u"/api/v1/status"_s, {}, token);
    QCOMPARE(expired.status, 401);
    QVERIFY(expired.json().value(u"error").toString().contains(u"expired"));
    QVERIFY(!api.login("admin", kAdminPassword).isEmpty()); // a new login gives a new one
}

void TestHttpApi::aRevokedTokenIsRefusedAtOnce()
{
    Api api;
    QString problem;
    // A named token is added directly to the accounts, with no login and no password involved.
    const std::optional<QString> token = api.store.accounts().addToken(u"script"_s, users::Role::Operator, &problem);
    QVERIFY2(token, qPrintable(problem));
    QCOMPARE(api.ask("GET", u"/api/v1/status"_s, {}, *token).status, 200);
    QCOMPARE(api.ask("GET", u"/api/v1/status"_s, {}, *token).status, 200); // from the kept check
    // The two requests before this make sure that a check already kept has to be dropped as well,
    // not just the stored token.
    QVERIFY2(api.store.accounts().revokeToken(u"script"_s, &problem), qPrintable(problem));
    QCOMPARE(api.ask("GET", u"/api/v1/status"_s, {}, *token).status, 401);
    // The name given again with a new token: the old one stays refused.
    QVERIFY(api.store.accounts().addToken(u"script"_s, users::Role::Operator, &problem));
    // The name is valid again at this point, so a check that went by the name alone would let the
    // old token in.
    QCOMPARE(api.ask("GET", u"/api/v1/status"_s, {}, *token).status, 401);
}

void TestHttpApi::aDryRunSendsNothingAndNamesTheBytesSentLater()
{
    Api api;
    const QString token = api.login("admin", kAdminPassword);
    QCoreApplication::processEvents(); // the login's audit row
    // The baseline for the audit check below. It is taken after the login, which writes a row of
    // its own.
    const std::size_t audited = api.store.audit().rows().size();
    const Api::Reply dry = api.ask("POST", u"/api/v1/merge?dryRun=1"_s, json(mergeBody()), token);
    QCOMPARE(dry.status, 200);
    const QJsonObject preview = dry.json();
    QVERIFY(preview.value(u"dryRun").toBool());
    QVERIFY(!planBytes(preview).isEmpty());
    for (const QJsonValue& step : preview.value(u"plan").toArray())
        QCOMPARE(step[u"port"].toString(), u"bus"_s);
    // The preview shows the wall as it would be after the merge; index 3 is the last of the four
    // panels.
    QCOMPARE(preview[u"wall"][u"panels"][3][u"merged"].toArray(), (QJsonArray{1, 1, 2, 2}));
    QVERIFY(api.bus.readAll(300ms).isEmpty());
    const QJsonObject wall = api.ask("GET", u"/api/v1/wall"_s, {}, token).json();
    QVERIFY(wall[u"panels"][3][u"merged"].isNull());    // the live wall is as it was
    QCOMPARE(api.store.audit().rows().size(), audited); // a dry run is no request

    // With wait=1 the answer comes after the commands have been dealt with, so notSent is final
    // and can be compared with zero.
    const Api::Reply sent = api.ask("POST", u"/api/v1/merge?wait=1"_s, json(mergeBody()), token);
    QCOMPARE(sent.status, 200);
    QCOMPARE(sent.json().value(u"notSent").toInt(), 0);
    // Reads as many bytes as the dry run announced and expects the same ones in the same order.
    // The silence checked above guarantees that none of them is left over from the dry run.
    QCOMPARE(api.bus.read(int(planBytes(preview).size())), planBytes(preview));
    QCOMPARE(api.ask("GET", u"/api/v1/wall"_s, {}, token).json()[u"panels"][0][u"merged"].toArray(),
        (QJsonArray{1, 1, 2, 2}));
    const users::AuditRow row = api.store.audit().rows().back();
    QCOMPARE(row.channel, users::Channel::Http);
    QCOMPARE(row.user, u"admin"_s);
    // The audit log keeps the request as a line of text: the region joined by commas, the source,
    // and wait=1 written as an option.
    QCOMPARE(row.request, u"merge 1,1,2,2 DVI --wait"_s);
    QCOMPARE(row.result, users::Result::Done);
}

void TestHttpApi::aSourceNameCannotAddWordsToTheRequest()
{
    Api api;
    const QString token = api.login("admin", kAdminPassword);
    // The request ends up as a line of words, as the audit row of a merge shows. A source name
    // with spaces must therefore be looked up as one name and refused, and not be split so that
    // its tail counts as an option.
    const QJsonObject body{{u"region"_s, QJsonArray{1, 1, 1, 1}}, {u"source"_s, u"DVI --input 5"_s}};
    const Api::Reply reply = api.ask("POST", u"/api/v1/merge"_s, json(body), token);
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.json().value(u"error").toString().contains(u"no source"));
    QVERIFY(api.bus.readAll(200ms).isEmpty());
}

void TestHttpApi::commandsThatCannotGoOutAreNoSuccess()
{
    Api api;
    const QString token = api.login("admin", kAdminPassword);
    // Closed before the first request, so the commands can be planned but have no port to leave
    // by.
    api.session.closePort(link::PortRole::Bus);
    const Api::Reply dry = api.ask("POST", u"/api/v1/merge?dryRun=1"_s, json(mergeBody()), token);
    // The dry run already gives the 409 and lists what would be left out, so a client can learn of
    // the problem without changing the wall.
    QCOMPARE(dry.status, 409);
    QVERIFY(dry.json().value(u"notSent").toInt() > 0);
    QVERIFY(!dry.json().value(u"leftOut").toArray().isEmpty());
    const Api::Reply sent = api.ask("POST", u"/api/v1/merge"_s, json(mergeBody()), token);
    QCOMPARE(sent.status, 409);
    QVERIFY(!sent.json().value(u"ok").toBool());
    QVERIFY(sent.json().value(u"notSent").toInt() > 0);
    // The chosen source is recorded even though nothing was sent; the panel's notSent field
    // carries the reason beside it.
    const QJsonObject panel = api.ask("GET", u"/api/v1/wall"_s, {}, token).json()[u"panels"][0].toObject();
    QCOMPARE(panel.value(u"notSent").toString(), u"port closed"_s);
    QCOMPARE(panel.value(u"source").toString(), u"DVI"_s); // what the program chose, not what the panel shows
}

void TestHttpApi::aSlowClientIsTimedOut()
{
    // The short limit keeps the test quick. The waits below are far longer, so a busy machine
    // doesn't make it fail.
    Api api(300ms);
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, api.http.port());
    QVERIFY(slow.waitForConnected(3000));
    // The blank line that ends the headers never comes, so the request stays incomplete and the
    // server's limit has to end it.
    slow.write("GET /api/v1/status HTTP/1.1\r\nHost: x\r\n"); // and never the rest
    // Either event will do, as the answer and the closing may arrive together; bytes already
    // received can still be read after the connection is closed.
    QTRY_VERIFY_WITH_TIMEOUT(slow.state() == QAbstractSocket::UnconnectedState || slow.bytesAvailable() > 0, 5000);
    QVERIFY(slow.readAll().startsWith("HTTP/1.1 408"));
    QTRY_COMPARE_WITH_TIMEOUT(slow.state(), QAbstractSocket::UnconnectedState, 5000);
}

void TestHttpApi::connectionsFromOneAddressAreBounded()
{
    Api api;
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // These connections send nothing: being open is enough to count against the limit for the
    // address.
    for (int i = 0; i < http::HttpServer::kMaxPerAddress; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, api.http.port());
        QVERIFY(held.back()->waitForConnected(3000));
    }
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, api.http.port());
    // The connection itself succeeds, because the refusal is an HTTP answer sent after accepting
    // it. It arrives without a request having been made.
    QVERIFY(refused.waitForConnected(3000));
    QTRY_VERIFY_WITH_TIMEOUT(refused.bytesAvailable() > 0, 5000);
    QVERIFY(refused.readAll().startsWith("HTTP/1.1 503"));
    held.pop_back(); // one goes: the next is taken
    // The server learns of the closed socket a little later, so the request is repeated until it
    // gets a place. The description is served without a token, which keeps a login out of this
    // test.
    QTRY_COMPARE_WITH_TIMEOUT(api.ask("GET", u"/api/v1/openapi.json"_s).status, 200, 5000);
}

void TestHttpApi::theEventsSocketRefusesAWrongToken()
{
    Api api;
    // Two ways to fail: a wrong token in the address, and none there but a wrong one in the first
    // message.
    for (const QString& query : {u"token=tsw_wrong"_s, QString()}) {
        QWebSocket events;
        QStringList received;
        connect(
            &events, &QWebSocket::textMessageReceived, this, [&received](const QString& line) { received << line; });
        QSignalSpy closed(&events, &QWebSocket::disconnected);
        QUrl url(u"ws://127.0.0.1:%1/api/v1/events"_s.arg(api.http.port()));
        url.setQuery(query);
        events.open(url);
        if (query.isEmpty()) { // no token: the first message must bring one
            // Without a token in the address the socket opens and waits for one, so the message
            // can't be sent before the connection stands.
            QTRY_COMPARE_WITH_TIMEOUT(events.state(), QAbstractSocket::ConnectedState, 5000);
            events.sendTextMessage(u"{\"token\":\"tsw_wrong\"}"_s);
        }
        QTRY_VERIFY_WITH_TIMEOUT(events.state() == QAbstractSocket::UnconnectedState, 8000);
        // Being disconnected isn't enough: the greeting that a client gets after its token is
        // accepted must not have come at all.
        QVERIFY(std::ranges::none_of(received, [](const QString& line) { return line.contains(u"hello"); }));
    }
}

void TestHttpApi::theEventsSocketSeesAMerge_data()
{
    QTest::addColumn<QString>("how"); // the token's way in
    QTest::newRow("query") << u"query"_s;
    QTest::newRow("first message") << u"message"_s;
}

void TestHttpApi::theEventsSocketSeesAMerge()
{
    QFETCH(QString, how);
    Api api;
    // The socket belongs to the viewer and the changes are made by the administrator, so this also
    // shows that events reach other users and that reading them needs no higher role.
    const QString token = api.login("watcher", kViewerPassword);
    const QString operatorToken = api.login("admin", kAdminPassword);
    QWebSocket events;
    QStringList received;
    connect(&events, &QWebSocket::textMessageReceived, this, [&received](const QString& line) { received << line; });
    QUrl url(u"ws://127.0.0.1:%1/api/v1/events"_s.arg(api.http.port()));
    if (how == u"query")
        url.setQuery(u"token="_s + token);
    events.open(url);
    QTRY_COMPARE_WITH_TIMEOUT(events.state(), QAbstractSocket::ConnectedState, 5000);
    if (how == u"message")
        events.sendTextMessage(QString::fromUtf8(json({{u"token"_s, token}})));
    // The greeting must be the first message. Waiting for it before the merge makes sure that the
    // socket is already taking events when the wall changes.
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 5000);
    QCOMPARE(QJsonDocument::fromJson(received.first().toUtf8())[u"event"].toString(), u"hello"_s);

    QCOMPARE(api.ask("POST", u"/api/v1/merge"_s, json(mergeBody()), operatorToken).status, 200);
    // Searches all messages received so far, because several events may come for one request and
    // their order isn't part of the test. The predicate picks the one with the expected content.
    const auto seen = [&received](const QString& event, const std::function<bool(const QJsonObject&)>& matches) {
        return std::ranges::any_of(received, [&](const QString& line) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            return object.value(u"event").toString() == event && matches(object);
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(seen(u"wall"_s,
                                 [](const QJsonObject& e) {
                                     return e[u"wall"][u"panels"][0][u"merged"].toArray() == QJsonArray{1, 1, 2, 2};
                                 }),
        5000);
    // The wall event tells of the new state, this one of the commands: some were sent and none was
    // left over.
    QTRY_VERIFY_WITH_TIMEOUT(
        seen(u"finished"_s, [](const QJsonObject& e) { return e[u"notSent"].toInt() == 0 && e[u"sent"].toInt() > 0; }),
        5000);
    QCOMPARE(api.ask("POST", u"/api/v1/scenes/3/save"_s, {}, operatorToken).status, 200);
    // The event carries the scene number as in the path, counted from 1.
    QTRY_VERIFY_WITH_TIMEOUT(
        seen(u"sceneSaved"_s, [](const QJsonObject& e) { return e[u"scene"].toInt() == 3; }), 5000);
}

void TestHttpApi::onlyLoopbackGoesWithoutACertificate_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("listens");
    QTest::newRow("loopback") << u"127.0.0.1"_s << true;
    QTest::newRow("IPv6 loopback") << u"::1"_s << true;
    QTest::newRow("every address") << u"0.0.0.0"_s << false;
    QTest::newRow("a LAN address") << u"192.168.1.20"_s << false;
    // A host name is not resolved: the setting must be an IP address.
    QTest::newRow("no address") << u"wall.example"_s << false;
}

void TestHttpApi::onlyLoopbackGoesWithoutACertificate()
{
    QFETCH(QString, address);
    QFETCH(bool, listens);
    QString problem;
    // Makes the plan and opens no socket, so the LAN address needn't belong to the machine running
    // the test.
    const auto plan
        = http::listenPlanOf({.port = 8080, .address = address, .certificateFile = {}, .keyFile = {}}, &problem);
    QCOMPARE(plan.has_value(), listens);
    // A reason is given exactly when there is no plan, so a caller can show the text as it stands.
    QCOMPARE(problem.isEmpty(), listens);
    if (!listens)
        QVERIFY2(problem.contains(u"HTTP stays off"), qPrintable(problem));
    if (!listens && address.startsWith(u'0'))
        QVERIFY2(problem.contains(u"Certificate"), qPrintable(problem));
}

void TestHttpApi::theProgramServesAsTheSettingsSay_data()
{
    QTest::addColumn<QByteArray>("section"); // after "Port=N"
    QTest::addColumn<bool>("serves");
    QTest::newRow("loopback by default") << QByteArray() << true;
    QTest::newRow("every address, no certificate") << QByteArray("Address=0.0.0.0\r\n") << false;
    // A certificate that can't be read keeps the server off; it must not fall back to plain HTTP
    // on every address.
    QTest::newRow("a certificate that is not there")
        << QByteArray("Address=0.0.0.0\r\nCertificate=/nonexistent/cert.pem\r\nKey=/nonexistent/key.pem\r\n") << false;
}

void TestHttpApi::theProgramServesAsTheSettingsSay()
{
    QFETCH(QByteArray, section);
    QFETCH(bool, serves);
    // The port has to be known beforehand here, since it is written to the ini and probed from
    // outside; port 0 would serve neither purpose.
    const int port = test::freeTcpPort();
    test::TempDataDir dir("[Http]\r\nPort=" + QByteArray::number(port) + "\r\n" + section);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path())); // the control socket goes there, not to the user's
    session::Session session(dir.path());
    session.load();
    app::Polling polling(session);
    service::RemoteServices services(session, polling);
    const QStringList problems = services.start();
    QCOMPARE(services.http().isServing(), serves);
    // Looks at the port itself, so the service's own word is not the only evidence that it
    // listens, or that it doesn't.
    QCOMPARE(test::listeningOn(port), serves);
    const bool saysWhy = std::ranges::any_of(problems, [](const QString& p) { return p.contains(u"HTTP stays off"); });
    // Start reports its reason if and only if HTTP stays off, so a running server comes without
    // that complaint.
    QCOMPARE(saysWhy, !serves);
}

void TestHttpApi::servesHttpsWithACertificate()
{
    // A missing TLS backend, or below a missing openssl tool, is a property of the machine, so the
    // test is skipped and doesn't fail.
    if (!QSslSocket::supportsSsl())
        QSKIP("this Qt has no TLS backend");
    Api api;
    QProcess openssl;
    openssl.start(u"openssl"_s,
        {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"1"_s, u"-subj"_s,
            u"/CN=127.0.0.1"_s, u"-keyout"_s, api.dir.file(u"key.pem"_s), u"-out"_s, api.dir.file(u"cert.pem"_s)});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        QSKIP("openssl could not make a test certificate");
    QString problem;
    const auto plan = http::listenPlanOf({.port = 0,
                                             .address = u"127.0.0.1"_s,
                                             .certificateFile = api.dir.file(u"cert.pem"_s),
                                             .keyFile = api.dir.file(u"key.pem"_s)},
        &problem);
    QVERIFY2(plan && plan->tls, qPrintable(problem));
    // A second service beside the fixture's own, sharing its session, protocol and user database
    // but listening on another port.
    http::HttpService https(api.session, api.protocol, api.store.database().filePath());
    QVERIFY2(https.listen(*plan, &problem), qPrintable(problem));
    QVERIFY(https.isHttps());

    QNetworkRequest request(QUrl(u"https://127.0.0.1:%1/api/v1/openapi.json"_s.arg(https.port())));
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    // The certificate signed itself, so it is also the authority to trust. Verification stays
    // switched on and the name must match the address, which is why the certificate was made for
    // 127.0.0.1.
    trust.setCaCertificates(QSslCertificate::fromPath(api.dir.file(u"cert.pem"_s)));
    request.setSslConfiguration(trust);
    // Sent by hand because ask() builds plain HTTP addresses for the fixture's own port.
    std::unique_ptr<QNetworkReply> reply(api.client.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(reply->isFinished() || finished.wait(15000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

    QTcpSocket plain; // HTTP to the HTTPS port gets no answer of HTTP
    plain.connectToHost(QHostAddress::LocalHost, https.port());
    QVERIFY(plain.waitForConnected(3000));
    plain.write("GET /api/v1/openapi.json HTTP/1.1\r\nHost: x\r\n\r\n");
    // The result of the wait doesn't matter: silence, a closed connection or some TLS bytes are
    // all acceptable, as long as no successful HTTP answer comes back.
    plain.waitForReadyRead(1000);
    QVERIFY(!plain.readAll().startsWith("HTTP/1.1 200"));
}

// Supplies a main() with an event loop for sockets and timers but no display. The include below
// brings in the moc code for the class defined in this source file.
QTEST_GUILESS_MAIN(TestHttpApi)
#include "test_httpapi.moc"
