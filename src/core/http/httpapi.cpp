/*
 * Answers the HTTP requests and feeds the events socket. A request is matched against the route
 * table, its caller identified and the role tested, and then the row's handler runs. Work that
 * needs the live session or the scheduler is posted to the protocol's thread by handOver, and its
 * answer returns through the mailbox to the thread of this object. The token stores, the list of
 * event clients, the count of waiting requests and the accounts are used on this thread without
 * locks. Event clients receive broadcast lines once a token has been accepted.
 */
#include "core/http/httpapi.h"

#include "core/control/controlprotocol.h"
#include "core/files/datadir.h"
#include "core/files/settings.h"
#include "core/files/sources.h"
#include "core/http/eventsource.h"
#include "core/link/decoder.h"
#include "core/scenes/scenepolling.h"
#include "core/scenes/scenestore.h"
#include "core/schedule/scheduler.h"
#include "core/session/session.h"
#include "core/session/wallreport.h"
#include "core/users/accounts.h"
#include "core/users/auditlog.h"
#include "core/users/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <array>

namespace tessara::http {

namespace {

// The route table spells its paths out in full, and serve tests for "/api/", so a new prefix has
// to be changed there as well.
const QString kApi = QStringLiteral("/api/v1");

// Indexed by the numeric value of link::PortRole in planJson, so the order must follow that enum.
constexpr std::array<const char*, 4> kPortNames{"bus", "av-matrix", "vga-matrix", "hdmi-matrix"};

// Used on both sides of a comparison, so that "HDMI4K" finds "HDMI 4K".
QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// A request's words as the grammar takes them; the reason when the body cannot give them.
struct Line {
    // Meaningful when error is empty; act tests error first.
    QByteArray text;
    QString error;
};

// "T,L,B,R" from [top, left, bottom, right], or the whole wall when the body gives none.
std::optional<QString> regionWord(const QJsonObject& body, const files::WallScene& wall, QString* error)
{
    const QJsonValue region = body.value(u"region");
    // A missing region and a null one both mean the whole wall: 4 rows by 6 columns give
    // "1,1,4,6".
    if (region.isUndefined() || region.isNull())
        return QStringLiteral("1,1,%1,%2").arg(wall.rows).arg(wall.columns);
    const QJsonArray bounds = region.toArray();
    // toInt() yields 0 for a number that is not whole or does not fit an int, so 2.5 is compared
    // with 0 and fails. This tests the form alone; the bounds are not held against the wall's size
    // here.
    const bool fourNumbers = region.isArray() && bounds.size() == 4
        && std::ranges::all_of(bounds, [](const QJsonValue& v) { return v.isDouble() && v.toDouble() == v.toInt(); });
    if (!fourNumbers) {
        *error = QStringLiteral("region is [top, left, bottom, right], four whole numbers counted from 1");
        return std::nullopt;
    }
    return QStringLiteral("%1,%2,%3,%4")
        .arg(bounds[0].toInt())
        .arg(bounds[1].toInt())
        .arg(bounds[2].toInt())
        .arg(bounds[3].toInt());
}

// The product's own caption for the source the body names, so that no text of the client's
// ever reaches the request line (where "--input" or "--wait" would change its meaning).
std::optional<QString> sourceWord(const QJsonObject& body, int productType, QString* error)
{
    // Empty when the source is missing or no string; both cases run through the loop without a
    // match and end in an error that lists the captions.
    const QString asked = body.value(u"source").toString();
    QStringList names;
    for (int entry = 0; entry < files::kSourceListSize; ++entry) {
        const QString caption = files::sourceCaption(entry, productType);
        // The caption is returned, not the client's spelling: "hdmi4k" on product type 0 becomes
        // "HDMI 4K".
        if (!asked.isEmpty() && withoutSpaces(caption).compare(withoutSpaces(asked), Qt::CaseInsensitive) == 0)
            return caption;
        names << caption;
    }
    *error = body.value(u"source").isString()
        ? QStringLiteral("this product has no source \"%1\" (it has %2)").arg(asked, names.join(QStringLiteral(", ")))
        : QStringLiteral("source is a source name (%1)").arg(names.join(QStringLiteral(", ")));
    return std::nullopt;
}

// The request line of a sending route, built on the protocol's thread from the live wall.
Line lineOf(const QString& action, const QStringList& numbers, const QJsonObject& body, const session::Session& session)
{
    QString error;
    const files::WallScene& wall = session.wall();
    // The actions are taken in order of what they need: a scene number, nothing, an optional
    // region, a region, and last a region with a source. A new action must return before the first
    // step whose fields it lacks.
    if (action == QLatin1String("recall") || action == QLatin1String("save"))
        return {QStringLiteral("scene %1 %2").arg(action, numbers.value(0)).toUtf8(), {}};
    if (action == QLatin1String("stop"))
        return {"stop", {}};
    if (action == QLatin1String("power")) {
        if (!body.value(u"on").isBool())
            return {{}, QStringLiteral("power needs \"on\": true or false")};
        QString line = body.value(u"on").toBool() ? QStringLiteral("power on") : QStringLiteral("power off");
        // Without the field the line is a bare "power on"; a region of null counts as present and
        // adds the bounds of the whole wall.
        if (body.contains(u"region")) {
            const auto region = regionWord(body, wall, &error);
            if (!region)
                return {{}, error};
            line += QLatin1Char(' ') + *region;
        }
        return {line.toUtf8(), {}};
    }
    const auto region = regionWord(body, wall, &error);
    if (!region)
        return {{}, error};
    if (action == QLatin1String("unmerge"))
        return {(QStringLiteral("unmerge ") + *region).toUtf8(), {}};
    // The captions depend on the product type, so the same body can be accepted on one product and
    // refused on another.
    const auto source = sourceWord(body, session.productType(), &error);
    if (!source)
        return {{}, error};
    // The three texts are put in with one call, so a percent sign in one of them is not taken for
    // a place to fill. A result is "merge 1,1,2,2 VGA".
    QString line = QStringLiteral("%1 %2 %3").arg(action, *region, *source);
    // An input sent with the source action is ignored.
    if (action == QLatin1String("merge") && body.contains(u"input")) {
        const QJsonValue input = body.value(u"input");
        if (!input.isDouble() || input.toDouble() != input.toInt())
            return {{}, QStringLiteral("input is the matrix input, a whole number")};
        // Appended as a parsed number, so input 7 gives " --input 7" and nothing else from the
        // body gets in.
        line += QStringLiteral(" --input %1").arg(input.toInt());
    }
    return {line.toUtf8(), {}};
}

// The HTTP status of a protocol answer. The protocol words its refusals for people; these
// are the ones a client must tell apart.
int statusOf(const QJsonObject& answer)
{
    // Success is tested first because a dry run's answer carries "notSent" even when the number is
    // 0.
    if (answer.value(u"ok").toBool())
        return 200;
    const QString error = answer.value(u"error").toString();
    // The tests below go by the protocol's English wording; rewording one of those refusals there
    // changes the status a client gets, down to the plain 400 at the end.
    if (error.contains(QLatin1String(" may not ask ")))
        return 403;
    if (answer.contains(u"notSent") || error.startsWith(QLatin1String("the window waits")))
        return 409; // the wall's ports or the window stand in the way, not the request
    if (error.contains(QLatin1String("could not be saved")) || error.contains(QLatin1String("audit log")))
        return 500;
    return 400;
}

QJsonArray planJson(const std::vector<link::PlanStep>& steps)
{
    QJsonArray list;
    for (const link::PlanStep& step : steps) {
        list.append(QJsonObject{{QStringLiteral("port"), QLatin1String(kPortNames[std::size_t(step.port)])},
            {QStringLiteral("bytes"), QString::fromStdString(link::hexText(step.bytes))},
            {QStringLiteral("pauseMs"), qint64(step.pauseAfter.count())}});
    }
    return list;
}

// What a dry run answers: the plan's commands and the wall as they would leave it.
QJsonObject dryRunAnswer(const control::ControlOutcome& outcome, const session::Session& session)
{
    QJsonObject answer = outcome.answer;
    answer.insert(QStringLiteral("dryRun"), true);
    // A refused request has no plan to show, so its answer goes back with just the dryRun mark
    // added.
    if (!outcome.answer.value(u"ok").toBool())
        return answer;
    // A copy, so that trying out the plan leaves the session's own picture of the sent wall alone.
    matrix::VirtualWall after = session.sentWall();
    for (const link::PlanStep& step : outcome.plan.steps) {
        // Commands for the matrix ports are listed in the plan but not applied to this copy.
        if (step.port == link::PortRole::Bus && !step.bytes.empty())
            after.apply(step.port, step.bytes);
    }
    // When the preview gives no wall of its own, the present one is reported.
    const files::WallScene wall = outcome.wallAfter.value_or(session.wall());
    answer.insert(QStringLiteral("plan"), planJson(outcome.plan.steps));
    answer.insert(QStringLiteral("notSent"), qint64(outcome.plan.closedCommands.size()));
    // With ok set to false and "notSent" present, statusOf turns this answer into 409.
    if (!outcome.plan.closedCommands.empty()) { // as the request itself would answer: no success
        answer.insert(QStringLiteral("ok"), false);
        answer.insert(QStringLiteral("leftOut"), planJson(outcome.plan.closedCommands));
        answer.insert(QStringLiteral("error"),
            QStringLiteral("%1 commands would not be sent: port closed").arg(outcome.plan.closedCommands.size()));
    }
    // A dry run sends nothing, so the marks shown are those the session holds now.
    const auto marks = [&session](int row, int column) { return session.notSent(row, column); };
    answer.insert(
        QStringLiteral("wall"), wallObject(wall, session::wallReport(wall, after, session.productType(), marks)));
    return answer;
}

QByteArray contentTypeOf(const QString& path)
{
    static const std::map<QString, QByteArray> types{{QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("js"), "text/javascript; charset=utf-8"}, {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("json"), "application/json"}, {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("png"), "image/png"}, {QStringLiteral("ico"), "image/x-icon"}};
    // Goes by what follows the last dot, in lower case: "app.min.JS" counts as "js". Unknown
    // endings fall back to plain bytes.
    const auto found = types.find(QFileInfo(path).suffix().toLower());
    return found != types.end() ? found->second : QByteArray("application/octet-stream");
}

QString bearerOf(const QByteArray& authorization)
{
    const QByteArray header = authorization.trimmed();
    // The scheme's name may be in either case: "bearer abc" gives "abc". Another scheme gives an
    // empty text, which callers treat as no token.
    if (header.size() > 7 && header.left(7).compare("bearer ", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(header.mid(7).trimmed());
    return {};
}

// The events socket's token: the Authorization header's, else the ?token= parameter's.
QString eventsTokenOf(const QByteArray& authorization, const QUrlQuery& query)
{
    // Browsers let a page set no Authorization header on a WebSocket, hence the second place to
    // look. The header wins when both are given.
    const QString token = bearerOf(authorization);
    return token.isEmpty() ? query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded) : token;
}

// "{n}" segments are numbers; the numbers found, in order, or nothing when the path differs.
std::optional<QStringList> matchPath(const QString& pattern, const QString& path)
{
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList got = path.split(QLatin1Char('/'));
    // "/api/v1/scenes/3/recall" splits into six parts, the first one empty, and gives the list
    // "3". A slash at the end adds a part, so that path does not match.
    if (want.size() != got.size())
        return std::nullopt;
    QStringList numbers;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i] == QLatin1String("{n}")) {
            bool ok = false;
            // The parse is a test of form; the segment goes on as written and its range is not
            // checked here. A number too large for an int fails, and the path counts as unknown.
            got[i].toInt(&ok, 10);
            if (!ok)
                return std::nullopt;
            numbers << got[i];
        } else if (want[i] != got[i]) {
            return std::nullopt;
        }
    }
    // An empty list is a match without numbers, so callers must test the optional and not the
    // list.
    return numbers;
}

} // namespace

// Told not to be stored, since the answers show a passing state and the one to a login holds a
// token.
HttpAnswer jsonAnswer(int status, const QJsonObject& body)
{
    return {.status = status,
        .body = QJsonDocument(body).toJson(QJsonDocument::Compact),
        .headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}}};
}

HttpAnswer errorReply(int status, const QString& reason)
{
    return jsonAnswer(status, {{QStringLiteral("error"), reason}});
}

// Holds references to the request and the responder that serve was given, so it must not outlive
// that call; handlers that post work copy what they need out of it.
struct HttpApi::Call {
    const HttpRequest& request;
    const Responder& responder;
    // Left at its default on open routes, where nobody is identified.
    users::Identity who;
    QStringList numbers;
    QString action; // of a sending route: "merge", "recall", ...
};

struct HttpApi::EventClient {
    std::unique_ptr<QWebSocket> socket;
    // Empty until a token is accepted; broadcast passes over such clients.
    std::optional<users::Identity> who;
    // Kept for checkToken, which needs the address when the token comes in a later message.
    QString peer;
};

// Nested in HttpApi so that its rows can name the private handlers.
struct HttpApi::Table {
    struct Row {
        Route route;
        void (HttpApi::*handler)(Call&);
        // Read by act, which serves all the sending routes and tells them apart by this word.
        const char* action = "";
    };
    static const std::vector<Row>& rows()
    {
        static const std::vector<Row> table{
            {{"POST", "/api/v1/login", Access::Open}, &HttpApi::login},
            {{"GET", "/api/v1/openapi.json", Access::Open}, &HttpApi::openApi},
            {{"GET", "/api/v1/status", Access::Read}, &HttpApi::status},
            {{"GET", "/api/v1/wall", Access::Read}, &HttpApi::wall},
            {{"GET", "/api/v1/scenes", Access::Read}, &HttpApi::scenes},
            {{"POST", "/api/v1/scenes/{n}/recall", Access::Send}, &HttpApi::act, "recall"},
            {{"POST", "/api/v1/scenes/{n}/save", Access::Send}, &HttpApi::act, "save"},
            {{"POST", "/api/v1/power", Access::Send}, &HttpApi::act, "power"},
            {{"POST", "/api/v1/merge", Access::Send}, &HttpApi::act, "merge"},
            {{"POST", "/api/v1/unmerge", Access::Send}, &HttpApi::act, "unmerge"},
            {{"POST", "/api/v1/source", Access::Send}, &HttpApi::act, "source"},
            {{"POST", "/api/v1/stop", Access::Send}, &HttpApi::act, "stop"},
            {{"GET", "/api/v1/schedule/next", Access::Read}, &HttpApi::scheduleNext},
        };
        return table;
    }
};

std::vector<HttpApi::Route> HttpApi::routes()
{
    std::vector<Route> all;
    for (const Table::Row& row : Table::rows())
        all.push_back(row.route);
    // Added by hand because the socket is opened by an upgrade and has no row in the table.
    all.push_back({"GET", "/api/v1/events", Access::Read}); // the WebSocket
    return all;
}

// The context is moved from at the first step, so the later ones read m_context; it must stay
// declared before m_logins and m_checked.
HttpApi::HttpApi(ApiContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_mailbox(std::make_shared<control::Relay<HttpApi>>(this))
    , m_logins(m_context.clock)
    , m_checked(m_context.clock)
{
}

HttpApi::~HttpApi()
{
    // Work still queued on the protocol's thread shares the mailbox and can hold it longer than
    // this object lives, so the mailbox is told here that its target is going.
    m_mailbox->end();
}

// The handlers capture this object, so the server must not call them once it is gone.
void HttpApi::attach(HttpServer& server)
{
    server.setHandler([this](const HttpRequest& request, const Responder& responder) { serve(request, responder); });
    server.setWebSockets(
        kApi + QStringLiteral("/events"),
        [this](const HttpRequest& request, const Responder& responder) { return allowUpgrade(request, responder); },
        [this](std::unique_ptr<QWebSocket> socket) { takeWebSocket(std::move(socket)); });
}

users::Accounts& HttpApi::accounts()
{
    if (!m_accounts) { // made on first use, on this thread, with a database connection of its own
        m_settings = std::make_unique<files::Settings>(m_context.settingsPath);
        m_settings->load();
        m_database = std::make_unique<users::Database>(m_context.databasePath);
        // Built last, because it is handed the settings and the database made above; both are kept
        // as members for as long as it needs them.
        m_accounts = std::make_unique<users::Accounts>(*m_database, *m_settings, m_context.clock);
    }
    return *m_accounts;
}

void HttpApi::serve(const HttpRequest& request, const Responder& responder)
{
    // Everything outside "/api/" is served as a page, with no token asked for.
    if (!request.path.startsWith(QStringLiteral("/api/"))) {
        page(request, responder);
        return;
    }
    // Tells a wrong method from a wrong path: DELETE on /api/v1/wall ends in 405, GET on
    // /api/v1/walls in 404.
    bool pathKnown = false;
    for (const Table::Row& row : Table::rows()) {
        const auto numbers = matchPath(QLatin1String(row.route.path), request.path);
        if (!numbers)
            continue;
        pathKnown = true;
        // The search goes on after a wrong method, so one path may have several rows.
        if (request.method != row.route.method)
            continue;
        Call call{request, responder, {}, *numbers, QLatin1String(row.action)};
        if (row.route.access != Access::Open) {
            // On failure identify has already answered, so nothing more may be sent here.
            const auto who = identify(request, responder);
            if (!who)
                return;
            call.who = *who;
            const auto kind = row.route.access == Access::Send ? users::RequestKind::Send : users::RequestKind::Read;
            // Tested before the handler runs, so a refused role never gets as far as the protocol.
            // The refusal is put in the audit log as well as in the answer.
            if (!users::allows(who->role, kind)) {
                const QString reason
                    = QStringLiteral("a %1 may only read; %2 %3 is refused")
                          .arg(users::roleName(who->role), QString::fromLatin1(request.method), request.path);
                audit(who->name, QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path, false, reason);
                responder.answer(errorReply(403, reason));
                return;
            }
        }
        (this->*row.handler)(call);
        return;
    }
    // Reached by a request for the events path that is no upgrade; the path has no row, so without
    // this it would be reported as unknown.
    if (request.path == kApi + QStringLiteral("/events")) {
        responder.answer(
            errorReply(400, QStringLiteral("%1 is a WebSocket: open it with an upgrade").arg(request.path)));
        return;
    }
    responder.answer(pathKnown ? errorReply(405,
                         QStringLiteral("%1 does not take %2").arg(request.path, QString::fromLatin1(request.method)))
                               : errorReply(404, QStringLiteral("no such route: %1").arg(request.path)));
}

// Returns nothing exactly when it has sent the answer itself.
std::optional<users::Identity> HttpApi::identify(const HttpRequest& request, const Responder& responder)
{
    const QString token = bearerOf(request.header("authorization"));
    // A request without a token gets the bare challenge and no audit row; a token that was tried
    // and refused gets both a row and an error code in its challenge.
    if (token.isEmpty()) {
        HttpAnswer answer = errorReply(401,
            QStringLiteral("this route needs \"Authorization: Bearer TOKEN\"; "
                           "POST /api/v1/login gives one"));
        answer.headers.append(std::pair<QByteArray, QByteArray>{"WWW-Authenticate", "Bearer"});
        responder.answer(answer);
        return std::nullopt;
    }
    QString refusal;
    std::chrono::milliseconds wait{0};
    const auto who = checkToken(token, request.peer, &refusal, &wait);
    if (!who) {
        audit(request.peer, QStringLiteral("token"), false, refusal); // the token itself is never written
        HttpAnswer answer = errorReply(401, refusal);
        answer.headers.append(std::pair<QByteArray, QByteArray>{"WWW-Authenticate", "Bearer error=\"invalid_token\""});
        // Rounded up to whole seconds, so that a client does not come back too early: 1500 ms
        // gives (1500 + 999) / 1000 = 2.
        if (wait.count() > 0)
            answer.headers.append(
                std::pair<QByteArray, QByteArray>{"Retry-After", QByteArray::number((wait.count() + 999) / 1000)});
        responder.answer(answer);
    }
    return who;
}

// Tries the tokens given out at login, then those checked a short while ago, and last the full
// check by the accounts. The refusal and the wait are written when that last check fails and are
// otherwise left as the caller set them.
std::optional<users::Identity> HttpApi::checkToken(
    const QString& token, const QString& peer, QString* refusal, std::chrono::milliseconds* wait)
{
    if (auto who = m_logins.find(token))
        return who;
    // A remembered token counts only while the accounts confirm it is still issued to that
    // identity; otherwise it goes through the full check below.
    if (auto who = m_checked.find(token); who && accounts().stillIssued(token, *who))
        return who;
    const users::Check check = accounts().checkToken(token, peer);
    // The comparison depends on the exact words the accounts use; other refusals reach the client
    // unchanged.
    if (!check.accepted()) {
        *refusal = check.refusal == QLatin1String("wrong token")
            ? QStringLiteral("the token is wrong or has expired; POST /api/v1/login gives a new one")
            : check.refusal;
        *wait = check.wait;
        return std::nullopt;
    }
    // Only accepted tokens are remembered, so a wrong one takes the full check each time.
    m_checked.remember(token, *check.identity, kTokenCheckKept);
    return check.identity;
}

void HttpApi::login(Call& call)
{
    QJsonParseError error{};
    const QJsonObject body = QJsonDocument::fromJson(call.request.body, &error).object();
    const QString user = body.value(u"user").toString();
    const QString password = body.value(u"password").toString();
    // Broken JSON leaves the body empty, which is caught here. A missing user is let through as an
    // empty name, for authenticate to judge.
    if (error.error != QJsonParseError::NoError || !body.value(u"password").isString()) {
        call.responder.answer(errorReply(400, QStringLiteral("login takes {\"user\": NAME, \"password\": PASSWORD}")));
        return;
    }
    const users::Check check = accounts().authenticate(user, password, call.request.peer);
    if (!check.accepted()) {
        // The name is the client's own text, so it is cut to the longest an account can have
        // before it goes into the log.
        audit(user.left(users::Accounts::kMaxNameLength), QStringLiteral("login"), false, check.refusal);
        HttpAnswer answer = errorReply(401, check.refusal);
        if (check.wait.count() > 0)
            answer.headers.append(std::pair<QByteArray, QByteArray>{
                "Retry-After", QByteArray::number((check.wait.count() + 999) / 1000)});
        call.responder.answer(answer);
        return;
    }
    audit(check.identity->name, QStringLiteral("login"), true, {});
    // The store wants milliseconds and the answer gives seconds; both come from kLoginLifetime, so
    // they cannot drift apart.
    const auto lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(kLoginLifetime);
    call.responder.answer(jsonAnswer(200,
        {{QStringLiteral("token"), m_logins.issue(*check.identity, lifetime)},
            {QStringLiteral("user"), check.identity->name},
            {QStringLiteral("role"), users::roleName(check.identity->role)},
            {QStringLiteral("expiresIn"), qint64(std::chrono::seconds(kLoginLifetime).count())}}));
}

void HttpApi::openApi(Call& call)
{
    // Read from the resources built into the program, not from the disk.
    QFile file(QStringLiteral(":/http/openapi.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        call.responder.answer(errorReply(500, QStringLiteral("the API description is missing from this build")));
        return;
    }
    call.responder.answer({.status = 200, .body = file.readAll(), .headers = {{"Cache-Control", "no-cache"}}});
}

void HttpApi::status(Call& call)
{
    // Called straight from this thread, so statusLine() must stay callable from outside the
    // protocol's thread.
    call.responder.answer({.status = 200,
        .body = m_context.protocol->statusLine(),
        .headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}}});
}

void HttpApi::wall(Call& call)
{
    call.responder.answer({.status = 200,
        .body = m_context.events->wallJson(),
        .headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}}});
}

void HttpApi::scenes(Call& call)
{
    // Read here, not on the protocol's thread: both files are replaced whole, never written in place.
    files::Settings settings(m_context.settingsPath);
    settings.load();
    const scenes::PresetSettings names = scenes::readPresetSettings(settings);
    const files::ReadResult store = scenes::readSceneStore(files::DataDir(m_context.dataDir));
    QJsonArray list;
    for (int n = 1; n <= scenes::kUserSceneCount; ++n) {
        // An unreadable store still gives a full list, with every scene marked as not saved. The
        // same goes for a slot whose wall has no usable size.
        const auto slot = store ? scenes::slotInStore(store.bytes, n) : std::nullopt;
        // Scenes count from 1 and the names from 0, so scene 1 takes choiceNames[0]; the names
        // come from the settings, not from the store.
        list.append(
            QJsonObject{{QStringLiteral("number"), n}, {QStringLiteral("name"), names.choiceNames[std::size_t(n - 1)]},
                {QStringLiteral("saved"), slot.has_value() && !files::isEmpty(slot->scene)}});
    }
    call.responder.answer(jsonAnswer(200, {{QStringLiteral("scenes"), list}}));
}

void HttpApi::scheduleNext(Call& call)
{
    // Copied out because the lambda runs after this call is over. Without a scheduler the answer
    // is still 200: not paused, "at" null and no firings.
    schedule::Scheduler* scheduler = m_context.scheduler;
    handOver(call.responder, [scheduler](const Give& give) {
        QJsonObject answer{{QStringLiteral("paused"), scheduler != nullptr && scheduler->paused()},
            {QStringLiteral("at"), QJsonValue::Null}, {QStringLiteral("firings"), QJsonArray{}}};
        const QDateTime next = scheduler != nullptr ? scheduler->nextFiring() : QDateTime();
        if (next.isValid()) {
            answer.insert(QStringLiteral("at"), next.toLocalTime().toString(Qt::ISODate));
            QJsonArray firings;
            for (const schedule::Firing& firing : scheduler->schedule().firings(next, next.addSecs(60))) {
                // The query covers the minute from the next firing on, and later ones within it
                // are dropped; entries that fire at the same moment stay together.
                if (firing.utc == next)
                    firings.append(QJsonObject{{QStringLiteral("action"), firing.action},
                        {QStringLiteral("summary"), firing.summary}, {QStringLiteral("conflict"), firing.conflict}});
            }
            answer.insert(QStringLiteral("firings"), firings);
        }
        give(jsonAnswer(200, answer));
    });
}

void HttpApi::act(Call& call)
{
    QJsonObject body;
    // An empty body, or one of white space, is allowed, since recall, save and stop need none.
    if (!call.request.body.trimmed().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(call.request.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            call.responder.answer(
                errorReply(400, QStringLiteral("the body is no JSON object: %1").arg(error.errorString())));
            return;
        }
        body = document.object();
    }
    // Only the text "1" switches these on; "dryRun=true" is an ordinary request and is carried
    // out.
    const bool dryRun = call.request.query.queryItemValue(QStringLiteral("dryRun")) == QLatin1String("1");
    const bool wait = call.request.query.queryItemValue(QStringLiteral("wait")) == QLatin1String("1");
    const control::Caller caller{users::Channel::Http, call.who.name, call.who.role};
    session::Session* session = m_context.session;
    control::ControlProtocol* protocol = m_context.protocol;
    EventSource* events = m_context.events;
    // The lambda runs later on another thread, so it holds copies and pointers from the context,
    // and neither the call nor this object.
    handOver(call.responder,
        [session, protocol, events, caller, body, dryRun, wait, action = call.action, numbers = call.numbers](
            const Give& give) {
            // Built here rather than before the hand-over, so that a default region fits the wall
            // as it is when the command's turn comes.
            Line line = lineOf(action, numbers, body, *session);
            if (!line.error.isEmpty()) {
                give(errorReply(400, line.error));
                return;
            }
            if (dryRun) {
                // Takes the role alone: a preview is judged by the same rights, and returns before
                // anything is run.
                const control::ControlOutcome outcome = protocol->preview(line.text, caller.role);
                const QJsonObject answer = dryRunAnswer(outcome, *session);
                give(jsonAnswer(statusOf(answer), answer));
                return;
            }
            // A stop goes out without the word even when the client asks to wait.
            if (wait && action != QLatin1String("stop"))
                line.text += " --wait";
            protocol->run(line.text, caller, [give, events](const QByteArray& answerLine) {
                // Done before the answer is given, so that a client which then reads the wall
                // finds its own change there.
                events->flush();
                // Parsed just to choose the status; the client receives the protocol's line
                // unchanged.
                const QJsonObject answer = QJsonDocument::fromJson(answerLine).object();
                give({.status = statusOf(answer),
                    .body = answerLine,
                    .headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}}});
            });
        });
}

void HttpApi::page(const HttpRequest& request, const Responder& responder)
{
    // Folds "." and ".." and doubled slashes, so "/css/../index.html" becomes "/index.html".
    const QString clean = QDir::cleanPath(request.path);
    const QString name = clean == QLatin1String("/") ? QStringLiteral("/index.html") : clean;
    QFile file(QStringLiteral(":/web") + name);
    // The tests run from left to right, so the file is opened last, and a directory or a name that
    // still holds ".." never gets that far.
    const bool servable = (request.method == "GET" || request.method == "HEAD") && !name.contains(QLatin1String(".."))
        && QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly);
    if (!servable) {
        responder.answer(errorReply(404, QStringLiteral("no such page: %1").arg(request.path)));
        return;
    }
    responder.answer({.status = 200,
        .body = request.method == "HEAD" ? QByteArray() : file.readAll(),
        .contentType = contentTypeOf(name),
        .headers = {{"X-Content-Type-Options", "nosniff"},
            {"Content-Security-Policy", "default-src 'self'; connect-src 'self'; frame-ancestors 'none'"}}});
}

// Runs the work on the protocol's thread and brings its answer back. The work must call give
// exactly once: without the call its place stays taken, and a second call would free a place it
// does not hold. True means handed over, not answered.
bool HttpApi::handOver(const Responder& responder, std::function<void(const Give& give)> work)
{
    // Bounds the queue in front of the protocol's thread; the request is answered at once instead
    // of waiting.
    if (m_handedOver >= kMaxHandedOver) {
        responder.answer(errorReply(503, QStringLiteral("too many requests wait for the wall; try again")));
        return false;
    }
    ++m_handedOver;
    const Give give = [mailbox = m_mailbox, responder](const HttpAnswer& answer) {
        // Posted back so that the count and the responder are used on this object's thread, which
        // is why the count needs no lock.
        mailbox->post([responder, answer](HttpApi& api) {
            --api.m_handedOver;
            responder.answer(answer);
        });
    };
    // Queued on the protocol as its context object, so the work runs on that thread, in the order
    // it was posted.
    QMetaObject::invokeMethod(
        m_context.protocol, [work = std::move(work), give] { work(give); }, Qt::QueuedConnection);
    return true;
}

void HttpApi::audit(const QString& user, const QString& request, bool done, const QString& reason)
{
    users::AuditRow row;
    row.user = user;
    row.channel = users::Channel::Http;
    row.request = request;
    row.result = done ? users::Result::Done : users::Result::Refused;
    row.reason = reason;
    control::ControlProtocol* protocol = m_context.protocol;
    // The row travels by value and nothing waits for it, so the client's answer may go out before
    // the row is written.
    QMetaObject::invokeMethod(
        protocol, [protocol, row] { protocol->audit(row); }, Qt::QueuedConnection);
}

bool HttpApi::allowUpgrade(const HttpRequest& request, const Responder& responder)
{
    // Clients that have not shown a token yet count as well, since they enter the list as soon as
    // the socket is open.
    if (m_eventClients.size() >= std::size_t(kMaxEventClients)) {
        responder.answer(errorReply(503, QStringLiteral("too many event clients (at most %1)").arg(kMaxEventClients)));
        return false;
    }
    const QString token = eventsTokenOf(request.header("authorization"), request.query);
    if (token.isEmpty())
        return true; // the first message must bring it
    QString refusal;
    std::chrono::milliseconds wait{0};
    // The identity is not kept; takeWebSocket finds it again from the socket's own request. Here a
    // bad token is refused with a proper HTTP answer before the upgrade.
    if (!checkToken(token, request.peer, &refusal, &wait)) {
        responder.answer(errorReply(401, refusal));
        return false;
    }
    return true;
}

void HttpApi::takeWebSocket(std::unique_ptr<QWebSocket> socket)
{
    auto fresh = std::make_unique<EventClient>();
    fresh->peer = socket->peerAddress().toString();
    const QString token = eventsTokenOf(socket->request().rawHeader("Authorization"), QUrlQuery(socket->requestUrl()));
    // The pointer names the client in the handlers below after ownership has moved into the list.
    QWebSocket* raw = socket.get();
    fresh->socket = std::move(socket);
    // Added before the token is looked at, so that back() is this client further down.
    m_eventClients.push_back(std::move(fresh));
    // Each handler finds its client anew: a dropped one is gone before its socket is.
    const auto clientOf = [this](QWebSocket* webSocket) -> EventClient* {
        const auto found
            = std::ranges::find_if(m_eventClients, [webSocket](const auto& c) { return c->socket.get() == webSocket; });
        return found != m_eventClients.end() ? found->get() : nullptr;
    };
    connect(raw, &QWebSocket::disconnected, this, [this, raw] {
        const auto found
            = std::ranges::find_if(m_eventClients, [raw](const auto& c) { return c->socket.get() == raw; });
        if (found != m_eventClients.end()) {
            // Cut off first, so that no later signal of the dying socket reaches this object.
            raw->disconnect(this);
            (*found)->socket.release()->deleteLater();
            // Erased after the socket was released: it is still emitting this signal, and
            // destroying the client with it would delete the sender in the middle of its own call.
            m_eventClients.erase(found);
        }
    });
    connect(raw, &QWebSocket::textMessageReceived, this, [this, raw, clientOf](const QString& message) {
        EventClient* client = clientOf(raw);
        if (client == nullptr || client->who)
            return; // the events socket takes nothing but its token
        // A message over 1024 characters is not parsed and counts as one without a token.
        const QString given = message.size() <= 1024
            ? QJsonDocument::fromJson(message.toUtf8()).object().value(u"token").toString()
            : QString();
        // Stands when the message holds no token; checkToken writes over it when there was one and
        // it failed.
        QString refusal = QStringLiteral("the first message must be {\"token\": TOKEN}");
        std::chrono::milliseconds wait{0};
        const auto who = given.isEmpty() ? std::nullopt : checkToken(given, client->peer, &refusal, &wait);
        if (!who) {
            raw->sendTextMessage(QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("error"), refusal}}).toJson(QJsonDocument::Compact)));
            // A close frame has room for 123 bytes of reason, so the text is cut well below that.
            raw->close(QWebSocketProtocol::CloseCodePolicyViolated, refusal.left(100));
            return;
        }
        authorise(*client, *who);
    });
    // A client has nothing to send but its token, so larger messages are refused by the socket
    // itself.
    raw->setMaxAllowedIncomingMessageSize(4096);
    raw->setMaxAllowedIncomingFrameSize(4096);
    if (!token.isEmpty()) {
        QString refusal;
        std::chrono::milliseconds wait{0};
        // Success returns before the timer is set. A token that fails at this point leaves the
        // client waiting, free to send another until the time runs out.
        if (const auto who = checkToken(token, m_eventClients.back()->peer, &refusal, &wait)) {
            authorise(*m_eventClients.back(), *who);
            return;
        }
    }
    // The socket is the timer's context, so the call is dropped if the socket is deleted first; a
    // client that has been authorised meanwhile is left alone.
    QTimer::singleShot(kAuthTimeout, raw, [raw, clientOf] {
        if (const EventClient* client = clientOf(raw); client != nullptr && !client->who)
            raw->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("no token"));
    });
}

void HttpApi::authorise(EventClient& client, const users::Identity& who)
{
    // Set before the greeting; from here on the client gets broadcasts and its further messages
    // are ignored.
    client.who = who;
    client.socket->sendTextMessage(QString::fromUtf8(QJsonDocument(
        QJsonObject{{QStringLiteral("event"), QStringLiteral("hello")}, {QStringLiteral("user"), who.name},
            {QStringLiteral("role"),
                users::roleName(who.role)}}).toJson(QJsonDocument::Compact)));
    // The wall as it is now, so that a page needs no GET before the first change.
    client.socket->sendTextMessage(
        QStringLiteral("{\"event\":\"wall\",\"wall\":%1}").arg(QString::fromUtf8(m_context.events->wallJson())));
}

void HttpApi::broadcast(const QByteArray& line)
{
    // Converted once, since the same text goes to all the clients.
    const QString text = QString::fromUtf8(line);
    for (const auto& client : m_eventClients) {
        if (!client->who || client->socket->state() != QAbstractSocket::ConnectedState)
            continue;
        if (client->socket->bytesToWrite() > kMaxEventBacklog) {
            client->socket->abort(); // it reads slower than the wall changes
            continue;
        }
        client->socket->sendTextMessage(text);
    }
}

} // namespace tessara::http
