/*
 * Turns the MQTT settings into plain values and derives the topic root from them. The names are
 * kept as typed and cleaned on each reading, so everything built from siteName and wallName
 * agrees.
 */
#include "core/mqtt/mqttconfig.h"

#include "core/files/settings.h"

#include <QSysInfo>

namespace tessara::mqtt {

// "hall/2" becomes "hall_2", still one level; a name of spaces only yields the fallback. The
// fallback is returned unchecked, so it must already be a valid level.
QString topicLevel(const QString& name, const QString& fallback)
{
    QString level = name.trimmed();
    for (QChar& c : level) {
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#')
            || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return level.isEmpty() ? fallback : level;
}

QString MqttConfig::siteName() const
{
    return topicLevel(site, topicLevel(QSysInfo::machineHostName(), QStringLiteral("site")));
}

QString MqttConfig::wallName() const
{
    return topicLevel(wall, QStringLiteral("wall"));
}

QString MqttConfig::topicRoot() const
{
    return QStringLiteral("tessara/%1/%2").arg(siteName(), wallName());
}

MqttConfig mqttConfigOf(const files::Settings& settings)
{
    using files::Setting;
    MqttConfig config;
    // Trimmed because enabled() tests for an empty host: blanks alone leave MQTT off.
    config.broker.host = settings.text(Setting::MqttHost).trimmed();
    config.broker.port = settings.integer(Setting::MqttPort);
    config.broker.user = settings.text(Setting::MqttUser);
    config.broker.password = settings.text(Setting::MqttPassword);
    config.broker.caFile = settings.text(Setting::MqttCaFile).trimmed();
    config.site = settings.text(Setting::MqttSite);
    config.wall = settings.text(Setting::MqttWall);
    config.allowCommands = settings.flag(Setting::MqttAllowCommands);
    return config;
}

} // namespace tessara::mqtt
