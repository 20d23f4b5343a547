/*
 * Answers text requests that operate the wall, one line in and one JSON line out. run() has
 * outcomeOf() split the line, check the role and the program's state and call the verb's handler,
 * which fills a ControlOutcome or throws Refused. The plan then goes to the session, and its
 * ticket links the request to the report that comes back through finished(). preview() takes the
 * same path as a dry run that submits nothing. The status line is kept ready under a mutex and
 * rebuilt when the session reports a change.
 */
#include "core/control/controlprotocol.h"

#include "core/app/polling.h"
#include "core/app/wallcommands.h"
#include "core/display/blockcommands.h"
#include "core/files/sources.h"
#include "core/link/decoder.h"
#include "core/matrix/linkage.h"
#include "core/scenes/livescene.h"
#include "core/scenes/scenecommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <QDebug>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace tessara::control {

namespace {

// A request that is refused; its text is the error the answer gives.
class Refused : public std::runtime_error {
public:
    // The reason travels as UTF-8 in what(), and the catch blocks turn it back with
    // fromStdString(), so text outside ASCII survives the trip.
    explicit Refused(const QString& reason)
        : std::runtime_error(reason.toStdString())
    {
    }
};

// The status answer lists the ports in this order and under these names.
constexpr std::array kPortNames{
    std::pair{link::PortRole::Bus, "bus"},
    std::pair{link::PortRole::AvMatrix, "av-matrix"},
    std::pair{link::PortRole::VgaMatrix, "vga-matrix"},
    std::pair{link::PortRole::HdmiMatrix, "hdmi-matrix"},
};
constexpr int kMatrixInputs = 1024;

const QString kWaitWord = QStringLiteral("--wait");

// Base 10 is fixed, so "0x10" is refused while "07" passes as 7; both limits are themselves
// allowed. The caller's word is filled into the message last, so a "%1" inside it is not taken for
// a placeholder.
int numberOrRefuse(const QString& word, int min, int max, const QString& what)
{
    bool ok = false;
    const int value = word.toInt(&ok, 10);
    if (!ok || value < min || value > max)
        throw Refused(
            QStringLiteral("%1 must be a number from %2 to %3, not \"%4\"").arg(what).arg(min).arg(max).arg(word));
    return value;
}

// TOP,LEFT,BOTTOM,RIGHT counted from 1, inside the live wall.
link::CellBlock blockOrRefuse(const QString& word, const files::WallScene& wall)
{
    const QStringList parts = word.split(QLatin1Char(','));
    const QString shape = QStringLiteral("a block is TOP,LEFT,BOTTOM,RIGHT, not \"%1\"").arg(word);
    if (parts.size() != 4)
        throw Refused(shape);
    std::array<int, 4> value{};
    for (std::size_t i = 0; i < value.size(); ++i) {
        bool ok = false;
        value[i] = parts[static_cast<qsizetype>(i)].toInt(&ok, 10);
        if (!ok)
            throw Refused(shape);
    }
    const auto [top, left, bottom, right] = value;
    // Top and left need no upper check of their own: top cannot exceed bottom, and bottom cannot
    // exceed the wall's rows. A single cell, with top equal to bottom and left equal to right, is
    // allowed.
    if (top < 1 || left < 1 || bottom < top || right < left || bottom > wall.rows || right > wall.columns) {
        throw Refused(QStringLiteral("the block %1 is not inside the wall of %2 rows and %3 columns")
                          .arg(word)
                          .arg(wall.rows)
                          .arg(wall.columns));
    }
    // The rest of the program counts cells from 0: "1,1,2,3" becomes rows 0 to 1 and columns 0 to
    // 2.
    return {.top = top - 1, .left = left - 1, .bottom = bottom - 1, .right = right - 1};
}

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// A source name of the product type's list, any case, with or without its space.
std::uint8_t sourceOrRefuse(const QString& name, int productType)
{
    // Captions passed over are collected on the way, so that a refusal can list all the names this
    // product takes. If two captions match, the first in list order wins.
    QStringList names;
    for (int entry = 0; entry < files::kSourceListSize; ++entry) {
        const QString caption = files::sourceCaption(entry, productType);
        if (withoutSpaces(caption).compare(withoutSpaces(name), Qt::CaseInsensitive) == 0)
            return files::sourceCodeOf(entry, productType);
        names << caption;
    }
    throw Refused(
        QStringLiteral("this product has no source \"%1\" (it has %2)").arg(name, names.join(QStringLiteral(", "))));
}

void expectWords(const QStringList& words, qsizetype count, const QString& usage)
{
    if (words.size() != count)
        throw Refused(QStringLiteral("usage: ") + usage);
}

// The report of commands left out when planned: their port was closed.
link::PlanReport closedReport(int closed)
{
    link::PlanReport report;
    report.skipped = closed;
    return report;
}

} // namespace

QByteArray answerLine(const QJsonObject& answer)
{
    // The compact form has no line breaks, which keeps an answer to one line.
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QJsonObject errorAnswer(const QString& reason)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), reason}};
}

ControlProtocol::ControlProtocol(session::Session& session, QObject* parent)
    : QObject(parent)
    , m_session(session)
{
    // Every plan the session submits is listed here, not just those of requests, so the queue in
    // the status also shows polling rounds. The entry goes when the runner reports the ticket
    // finished.
    connect(&session, &session::Session::submitted, this,
        [this](quint64 ticket, int, qint64, const QString& cause) { m_queued[ticket] = cause; });
    // The runner reports from its own thread; the map is only touched on this one.
    connect(
        &session.runner(), &link::PlanRunner::finished, this, [this](quint64 ticket, const link::PlanReport& report) {
            // The ticket leaves the queue and the status is rebuilt before finished() answers, so
            // a caller who asks for the status on getting that answer no longer finds its own
            // ticket queued.
            m_queued.erase(ticket);
            publishStatus();
            finished(ticket, report);
        });
    for (const auto changed :
        {&session::Session::portsChanged, &session::Session::wallChanged, &session::Session::productTypeChanged})
        connect(&session, changed, this, &ControlProtocol::publishStatus);
    connect(&session, &session::Session::currentSceneChanged, this, &ControlProtocol::publishStatus);
    connect(&session, &session::Session::pollingChanged, this, &ControlProtocol::publishStatus);
    // After the queue's own slot above, which was connected first.
    connect(&session, &session::Session::submitted, this, &ControlProtocol::publishStatus);
    // Gives statusLine() something to return before the first change is signalled.
    publishStatus();
}

void ControlProtocol::publishStatus()
{
    // Both variants are made ahead because blocked() is asked only when the line is fetched; its
    // changes need no rebuild. The insert in the loop overwrites the value status() put in.
    QJsonObject answer = status();
    std::array<QByteArray, 2> lines;
    for (const bool blocked : {false, true}) {
        answer.insert(QStringLiteral("blocked"), blocked);
        lines[blocked ? 1 : 0] = answerLine(answer);
    }
    // Locked only for the move, after the JSON is built, so a reader in statusLine() never waits
    // for the building.
    const std::lock_guard lock(m_statusMutex);
    m_statusLines = std::move(lines);
}

QByteArray ControlProtocol::statusLine() const
{
    const bool waiting = blocked();
    const std::lock_guard lock(m_statusMutex);
    return m_statusLines[waiting ? 1 : 0];
}

QJsonObject ControlProtocol::status() const
{
    // Reads the session and m_queued without a lock, so it must run on this object's thread; other
    // threads take the prepared text from statusLine().
    QJsonArray ports;
    for (const auto& [role, name] : kPortNames) {
        const link::ComPort& port = m_session.port(role);
        QJsonObject entry{{QStringLiteral("role"), QLatin1String(name)}, {QStringLiteral("open"), port.IsOpened()}};
        if (port.IsOpened())
            entry.insert(QStringLiteral("device"), QString::fromStdString(port.devicePath()));
        ports.append(entry);
    }
    QJsonArray queued;
    // The ticket is cast because a JSON value takes a signed 64-bit number, not an unsigned one.
    for (const auto& [ticket, cause] : m_queued)
        queued.append(QJsonObject{{QStringLiteral("ticket"), qint64(ticket)}, {QStringLiteral("cause"), cause}});
    // The names a merge or source request takes, in the order of the window's source list.
    QJsonArray sources;
    for (int entry = 0; entry < files::kSourceListSize; ++entry)
        sources.append(files::sourceCaption(entry, m_session.productType()));
    const files::WallScene& wall = m_session.wall();
    return {{QStringLiteral("ok"), true}, {QStringLiteral("ports"), ports},
        {QStringLiteral("wall"),
            QJsonObject{{QStringLiteral("rows"), wall.rows}, {QStringLiteral("columns"), wall.columns}}},
        {QStringLiteral("scene"), m_session.currentScene()}, {QStringLiteral("productType"), m_session.productType()},
        {QStringLiteral("sources"), sources}, {QStringLiteral("queued"), queued},
        {QStringLiteral("blocked"), blocked()}, {QStringLiteral("scenePolling"), m_session.scenePollingRunning()},
        {QStringLiteral("rollPolling"), m_session.rollPollingRunning()}};
}

void ControlProtocol::setPolling(app::Polling* polling)
{
    // Until this is set, or after it is set to null, both polling verbs are refused.
    m_polling = polling;
}

void ControlProtocol::statusVerb(const QString& verb, QStringList& words, ControlOutcome& outcome)
{
    // The wait word is stripped from sending requests only, so "status --wait" still has one word
    // here and is refused.
    expectWords(words, 0, verb);
    outcome.answer = status();
}

void ControlProtocol::stopVerb(const QString& verb, QStringList& words, ControlOutcome& outcome)
{
    expectWords(words, 0, verb);
    // Only marks the outcome; run() stops the runner, so planning or previewing this verb has no
    // effect on the queue.
    outcome.stop = true;
}

void ControlProtocol::scene(const QString&, QStringList& words, ControlOutcome& outcome)
{
    const QString usage = QStringLiteral("usage: scene recall N | scene save N");
    if (words.size() != 2 || (words[0] != QLatin1String("recall") && words[0] != QLatin1String("save")))
        throw Refused(usage);
    // The request counts scenes from 1. Recall and the store command take n - 1, while
    // saveLiveScene() takes n itself: "scene save 3" saves as 3 and stores as 2.
    const int n = numberOrRefuse(words[1], 1, scenes::kUserSceneCount, QStringLiteral("the scene"));
    outcome.answer.insert(QStringLiteral("scene"), n);
    if (words[0] == QLatin1String("recall") && outcome.dryRun) {
        // The preview yields the plan together with the wall as it would be, which keeps the live
        // scene out of a dry run.
        scenes::RecallPreview preview = scenes::previewLiveRecall(m_session, n - 1, scenes::DelayIndex::Keep);
        outcome.plan = std::move(preview.plan);
        outcome.wallAfter = preview.wall;
        outcome.cause = QStringLiteral("Scene %1 recall").arg(n);
        return;
    }
    if (words[0] == QLatin1String("recall")) {
        outcome.plan = scenes::recallLiveScene(m_session, n - 1, scenes::DelayIndex::Keep);
        outcome.cause = session::Cause(QStringLiteral("场景 %1 调入"), QStringLiteral("Scene %1 recall")).arg(n);
        // Set on a real recall only; run() emits sceneRecalled from it once the plan is submitted.
        outcome.recalledScene = n;
        return;
    }
    // Asked before the save, and in a dry run too, so a bad address is refused with nothing saved
    // and no store command planned.
    if (const auto bad = scenes::firstBadId(m_session.matrixSettings()))
        throw Refused(QStringLiteral("the matrix address \"%1\" is not a decimal integer").arg(*bad));
    QString reason;
    // A dry run skips the save but still builds the store command below. In a real run a failed
    // save throws here, so the boxes are not told to store a scene the program could not save.
    if (!outcome.dryRun
        && scenes::saveLiveScene(m_session, n, scenes::DelayIndex::Carry, &reason) != scenes::SaveResult::Saved)
        throw Refused(QStringLiteral("scene %1 could not be saved: %2").arg(n).arg(reason));
    link::PlanBuilder plan = m_session.newPlan();
    scenes::sendSceneStore(plan, n - 1, m_session.selectionRegion());
    outcome.plan = plan.take();
    outcome.cause = session::Cause(QStringLiteral("场景 %1 保存"), QStringLiteral("Scene %1 store")).arg(n);
}

void ControlProtocol::power(const QString&, QStringList& words, ControlOutcome& outcome)
{
    if (words.isEmpty() || words.size() > 2 || (words[0] != QLatin1String("on") && words[0] != QLatin1String("off")))
        throw Refused(QStringLiteral("usage: power on|off [TOP,LEFT,BOTTOM,RIGHT]"));
    const bool on = words[0] == QLatin1String("on");
    const files::WallScene& wall = m_session.wall();
    link::PlanBuilder plan = m_session.newPlan();
    if (words.size() == 2) {
        const link::CellBlock block = blockOrRefuse(words[1], wall);
        // With a block, the power code goes to that region alone; without one, the whole-wall
        // command is built from the wall's size.
        display::sendToBlock(plan, on ? display::kCodePowerOn : display::kCodePowerOff, files::regionOf(block, wall));
        outcome.cause = on ? session::Cause(QStringLiteral("开机"), QStringLiteral("Power on"))
                           : session::Cause(QStringLiteral("关机"), QStringLiteral("Power off"));
    } else {
        display::sendWholeWallPower(plan, on, wall.rows, wall.columns);
        outcome.cause = on ? session::Cause(QStringLiteral("整墙开机"), QStringLiteral("Wall power on"))
                           : session::Cause(QStringLiteral("整墙关机"), QStringLiteral("Wall power off"));
    }
    outcome.plan = plan.take();
}

// merge, unmerge and source: the layout commands of the window's buttons and grid pop-up.
void ControlProtocol::layout(const QString& verb, QStringList& words, ControlOutcome& outcome)
{
    const bool merge = verb == QLatin1String("merge");
    const bool unmerge = verb == QLatin1String("unmerge");
    std::optional<int> input;
    // The option is recognised only as the last two words, the wait word being gone by now.
    // "1,1,2,2 NAME --input 5" gives input 5 and leaves "1,1,2,2 NAME" for the checks below.
    if (merge && words.size() >= 2 && words[words.size() - 2] == QLatin1String("--input")) {
        input = numberOrRefuse(words.last(), 1, kMatrixInputs, QStringLiteral("the matrix input"));
        words.resize(words.size() - 2);
    }
    // Unmerge needs exactly one word, the others at least two: the comparison is true, and so
    // refuses, for unmerge with a source as well as for merge or source without one.
    if (words.isEmpty() || unmerge != (words.size() == 1)) {
        throw Refused(unmerge ? QStringLiteral("usage: unmerge TOP,LEFT,BOTTOM,RIGHT")
                              : QStringLiteral("usage: %1 TOP,LEFT,BOTTOM,RIGHT SOURCE%2")
                                    .arg(verb, merge ? QStringLiteral(" [--input N]") : QString()));
    }
    // Taking the block off leaves only the source's words, which are joined again below because a
    // name may contain a space. The refusals of this method all come before the wall is edited, so
    // a refused request leaves it as it was.
    const link::CellBlock block = blockOrRefuse(words.takeFirst(), m_session.wall());
    const int productType = m_session.productType();
    app::LayoutChoice choice;
    // Unmerge gives the panels the source the window's signal-type choice shows, as its button does.
    choice.sourceCode = unmerge ? files::sourceCodeOf(m_session.signalType(), productType)
                                : sourceOrRefuse(words.join(QLatin1Char(' ')), productType);
    choice.mixedMatrix = m_session.matrixSettings().mixedOn;
    choice.inputId = static_cast<std::uint8_t>(m_session.inputId());
    link::PlanBuilder plan = m_session.newPlan();
    // Does the edit and fills the plan in one go, on whichever slot it is given. It must run
    // exactly once and before plan.take(), or the plan would be doubled or empty.
    const auto change = [&](files::SceneSlot& live) {
        files::WallScene& wall = live.scene;
        if (unmerge) {
            app::unmergeBlock(wall, block, choice, plan);
            outcome.cause = session::Cause(QStringLiteral("取消合并"), QStringLiteral("Unmerge"));
        } else if (!merge) {
            app::selectBlockSource(wall, block, choice.sourceCode, plan);
            outcome.cause = session::Cause(QStringLiteral("信源"), QStringLiteral("Source"));
        } else if (input) {
            const matrix::MatrixContext context = m_session.matrixContext();
            // The type number stays empty while linkage is off. The cast loses nothing, since the
            // input was held to 1 to 1024 above.
            app::LinkedMerge linked{choice, std::nullopt, static_cast<std::uint16_t>(*input)};
            if (m_session.matrixSettings().linkageOn)
                linked.typeNumber = matrix::mergeTypeNumber(context, choice.sourceCode, productType);
            app::mergeWithLinkage(wall, block, linked, context, plan);
            outcome.cause
                = session::Cause(QStringLiteral("合并（矩阵联动）"), QStringLiteral("Merge with matrix linkage"));
        } else {
            app::mergeBlock(wall, block, choice, plan);
            outcome.cause = session::Cause(QStringLiteral("合并"), QStringLiteral("Merge"));
        }
    };
    if (outcome.dryRun) {
        // The dry run edits a copy, so the plan and the resulting wall are real while the live
        // wall, and whatever editWall() would announce, stay untouched.
        files::SceneSlot copy = m_session.live();
        change(copy);
        outcome.wallAfter = copy.scene;
    } else {
        m_session.editWall(change);
    }
    outcome.plan = plan.take();
}

void ControlProtocol::send(const QString&, QStringList& words, ControlOutcome& outcome)
{
    const std::optional<link::Bytes> bytes = link::parseHex(words.join(QLatin1Char(' ')).toStdString());
    if (!bytes || bytes->empty())
        throw Refused(QStringLiteral("usage: send HEX (bytes as two hex digits each, \"E0 10 07 ...\")"));
    link::PlanBuilder plan = m_session.newPlan();
    // A closed bus port refuses the whole request here, where the other verbs have their closed
    // commands counted and reported by run().
    if (!plan.sendBytes(link::PortRole::Bus, *bytes))
        throw Refused(QStringLiteral("the bus port is not open"));
    plan.regionPause();
    outcome.plan = plan.take();
    outcome.cause = session::Cause(QStringLiteral("脚本发送的帧"), QStringLiteral("Frame from a script"));
}

// scene-polling and roll-polling: the polling boxes of the scene preset and roll windows. A
// request starts polling with what the settings file holds, where a window takes its own boxes.
void ControlProtocol::pollingVerb(const QString& verb, QStringList& words, ControlOutcome& outcome)
{
    if (words.size() != 1 || (words[0] != QLatin1String("on") && words[0] != QLatin1String("off")))
        throw Refused(QStringLiteral("usage: %1 on|off").arg(verb));
    if (m_polling == nullptr)
        throw Refused(QStringLiteral("this program does not poll"));
    // Polling is started and stopped right here rather than by a plan, so a dry run would carry it
    // out.
    if (outcome.dryRun)
        throw Refused(QStringLiteral("\"%1\" cannot be tried without doing it").arg(verb));
    const app::PollKind kind = verb == QLatin1String("scene-polling") ? app::PollKind::Scenes : app::PollKind::Roll;
    const bool scenes = kind == app::PollKind::Scenes;
    // Tells run() to answer without submitting a plan; the rounds are submitted later by the
    // polling itself.
    outcome.atOnce = true;
    if (words[0] == QLatin1String("off")) {
        scenes ? m_polling->stopScenes() : m_polling->stopRoll();
    } else if (const app::PollRefusal refusal = scenes ? m_polling->startStoredScenes() : m_polling->startStoredRoll();
               refusal != app::PollRefusal::None) {
        throw Refused(app::refusalReason(kind, refusal));
    }
    const bool running = scenes ? m_polling->scenesRunning() : m_polling->rollRunning();
    outcome.answer.insert(scenes ? QStringLiteral("scenePolling") : QStringLiteral("rollPolling"), running);
    if (!running)
        return;
    QJsonArray numbers; // as the windows show them, from 1
    for (const int polled : scenes ? m_polling->polledScenes() : m_polling->polledGroups())
        numbers.append(polled + 1);
    outcome.answer.insert(scenes ? QStringLiteral("scenes") : QStringLiteral("groups"), numbers);
    // Cut to whole seconds, so 7500 ms is reported as 7.
    const auto interval = std::chrono::duration_cast<std::chrono::seconds>(m_polling->roundInterval(kind));
    outcome.answer.insert(QStringLiteral("intervalSeconds"), qint64(interval.count()));
}

const std::vector<ControlProtocol::Verb>& ControlProtocol::verbs()
{
    using users::RequestKind;
    // The kind decides more than the permission: Send also brings the checks for a blocked window
    // and a required audit log, and an audit row. Verbs that share a handler are told apart by the
    // name it is passed.
    static const std::vector<Verb> table{
        {"status", RequestKind::Read, &ControlProtocol::statusVerb},
        {"scene", RequestKind::Send, &ControlProtocol::scene},
        {"power", RequestKind::Send, &ControlProtocol::power},
        {"merge", RequestKind::Send, &ControlProtocol::layout},
        {"unmerge", RequestKind::Send, &ControlProtocol::layout},
        {"source", RequestKind::Send, &ControlProtocol::layout},
        {"send", RequestKind::Send, &ControlProtocol::send},
        {"stop", RequestKind::Send, &ControlProtocol::stopVerb},
        {"scene-polling", RequestKind::Send, &ControlProtocol::pollingVerb},
        {"roll-polling", RequestKind::Send, &ControlProtocol::pollingVerb},
    };
    return table;
}

QString ControlProtocol::requestNames() const
{
    QStringList names;
    for (const Verb& row : verbs())
        names << QLatin1String(row.name);
    for (const auto& [verb, handler] : m_added)
        names << verb;
    return names.join(QStringLiteral(", "));
}

void ControlProtocol::addRequest(const QString& verb, Handler handler)
{
    // The name must be in lower case, because a request's first word is lowered before the lookup.
    // A built-in verb of the same name wins, and adding a name again replaces its handler.
    m_added[verb] = std::move(handler);
}

// Looks a line over without planning it; an empty result means no objection. Beyond the verb
// itself only the source name of merge and source is tried, while blocks and numbers are left to
// outcomeOf().
QString ControlProtocol::check(const QString& line) const
{
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    QStringList words = line.trimmed().split(kSpaces, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("empty request; requests are ") + requestNames();
    const QString verb = words.takeFirst().toLower();
    const bool known = std::ranges::any_of(verbs(), [&verb](const Verb& v) { return verb == QLatin1String(v.name); });
    if (!known && !m_added.contains(verb))
        return QStringLiteral("unknown request \"%1\"; requests are %2").arg(verb, requestNames());
    const bool merge = verb == QLatin1String("merge");
    if (!merge && verb != QLatin1String("source"))
        return {};
    if (merge && words.size() >= 2 && words[words.size() - 2] == QLatin1String("--input"))
        words.resize(words.size() - 2);
    if (words.size() < 2)
        return QStringLiteral("usage: %1 TOP,LEFT,BOTTOM,RIGHT SOURCE").arg(verb);
    try {
        // Called only for its refusal; the code it returns is not needed.
        sourceOrRefuse(words.mid(1).join(QLatin1Char(' ')), m_session.productType());
    } catch (const Refused& refused) {
        return QString::fromStdString(refused.what());
    }
    return {};
}

ControlOutcome ControlProtocol::plan(QByteArrayView line, users::Role role)
{
    // Not free of effects: layout verbs edit the live wall, a scene save is written and polling
    // starts or stops during this call. Only the sending is left to run().
    return outcomeOf(line, role, false);
}

ControlOutcome ControlProtocol::preview(QByteArrayView line, users::Role role)
{
    return outcomeOf(line, role, true);
}

ControlOutcome ControlProtocol::outcomeOf(QByteArrayView line, users::Role role, bool dryRun)
{
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    QStringList words = QString::fromUtf8(line).trimmed().split(kSpaces, Qt::SkipEmptyParts);
    ControlOutcome outcome;
    outcome.answer = {{QStringLiteral("ok"), true}};
    outcome.dryRun = dryRun;
    try {
        if (words.isEmpty())
            throw Refused(QStringLiteral("empty request; requests are ") + requestNames());
        const QString verb = words.takeFirst().toLower();
        const auto row
            = std::ranges::find_if(verbs(), [&verb](const Verb& v) { return verb == QLatin1String(v.name); });
        // Added requests are looked up only when no built-in verb matches. They bring their own
        // answer and return early, without a plan.
        if (const auto added = m_added.find(verb); row == verbs().end() && added != m_added.end()) {
            if (!users::allows(role, users::RequestKind::Send))
                throw Refused(QStringLiteral("a %1 may not ask \"%2\"").arg(users::roleName(role), verb));
            if (dryRun)
                throw Refused(QStringLiteral("\"%1\" cannot be tried without doing it").arg(verb));
            outcome.answer = added->second(words);
            return outcome;
        }
        if (row == verbs().end())
            throw Refused(QStringLiteral("unknown request \"%1\"; requests are %2").arg(verb, requestNames()));
        // Set before the permission check, so that a sending request refused for its role still
        // gets its audit row in run().
        outcome.sends = row->kind == users::RequestKind::Send;
        if (!users::allows(role, row->kind))
            throw Refused(QStringLiteral("a %1 may not ask \"%2\"").arg(users::roleName(role), verb));
        if (outcome.sends && blocked())
            throw Refused(QStringLiteral("the window waits for an answer to a message; try again when it is answered"));
        if (outcome.sends && m_audit != nullptr && m_audit->refusesUnlogged())
            throw Refused(QStringLiteral("the audit log cannot be written and is required: ") + m_audit->error());
        const bool answersAtOnce
            = row->handler == &ControlProtocol::stopVerb || row->handler == &ControlProtocol::pollingVerb;
        // Taken off before the handler runs, which would otherwise read it as part of a source
        // name or of the hex bytes. Verbs that answer at once have nothing to wait for, so there
        // the word stays and fails their word count.
        outcome.wait = outcome.sends && !answersAtOnce && !words.isEmpty() && words.last() == kWaitWord;
        if (outcome.wait)
            words.removeLast();
        (this->*row->handler)(verb, words, outcome);
    } catch (const Refused& refused) {
        // A fresh outcome drops whatever the handler had filled in before it threw, including a
        // partly built plan.
        ControlOutcome refusal;
        refusal.sends = outcome.sends;
        refusal.dryRun = dryRun;
        refusal.answer = errorAnswer(QString::fromStdString(refused.what()));
        return refusal;
    }
    if (outcome.sends && !outcome.stop && !outcome.atOnce)
        outcome.answer.insert(QStringLiteral("commands"), outcome.plan.commandCount());
    // For a layout verb run for real the live wall has been edited by now, so this is the wall
    // after the request; a dry run has set its own copy already.
    if (!outcome.wallAfter)
        outcome.wallAfter = m_session.wall();
    return outcome;
}

QJsonObject finishedAnswer(const users::AuditRow& row, quint64 ticket)
{
    // With 3 commands sent and 1 not, the answer has commands 4 and ok false, plus an error with
    // the reason.
    QJsonObject answer{{QStringLiteral("ok"), row.notSent == 0}, {QStringLiteral("commands"), row.sent + row.notSent},
        {QStringLiteral("sent"), row.sent}, {QStringLiteral("notSent"), row.notSent}};
    if (ticket != 0)
        answer.insert(QStringLiteral("ticket"), qint64(ticket));
    if (row.notSent > 0)
        answer.insert(
            QStringLiteral("error"), QStringLiteral("%1 commands not sent: %2").arg(row.notSent).arg(row.reason));
    return answer;
}

void ControlProtocol::audit(const users::AuditRow& row)
{
    // A failed write gives a warning only, as the commands are out by then; refusing in advance is
    // done in outcomeOf() when the log is required.
    if (m_audit != nullptr && !m_audit->append(row))
        qWarning().noquote() << "the audit log cannot be written:" << m_audit->error();
}

void ControlProtocol::run(QByteArrayView line, const Caller& caller, Reply reply, const session::Cause& cause)
{
    // This request's row is written here; the window's log leaves its plan and settings alone.
    const session::Session::RemoteRequest remote(m_session);
    ControlOutcome outcome = plan(line, caller.role);
    // A caller's own cause replaces the handler's only if it has an English text.
    if (!cause.english.isEmpty())
        outcome.cause = cause;
    users::AuditRow row;
    row.user = caller.name;
    row.channel = caller.channel;
    row.request = QString::fromUtf8(line).trimmed().left(kMaxRequestBytes);
    if (!outcome.answer.value(QStringLiteral("ok")).toBool()) {
        row.result = users::Result::Refused;
        row.reason = outcome.answer.value(QStringLiteral("error")).toString();
        // Refused reads are answered but not logged.
        if (outcome.sends)
            audit(row);
        reply(answerLine(outcome.answer));
        return;
    }
    if (outcome.stop || outcome.atOnce) {
        if (outcome.stop)
            m_session.runner().stop();
        if (outcome.sends)
            audit(row);
        reply(answerLine(outcome.answer));
        return;
    }
    // Counted before the submit, which moves the plan away.
    const int closed = static_cast<int>(outcome.plan.closedCommands.size());
    const quint64 ticket = m_session.submit(std::move(outcome.plan), outcome.cause);
    if (outcome.recalledScene > 0)
        Q_EMIT sceneRecalled(outcome.recalledScene - 1);
    // A request that only reads, such as status, comes here with an empty plan and gets its own
    // answer, without an audit row.
    if (!outcome.sends) {
        reply(answerLine(outcome.answer));
        return;
    }
    row.ticket = ticket;
    if (ticket == 0) { // nothing queued: every command left out, or none to send
        row = users::withReport(row, closedReport(closed));
        audit(row);
        reply(answerLine(finishedAnswer(row, 0)));
        return;
    }
    outcome.answer.insert(QStringLiteral("ticket"), qint64(ticket));
    // Storing the entry after the submit is early enough: the runner's report comes from another
    // thread and is queued to this one, so finished() cannot run before this method returns. The
    // reply is moved only for a waiting request; otherwise it is still needed below.
    m_pending[ticket] = {row, closed, outcome.wait ? std::move(reply) : Reply()};
    if (closed > 0) {
        // The rest is queued, but these can never go out: no ok, wait or not.
        outcome.answer = finishedAnswer(users::withReport(row, closedReport(closed)), ticket);
        outcome.answer.insert(QStringLiteral("queued"), true);
    } else {
        outcome.answer.insert(QStringLiteral("queued"), true);
    }
    if (!outcome.wait)
        reply(answerLine(outcome.answer));
}

void ControlProtocol::finished(quint64 ticket, const link::PlanReport& report)
{
    const auto found = m_pending.find(ticket);
    // Tickets that did not come from run(), such as polling rounds, have no entry here.
    if (found == m_pending.end())
        return;
    Pending pending = std::move(found->second);
    // Erased before the reply is called, so a reply that starts another request finds the map in
    // order.
    m_pending.erase(found);
    link::PlanReport all = report;
    // Commands left out at planning time are unknown to the runner; 1 skipped there and 2 closed
    // earlier are reported as 3.
    all.skipped += pending.closed;
    const users::AuditRow row = users::withReport(pending.row, all);
    audit(row);
    if (pending.reply)
        pending.reply(answerLine(finishedAnswer(row, ticket)));
}

QByteArray ControlProtocol::run(QByteArrayView line)
{
    auto answer = std::make_shared<QByteArray>(); // a --wait answers after this returns
    run(line, Caller{.channel = users::Channel::ControlSocket, .name = users::desktopUser()},
        [answer](const QByteArray& given) { *answer = given; });
    // Holds what the reply has given by now: for a queued request with the wait word that is still
    // empty, and the shared string keeps the later reply from writing to a dead variable.
    return *answer;
}

} // namespace tessara::control
