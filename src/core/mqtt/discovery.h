#pragma once

// Home Assistant's MQTT discovery for one wall: retained homeassistant/<component>/<id>/config
// documents that make the wall one device with a scene select, a power switch, a stop button
// and two sensors (queue length, commands not sent), all following .../availability.

#include "core/mqtt/mqttconfig.h"
#include "core/mqtt/wallstatus.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tessara::mqtt {

struct RetainedMessage {
    QString topic;
    QByteArray payload; // empty: takes the retained document away
};

// "tessara_SITE_WALL" with only letters, digits, '_' and '-'.
QString deviceId(const MqttConfig& config);

std::vector<RetainedMessage> discoveryMessages(const MqttConfig& config, const std::vector<SceneEntry>& scenes);

} // namespace tessara::mqtt
