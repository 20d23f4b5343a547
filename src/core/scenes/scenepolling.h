#pragma once

// Scene roll polling and the settings of the scene preset window.
//
// Polling recalls the ticked scenes one after another, in list order and round again, one
// interval apart; the interval is the box's seconds plus 2. The polling timer counts each
// interval from the end of the previous recall, so recalls never overlap however long one
// takes.
//
//     if (auto poll = scenes::ScenePoll::ofTicks(ticks)) {
//         timer.start(scenes::pollInterval(intervalText));
//         ... at each tick: recall(poll->next());
//     }

#include "core/files/settings.h"
#include "core/scenes/scenecommands.h"

#include <QString>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

namespace tessara::scenes {

inline constexpr int kDefaultPollSeconds = 5;

// One tick per user scene, entry i for scene i + 1.
using SceneTicks = std::array<bool, kUserSceneCount>;

// "SenceList": bit i set for a ticked entry i.
int tickBits(const SceneTicks& ticks);
SceneTicks ticksOfBits(int bits);

// The interval box's seconds: its decimal value, 5 when it holds no decimal integer or a
// negative one (no duration).
int pollSeconds(const QString& intervalText);
// The timer interval for the box: its seconds plus 2, at most what a timer can count.
std::chrono::milliseconds pollInterval(const QString& intervalText);

// The order of one polling run, fixed when it starts.
class ScenePoll {
public:
    // The ticked entries' scenes (0-based) in list order; nothing when none is ticked.
    static std::optional<ScenePoll> ofTicks(const SceneTicks& ticks);

    // The scene to recall at this tick; the following tick takes the next in the list.
    int next();
    [[nodiscard]] const std::vector<int>& scenes() const { return m_scenes; }

private:
    explicit ScenePoll(std::vector<int> scenes);
    std::vector<int> m_scenes;
    std::size_t m_position = 0;
};

// What the scene preset window shows when it is created.
struct PresetSettings {
    int sceneNumber = 1; // "SceneID", 1 ... 16: the selected scene
    // The scene box opens on this one (0 ... 15): the stored scene, or the first when the
    // stored one is the last state, which is nobody's choice.
    int shownScene = 0;
    std::array<QString, kUserSceneCount> choiceNames; // the scene box: "Sence1" for a scene without a name
    std::array<bool, kUserSceneCount> unnamed{};      // the polling list shows its own word for these
    SceneTicks ticked{};
    QString intervalText;
    bool useMatrix = false;
};
PresetSettings readPresetSettings(const files::Settings& settings);

// "SenceList", "SenceRollInternal" (the box's seconds) and "SenceRollMatrixEnabled", in one write.
bool savePollSettings(files::Settings& settings, const SceneTicks& ticks, const QString& intervalText, bool useMatrix);
// The whole name under "scene" + n (the live state keeps only its first 11 bytes).
bool saveSceneName(files::Settings& settings, int sceneNumber, const QString& name);

} // namespace tessara::scenes
