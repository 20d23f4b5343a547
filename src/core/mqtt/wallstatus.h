#pragma once

// What the bridge tells the broker about the wall, as plain values the program fills in, and
// the JSON documents made of them (.../state and .../scenes).

#include <QByteArray>
#include <QString>

#include <vector>

namespace tessara::mqtt {

struct PanelSource {
    int row = 0; // 1-based, as the window numbers panels
    int column = 0;
    QString source;
    bool operator==(const PanelSource&) const = default;
};

struct MergedBlock {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    QString source;
    bool operator==(const MergedBlock&) const = default;
};

struct PollingState {
    QString name; // "scenes", "matrix roll", ...
    bool running = false;
    bool operator==(const PollingState&) const = default;
};

struct WallStatus {
    int rows = 0;
    int columns = 0;
    std::vector<PanelSource> panels;
    std::vector<MergedBlock> merged;
    QString power = QStringLiteral("unknown"); // "on", "off" or "unknown"
    int currentScene = 0;                      // 0: none
    std::vector<PollingState> polling;
    int queueLength = 0; // plans waiting to go on the wire
    int lastNotSent = 0; // commands the last plan could not send
    bool allowsCommands = false;

    bool operator==(const WallStatus&) const = default;
};

struct SceneEntry {
    int number = 0;
    QString name;
    bool saved = false;

    bool operator==(const SceneEntry&) const = default;
};

QByteArray stateJson(const WallStatus& status);
QByteArray scenesJson(const std::vector<SceneEntry>& scenes);

// What an overview needs of a wall's .../state document; nothing when it is not one.
struct StateSummary {
    int currentScene = 0;
    QString power;
    bool allowsCommands = false;
};
bool readStateSummary(const QByteArray& json, StateSummary& summary);

} // namespace tessara::mqtt
