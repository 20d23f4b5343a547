/*
 * Turns the status structs into compact JSON and reads back the few values a watcher of other
 * walls needs. Both documents build their lists through one array helper. The writer and the
 * reader share key names only by spelling them alike, so a renamed key must change on both sides.
 */
#include "core/mqtt/wallstatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessara::mqtt {

namespace {

QJsonObject blockJson(const MergedBlock& block)
{
    return {{QStringLiteral("top"), block.top}, {QStringLiteral("left"), block.left},
        {QStringLiteral("bottom"), block.bottom}, {QStringLiteral("right"), block.right},
        {QStringLiteral("source"), block.source}};
}

// Keeps the order of the items; an empty vector gives an empty array, so the key is still present
// in the document.
template <typename T, typename F> QJsonArray arrayOf(const std::vector<T>& items, F toJson)
{
    QJsonArray array;
    for (const T& item : items)
        array.append(toJson(item));
    return array;
}

} // namespace

QByteArray stateJson(const WallStatus& status)
{
    // readStateSummary() depends on "scene", "power" and "commands" and on their types here:
    // number, string and bool.
    const QJsonObject object{
        {QStringLiteral("rows"), status.rows},
        {QStringLiteral("columns"), status.columns},
        {QStringLiteral("panels"),
            arrayOf(status.panels,
                [](const PanelSource& panel) {
                    return QJsonObject{{QStringLiteral("row"), panel.row}, {QStringLiteral("column"), panel.column},
                        {QStringLiteral("source"), panel.source}};
                })},
        {QStringLiteral("merged"), arrayOf(status.merged, blockJson)},
        {QStringLiteral("power"), status.power},
        {QStringLiteral("scene"), status.currentScene},
        {QStringLiteral("polling"),
            arrayOf(status.polling,
                [](const PollingState& polling) {
                    return QJsonObject{
                        {QStringLiteral("name"), polling.name}, {QStringLiteral("running"), polling.running}};
                })},
        {QStringLiteral("queue"), status.queueLength},
        {QStringLiteral("not_sent"), status.lastNotSent},
        {QStringLiteral("commands"), status.allowsCommands},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray scenesJson(const std::vector<SceneEntry>& scenes)
{
    const QJsonArray array = arrayOf(scenes, [](const SceneEntry& scene) {
        return QJsonObject{{QStringLiteral("number"), scene.number}, {QStringLiteral("name"), scene.name},
            {QStringLiteral("saved"), scene.saved}};
    });
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

bool readStateSummary(const QByteArray& json, StateSummary& summary)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Malformed or empty input parses to a null document, which is no object either. The summary
    // is left untouched in that case.
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    // A missing key or one of another type does not fail the read: the scene becomes 0, the power
    // "unknown" and commands false.
    summary.currentScene = object.value(QStringLiteral("scene")).toInt();
    summary.power = object.value(QStringLiteral("power")).toString(QStringLiteral("unknown"));
    summary.allowsCommands = object.value(QStringLiteral("commands")).toBool();
    return true;
}

} // namespace tessara::mqtt
