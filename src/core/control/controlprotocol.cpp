#include "core/control/controlprotocol.h"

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

#include <array>
#include <stdexcept>

namespace tessara::control {

namespace {

// A request that is refused; its text is the error the answer gives.
class Refused : public std::runtime_error {
public:
    explicit Refused(const QString& reason)
        : std::runtime_error(reason.toStdString())
    {
    }
};

constexpr std::array kPortNames{
    std::pair{link::PortRole::Bus, "bus"},
    std::pair{link::PortRole::AvMatrix, "av-matrix"},
    std::pair{link::PortRole::VgaMatrix, "vga-matrix"},
    std::pair{link::PortRole::HdmiMatrix, "hdmi-matrix"},
};
constexpr int kMatrixInputs = 1024;

const QString kRequests = QStringLiteral("status, scene, power, merge, unmerge, source, send, stop");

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
    if (top < 1 || left < 1 || bottom < top || right < left || bottom > wall.rows || right > wall.columns) {
        throw Refused(QStringLiteral("the block %1 is not inside the wall of %2 rows and %3 columns")
                          .arg(word)
                          .arg(wall.rows)
                          .arg(wall.columns));
    }
    return {.top = top - 1, .left = left - 1, .bottom = bottom - 1, .right = right - 1};
}

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// A source name of the product type's list, any case, with or without its space.
std::uint8_t sourceOrRefuse(const QString& name, int productType)
{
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

} // namespace

QByteArray answerLine(const QJsonObject& answer)
{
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
    connect(&session, &session::Session::submitted, this,
        [this](quint64 ticket, int, qint64, const QString& cause) { m_queued[ticket] = cause; });
    // The runner reports from its own thread; the map is only touched on this one.
    connect(&session.runner(), &link::PlanRunner::finished, this,
        [this](quint64 ticket, const link::PlanReport&) { m_queued.erase(ticket); });
}

QJsonObject ControlProtocol::status() const
{
    QJsonArray ports;
    for (const auto& [role, name] : kPortNames) {
        const link::ComPort& port = m_session.port(role);
        QJsonObject entry{{QStringLiteral("role"), QLatin1String(name)}, {QStringLiteral("open"), port.IsOpened()}};
        if (port.IsOpened())
            entry.insert(QStringLiteral("device"), QString::fromStdString(port.devicePath()));
        ports.append(entry);
    }
    QJsonArray queued;
    for (const auto& [ticket, cause] : m_queued)
        queued.append(QJsonObject{{QStringLiteral("ticket"), qint64(ticket)}, {QStringLiteral("cause"), cause}});
    const files::WallScene& wall = m_session.wall();
    return {{QStringLiteral("ok"), true}, {QStringLiteral("ports"), ports},
        {QStringLiteral("wall"),
            QJsonObject{{QStringLiteral("rows"), wall.rows}, {QStringLiteral("columns"), wall.columns}}},
        {QStringLiteral("scene"), m_session.currentScene()}, {QStringLiteral("productType"), m_session.productType()},
        {QStringLiteral("queued"), queued}, {QStringLiteral("blocked"), m_blocked && m_blocked()}};
}

void ControlProtocol::scene(QStringList& words, ControlOutcome& outcome)
{
    const QString usage = QStringLiteral("usage: scene recall N | scene save N");
    if (words.size() != 2 || (words[0] != QLatin1String("recall") && words[0] != QLatin1String("save")))
        throw Refused(usage);
    const int n = numberOrRefuse(words[1], 1, scenes::kUserSceneCount, QStringLiteral("the scene"));
    outcome.answer.insert(QStringLiteral("scene"), n);
    if (words[0] == QLatin1String("recall")) {
        outcome.plan = scenes::recallLiveScene(m_session, n - 1, scenes::DelayIndex::Keep);
        outcome.cause = QStringLiteral("Scene %1 recall").arg(n);
        outcome.recalledScene = n;
        return;
    }
    if (const auto bad = scenes::firstBadId(m_session.matrixSettings()))
        throw Refused(QStringLiteral("the matrix address \"%1\" is not a decimal integer").arg(*bad));
    QString reason;
    if (scenes::saveLiveScene(m_session, n, scenes::DelayIndex::Carry, &reason) != scenes::SaveResult::Saved)
        throw Refused(QStringLiteral("scene %1 could not be saved: %2").arg(n).arg(reason));
    link::PlanBuilder plan = m_session.newPlan();
    scenes::sendSceneStore(plan, n - 1, m_session.selectionRegion());
    outcome.plan = plan.take();
    outcome.cause = QStringLiteral("Scene %1 store").arg(n);
}

void ControlProtocol::power(QStringList& words, ControlOutcome& outcome)
{
    if (words.isEmpty() || words.size() > 2 || (words[0] != QLatin1String("on") && words[0] != QLatin1String("off")))
        throw Refused(QStringLiteral("usage: power on|off [TOP,LEFT,BOTTOM,RIGHT]"));
    const bool on = words[0] == QLatin1String("on");
    const files::WallScene& wall = m_session.wall();
    link::PlanBuilder plan = m_session.newPlan();
    if (words.size() == 2) {
        const link::CellBlock block = blockOrRefuse(words[1], wall);
        display::sendToBlock(plan, on ? display::kCodePowerOn : display::kCodePowerOff, files::regionOf(block, wall));
        outcome.cause = on ? QStringLiteral("Power on") : QStringLiteral("Power off");
    } else {
        display::sendWholeWallPower(plan, on, wall.rows, wall.columns);
        outcome.cause = on ? QStringLiteral("Wall power on") : QStringLiteral("Wall power off");
    }
    outcome.plan = plan.take();
}

// merge, unmerge and source: the layout commands of the window's buttons and grid pop-up.
void ControlProtocol::layout(const QString& verb, QStringList& words, ControlOutcome& outcome)
{
    const bool merge = verb == QLatin1String("merge");
    const bool unmerge = verb == QLatin1String("unmerge");
    std::optional<int> input;
    if (merge && words.size() >= 2 && words[words.size() - 2] == QLatin1String("--input")) {
        input = numberOrRefuse(words.last(), 1, kMatrixInputs, QStringLiteral("the matrix input"));
        words.resize(words.size() - 2);
    }
    if (words.isEmpty() || unmerge != (words.size() == 1)) {
        throw Refused(unmerge ? QStringLiteral("usage: unmerge TOP,LEFT,BOTTOM,RIGHT")
                              : QStringLiteral("usage: %1 TOP,LEFT,BOTTOM,RIGHT SOURCE%2")
                                    .arg(verb, merge ? QStringLiteral(" [--input N]") : QString()));
    }
    const link::CellBlock block = blockOrRefuse(words.takeFirst(), m_session.wall());
    const int productType = m_session.productType();
    app::LayoutChoice choice;
    // Unmerge gives the panels the source the window's signal-type choice shows, as its button does.
    choice.sourceCode = unmerge ? files::sourceCodeOf(m_session.signalType(), productType)
                                : sourceOrRefuse(words.join(QLatin1Char(' ')), productType);
    choice.mixedMatrix = m_session.matrixSettings().mixedOn;
    choice.inputId = static_cast<std::uint8_t>(m_session.inputId());
    link::PlanBuilder plan = m_session.newPlan();
    m_session.editWall([&](files::SceneSlot& live) {
        files::WallScene& wall = live.scene;
        if (unmerge) {
            app::unmergeBlock(wall, block, choice, plan);
            outcome.cause = QStringLiteral("Unmerge");
        } else if (!merge) {
            app::selectBlockSource(wall, block, choice.sourceCode, plan);
            outcome.cause = QStringLiteral("Source");
        } else if (input) {
            const matrix::MatrixContext context = m_session.matrixContext();
            app::LinkedMerge linked{choice, std::nullopt, static_cast<std::uint16_t>(*input)};
            if (m_session.matrixSettings().linkageOn)
                linked.typeNumber = matrix::mergeTypeNumber(context, choice.sourceCode, productType);
            app::mergeWithLinkage(wall, block, linked, context, plan);
            outcome.cause = QStringLiteral("Merge with matrix linkage");
        } else {
            app::mergeBlock(wall, block, choice, plan);
            outcome.cause = QStringLiteral("Merge");
        }
    });
    outcome.plan = plan.take();
}

void ControlProtocol::send(const QStringList& words, ControlOutcome& outcome)
{
    const std::optional<link::Bytes> bytes = link::parseHex(words.join(QLatin1Char(' ')).toStdString());
    if (!bytes || bytes->empty())
        throw Refused(QStringLiteral("usage: send HEX (bytes as two hex digits each, \"E0 10 07 ...\")"));
    link::PlanBuilder plan = m_session.newPlan();
    if (!plan.sendBytes(link::PortRole::Bus, *bytes))
        throw Refused(QStringLiteral("the bus port is not open"));
    plan.regionPause();
    outcome.plan = plan.take();
    outcome.cause = QStringLiteral("Frame from a script");
}

ControlOutcome ControlProtocol::plan(QByteArrayView line)
{
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    QStringList words = QString::fromUtf8(line).trimmed().split(kSpaces, Qt::SkipEmptyParts);
    ControlOutcome outcome;
    outcome.answer = {{QStringLiteral("ok"), true}};
    try {
        if (words.isEmpty())
            throw Refused(QStringLiteral("empty request; requests are ") + kRequests);
        const QString verb = words.takeFirst().toLower();
        if (verb == QLatin1String("status") || verb == QLatin1String("stop"))
            expectWords(words, 0, verb);
        if (verb == QLatin1String("status")) {
            outcome.answer = status();
            return outcome;
        }
        if (m_blocked && m_blocked())
            throw Refused(QStringLiteral("the window waits for an answer to a message; try again when it is answered"));
        if (verb == QLatin1String("scene"))
            scene(words, outcome);
        else if (verb == QLatin1String("power"))
            power(words, outcome);
        else if (verb == QLatin1String("merge") || verb == QLatin1String("unmerge") || verb == QLatin1String("source"))
            layout(verb, words, outcome);
        else if (verb == QLatin1String("send"))
            send(words, outcome);
        else if (verb == QLatin1String("stop"))
            outcome.stop = true;
        else
            throw Refused(QStringLiteral("unknown request \"%1\"; requests are %2").arg(verb, kRequests));
    } catch (const Refused& refused) {
        ControlOutcome refusal;
        refusal.answer = errorAnswer(QString::fromStdString(refused.what()));
        return refusal;
    }
    outcome.answer.insert(QStringLiteral("commands"), outcome.plan.commandCount());
    return outcome;
}

QByteArray ControlProtocol::run(QByteArrayView line)
{
    ControlOutcome outcome = plan(line);
    if (outcome.stop)
        m_session.runner().stop();
    if (const quint64 ticket = m_session.submit(std::move(outcome.plan), outcome.cause))
        outcome.answer.insert(QStringLiteral("ticket"), qint64(ticket));
    if (outcome.recalledScene > 0)
        Q_EMIT sceneRecalled(outcome.recalledScene - 1);
    return answerLine(outcome.answer);
}

} // namespace tessara::control
