/*
 * Checks, classifies, builds and takes apart the request lines of schedule entries. Lines are read
 * by collapsing their blanks and splitting them into words; the check functions return an error
 * text, and an empty one means accepted. actionShape and actionParts run these checks before they
 * convert any word, so their conversions need no error handling of their own. actionLine goes the
 * other way and checks nothing, so incomplete parts can give a line that checkActionWords refuses.
 */
#include "core/schedule/action.h"

#include <QStringList>

#include <algorithm>

namespace tessara::schedule {

namespace {

constexpr int kWallMax = 16;  // rows and columns
constexpr int kSceneMax = 16; // scene slots

std::optional<int> numberIn(const QString& word, int min, int max)
{
    bool ok = false;
    const int n = word.toInt(&ok);
    if (!ok || n < min || n > max)
        return std::nullopt;
    return n;
}

std::optional<std::array<int, 4>> blockOf(const QString& word)
{
    const QStringList parts = word.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> block{};
    for (int i = 0; i < 4; ++i) {
        const std::optional<int> n = numberIn(parts[i], 1, kWallMax);
        if (!n)
            return std::nullopt;
        block[static_cast<std::size_t>(i)] = *n;
    }
    // Top may not lie below bottom, nor left beyond right; equal numbers make a single row or
    // column. "1,1,2,4" passes, while "3,1,2,4" fails because 3 > 2.
    if (block[0] > block[2] || block[1] > block[3])
        return std::nullopt;
    return block;
}

QString blockError(const QString& word)
{
    return blockOf(word) ? QString()
                         : QStringLiteral("\"%1\" is no block: TOP,LEFT,BOTTOM,RIGHT from 1 to %2, top-left first")
                               .arg(word)
                               .arg(kWallMax);
}

bool isOnOff(const QString& word)
{
    return word == QLatin1String("on") || word == QLatin1String("off");
}

QString checkScene(const QStringList& words)
{
    if (words.size() != 3 || words[1] != QLatin1String("recall"))
        return QStringLiteral("expected \"scene recall N\"");
    if (!numberIn(words[2], 1, kSceneMax))
        return QStringLiteral("the scene number must be 1 to %1").arg(kSceneMax);
    return {};
}

QString checkPower(const QStringList& words)
{
    if (words.size() < 2 || words.size() > 3 || !isOnOff(words[1]))
        return QStringLiteral("expected \"power on|off [TOP,LEFT,BOTTOM,RIGHT]\"");
    return words.size() == 3 ? blockError(words[2]) : QString();
}

QString checkLayout(const QStringList& words)
{
    const QString& verb = words[0];
    if (verb == QLatin1String("unmerge"))
        return words.size() == 2 ? blockError(words[1]) : QStringLiteral("expected \"unmerge BLOCK\"");
    // A merge has three words, or five with --input as the fourth, as in "merge 1,1,2,2 A --input
    // 7". The fixed counts also mean that a source name must be one word here.
    const bool withInput = verb == QLatin1String("merge") && words.size() == 5 && words[3] == QLatin1String("--input");
    if (words.size() != 3 && !withInput)
        return verb == QLatin1String("merge") ? QStringLiteral("expected \"merge BLOCK SOURCE [--input N]\"")
                                              : QStringLiteral("expected \"source BLOCK SOURCE\"");
    if (withInput && !numberIn(words[4], 0, 1023))
        return QStringLiteral("the matrix input must be 0 to 1023");
    return blockError(words[1]);
}

QString checkPolling(const QStringList& words)
{
    if (words.size() != 2 || !isOnOff(words[1]))
        return QStringLiteral("expected \"%1 on|off\"").arg(words[0]);
    return {};
}

} // namespace

QString checkActionWords(const QString& action)
{
    const QStringList words = action.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("no request given");
    const QString& verb = words[0];
    if (verb == QLatin1String("scene"))
        return checkScene(words);
    if (verb == QLatin1String("power"))
        return checkPower(words);
    if (verb == QLatin1String("merge") || verb == QLatin1String("unmerge") || verb == QLatin1String("source"))
        return checkLayout(words);
    if (verb == QLatin1String("scene-polling") || verb == QLatin1String("roll-polling"))
        return checkPolling(words);
    return QStringLiteral("\"%1\" is not a request a schedule can make").arg(verb);
}

ActionShape actionShape(const QString& action)
{
    const QStringList words = action.simplified().split(u' ', Qt::SkipEmptyParts);
    ActionShape shape;
    if (words.isEmpty())
        return shape;
    // A malformed power or scene line fails its check and keeps the kind Other, so it never takes
    // part in a conflict.
    if (words[0] == QLatin1String("power") && checkPower(words).isEmpty()) {
        shape.kind = ActionKind::Power;
        shape.powerOn = words[1] == QLatin1String("on");
        // Without a third word the block stays unset, which contradicts() takes as the whole wall.
        if (words.size() == 3)
            shape.block = blockOf(words[2]);
    } else if (words[0] == QLatin1String("scene") && checkScene(words).isEmpty()) {
        shape.kind = ActionKind::Scene;
        shape.scene = words[2].toInt();
    }
    return shape;
}

bool contradicts(const ActionShape& a, const ActionShape& b)
{
    if (a.kind != b.kind)
        return false;
    // Recalling the same scene twice gives the same outcome in either order, so only different
    // numbers conflict.
    if (a.kind == ActionKind::Scene)
        return a.scene != b.scene;
    if (a.kind != ActionKind::Power || a.powerOn == b.powerOn)
        return false;
    if (!a.block || !b.block)
        return true; // the whole wall shares a panel with any block
    const std::array<int, 4>& p = *a.block;
    const std::array<int, 4>& q = *b.block;
    // Two blocks share a panel when both their rows and their columns overlap, ends included.
    // 1,1,2,2 and 2,2,3,3 meet in panel 2,2; 1,1,2,2 and 1,3,2,4 share rows but not columns, since
    // 3 > 2.
    return p[0] <= q[2] && q[0] <= p[2] && p[1] <= q[3] && q[1] <= p[3];
}

namespace {

struct OperationWords {
    Operation operation;
    const char* words;
};

// Every Operation needs a row here, because actionLine uses the row it finds without testing for a
// miss. The words must also be ones checkActionWords accepts, or actionParts would never reach the
// row.
constexpr std::array<OperationWords, kOperationCount> kOperationWords{{
    {Operation::SceneRecall, "scene recall"},
    {Operation::PowerOn, "power on"},
    {Operation::PowerOff, "power off"},
    {Operation::Merge, "merge"},
    {Operation::Unmerge, "unmerge"},
    {Operation::Source, "source"},
    {Operation::ScenePollingOn, "scene-polling on"},
    {Operation::ScenePollingOff, "scene-polling off"},
    {Operation::RollPollingOn, "roll-polling on"},
    {Operation::RollPollingOff, "roll-polling off"},
}};

bool takesBlock(Operation operation)
{
    return operation == Operation::PowerOn || operation == Operation::PowerOff || operation == Operation::Merge
        || operation == Operation::Unmerge || operation == Operation::Source;
}

} // namespace

QString actionLine(const ActionParts& parts)
{
    const auto row = std::find_if(kOperationWords.begin(), kOperationWords.end(),
        [&parts](const OperationWords& w) { return w.operation == parts.operation; });
    QStringList words{QString::fromLatin1(row->words)};
    if (parts.operation == Operation::SceneRecall)
        words << QString::number(parts.scene);
    // Blanks typed inside a block would split it into several words, so "1, 1, 2, 2" is written as
    // "1,1,2,2". A blank block is left out, which turns a power request into one for the whole
    // wall.
    if (takesBlock(parts.operation) && !parts.block.trimmed().isEmpty())
        words << QString(parts.block).remove(u' ');
    if (parts.operation == Operation::Merge || parts.operation == Operation::Source)
        words << parts.source.simplified();
    if (parts.operation == Operation::Merge && parts.input > 0)
        words << QStringLiteral("--input") << QString::number(parts.input);
    // An empty source leaves a blank at the end of the joined line, which simplified() removes.
    return words.join(u' ').simplified();
}

std::optional<ActionParts> actionParts(const QString& action)
{
    QStringList words = action.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || !checkActionWords(action).isEmpty())
        return std::nullopt;
    ActionParts parts;
    for (const OperationWords& row : kOperationWords) {
        const QStringList verb = QString::fromLatin1(row.words).split(u' ');
        // Compares whole words, so "power on" needs both of its words to match and "merge" does
        // not match "unmerge".
        if (words.mid(0, verb.size()) == verb) {
            parts.operation = row.operation;
            words = words.mid(verb.size());
            break;
        }
    }
    if (parts.operation == Operation::SceneRecall) {
        parts.scene = words.value(0).toInt();
        return parts;
    }
    // The input is cut off the end first, so that only the source is left once the block is taken.
    // "1,1,2,2 A --input 7" gives input 7, block "1,1,2,2" and source "A".
    if (parts.operation == Operation::Merge && words.size() >= 3
        && words[words.size() - 2] == QLatin1String("--input")) {
        parts.input = words.last().toInt();
        words.resize(words.size() - 2);
    }
    // A power request for the whole wall has no words left at this point, so block and source both
    // stay empty.
    if (takesBlock(parts.operation) && !words.isEmpty())
        parts.block = words.takeFirst();
    parts.source = words.join(u' ');
    return parts;
}

} // namespace tessara::schedule
