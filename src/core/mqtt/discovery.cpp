/*
 * Builds the retained documents that announce one video wall to Home Assistant. discoveryMessages
 * makes one Device from the config and asks it for each entity; the Device adds the shared fields,
 * which tie the entities to one device and one availability topic. State comes from the JSON on
 * the state topic, read by the value templates, and commands go as plain text to the cmd topic.
 * The scene select needs the same option text in both directions, so its list and its template
 * both use optionOf.
 */
#include "core/mqtt/discovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessara::mqtt {

namespace {

QString safeId(const QString& text)
{
    QString id;
    // Replaces one for one, letters outside ASCII included: "Café 2" gives "Caf__2". '/', '+' and
    // '#' are replaced too, so the id stays a single topic level.
    for (const QChar c : text)
        id += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') ? c : QLatin1Char('_');
    return id;
}

QString optionOf(const SceneEntry& scene)
{
    // A name of blanks counts as none: scene 3 named " Lobby " gives "3 Lobby", without a name
    // just "3". The number must stay first with a space after it, because the select's command
    // template cuts there.
    const QString name = scene.name.trimmed();
    return name.isEmpty() ? QString::number(scene.number) : QStringLiteral("%1 %2").arg(scene.number).arg(name);
}

// The option a scene number stands for, looked up in a table written as a JSON object (which
// Home Assistant's templates read as a dictionary literal, quotes escaped).
QString sceneValueTemplate(const std::vector<SceneEntry>& scenes)
{
    QJsonObject options;
    for (const SceneEntry& scene : scenes)
        options.insert(QString::number(scene.number), optionOf(scene));
    const QString table = QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact));
    // JSON keys are strings, hence "| string" on the scene number before the lookup. A number not
    // in the table gives an empty text.
    return QStringLiteral("{% set o = ") + table + QStringLiteral(" %}{{ o.get(value_json.scene | string, '') }}");
}

class Device {
public:
    explicit Device(const MqttConfig& config)
        : m_id(deviceId(config))
        , m_root(config.topicRoot())
        , m_device{{QStringLiteral("identifiers"), QJsonArray{m_id}},
              {QStringLiteral("name"), config.siteName() + QLatin1Char(' ') + config.wallName()},
              {QStringLiteral("manufacturer"), QStringLiteral("Tessara")},
              {QStringLiteral("model"), QStringLiteral("Video wall")},
              {QStringLiteral("sw_version"), QStringLiteral(TESSARA_VERSION)}}
    {
    }

    RetainedMessage entity(
        const QString& component, const QString& object, const QString& name, QJsonObject fields) const
    {
        // Home Assistant recognises an entity by its unique id, so renaming the object makes a new
        // entity there. The fields set below replace any of the same name passed in.
        const QString uniqueId = m_id + QLatin1Char('_') + object;
        fields.insert(QStringLiteral("name"), name);
        fields.insert(QStringLiteral("unique_id"), uniqueId);
        fields.insert(QStringLiteral("object_id"), uniqueId);
        fields.insert(QStringLiteral("device"), m_device);
        fields.insert(QStringLiteral("availability_topic"), topic(QStringLiteral("availability")));
        return {configTopic(component, object), QJsonDocument(fields).toJson(QJsonDocument::Compact)};
    }

    [[nodiscard]] QString configTopic(const QString& component, const QString& object) const
    {
        // For site Hall, wall North, the scene select gets
        // "homeassistant/select/tessara_Hall_North_scene/config". The three values are filled in
        // at once, so a '%' in one is not taken for a placeholder.
        return QStringLiteral("homeassistant/%1/%2_%3/config").arg(component, m_id, object);
    }

    [[nodiscard]] QString topic(const QString& leaf) const { return m_root + QLatin1Char('/') + leaf; }

private:
    // Must stay declared before m_device, whose initialiser reads it: members are set in the order
    // of declaration.
    QString m_id;
    QString m_root;
    QJsonObject m_device;
};

} // namespace

QString deviceId(const MqttConfig& config)
{
    return safeId(QStringLiteral("tessara_%1_%2").arg(config.siteName(), config.wallName()));
}

std::vector<RetainedMessage> discoveryMessages(const MqttConfig& config, const std::vector<SceneEntry>& scenes)
{
    const Device device(config);
    const QString state = device.topic(QStringLiteral("state"));
    const QString cmd = device.topic(QStringLiteral("cmd"));
    QJsonArray options;
    for (const SceneEntry& scene : scenes)
        options.append(optionOf(scene));
    // Choosing "3 Lobby" publishes "scene recall 3", and a state with scene 3 shows "3 Lobby"
    // again. The switch names state_on and state_off because the state says "on" where the command
    // says "power on"; without them Home Assistant would compare the state with the command
    // payloads.
    std::vector<RetainedMessage> messages{
        device.entity(QStringLiteral("select"), QStringLiteral("scene"), QStringLiteral("Scene"),
            {{QStringLiteral("command_topic"), cmd}, {QStringLiteral("options"), options},
                {QStringLiteral("command_template"), QStringLiteral("scene recall {{ value.split(' ')[0] }}")},
                {QStringLiteral("state_topic"), state},
                {QStringLiteral("value_template"), sceneValueTemplate(scenes)}}),
        device.entity(QStringLiteral("switch"), QStringLiteral("power"), QStringLiteral("Power"),
            {{QStringLiteral("command_topic"), cmd}, {QStringLiteral("payload_on"), QStringLiteral("power on")},
                {QStringLiteral("payload_off"), QStringLiteral("power off")}, {QStringLiteral("state_topic"), state},
                {QStringLiteral("value_template"), QStringLiteral("{{ value_json.power }}")},
                {QStringLiteral("state_on"), QStringLiteral("on")},
                {QStringLiteral("state_off"), QStringLiteral("off")}}),
        device.entity(QStringLiteral("sensor"), QStringLiteral("queue"), QStringLiteral("Queue length"),
            {{QStringLiteral("state_topic"), state},
                {QStringLiteral("value_template"), QStringLiteral("{{ value_json.queue }}")},
                {QStringLiteral("state_class"), QStringLiteral("measurement")}}),
        device.entity(QStringLiteral("sensor"), QStringLiteral("not_sent"), QStringLiteral("Commands not sent"),
            {{QStringLiteral("state_topic"), state},
                {QStringLiteral("value_template"), QStringLiteral("{{ value_json.not_sent }}")},
                {QStringLiteral("state_class"), QStringLiteral("measurement")}}),
    };
    // A stop button that could only be refused is left out: its retained document is taken away.
    if (config.allowCommands) {
        messages.push_back(device.entity(QStringLiteral("button"), QStringLiteral("stop"), QStringLiteral("Stop"),
            {{QStringLiteral("command_topic"), cmd}, {QStringLiteral("payload_press"), QStringLiteral("stop")}}));
    } else {
        // Uses the same configTopic as the button's own document, since an empty retained message
        // clears only the exact topic it is sent to.
        messages.push_back({device.configTopic(QStringLiteral("button"), QStringLiteral("stop")), {}});
    }
    return messages;
}

} // namespace tessara::mqtt
