/*
 * Converts the polling choices between check boxes, stored settings and the running poll. The
 * ticks are kept as one bit mask, and the interval text is turned into a number in one place, so
 * the timer and the saved value agree on what a bad text means. A poll is made from the ticks and
 * then hands out its scenes in a circle.
 */
#include "core/scenes/scenepolling.h"

#include "core/files/decimal.h"
#include "core/scenes/scenestore.h"

#include <algorithm>
#include <limits>

namespace tessara::scenes {

namespace {
constexpr std::chrono::seconds kIntervalExtra{2};
} // namespace

int tickBits(const SceneTicks& ticks)
{
    int bits = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i)
        bits |= ticks[i] ? (1 << i) : 0;
    return bits;
}

SceneTicks ticksOfBits(int bits)
{
    SceneTicks ticks{};
    // Bits beyond the last tick are ignored.
    for (std::size_t i = 0; i < ticks.size(); ++i)
        ticks[i] = ((bits >> i) & 1) != 0;
    return ticks;
}

int pollSeconds(const QString& intervalText)
{
    const std::optional<int> seconds = files::parseDecimal(QStringView(intervalText));
    // Zero is accepted; text that is no number, or a negative one, gives the default.
    return seconds && *seconds >= 0 ? *seconds : kDefaultPollSeconds;
}

std::chrono::milliseconds pollInterval(const QString& intervalText)
{
    using std::chrono::milliseconds;
    // The extra seconds come on top of the entered value: 10 gives 12000 ms and 0 still gives 2000
    // ms.
    const auto interval
        = std::chrono::duration_cast<milliseconds>(std::chrono::seconds(pollSeconds(intervalText)) + kIntervalExtra);
    // Capped at what an int of milliseconds holds: 3000000 seconds would be 3000002000 ms and is
    // cut to 2147483647.
    return std::min(interval, milliseconds(std::numeric_limits<int>::max()));
}

ScenePoll::ScenePoll(std::vector<int> scenes)
    : m_scenes(std::move(scenes))
{
}

std::optional<ScenePoll> ScenePoll::ofTicks(const SceneTicks& ticks)
{
    std::vector<int> scenes;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i])
            scenes.push_back(static_cast<int>(i));
    }
    // next() takes a remainder by the list size, so no poll is made from an empty list.
    if (scenes.empty())
        return std::nullopt;
    return ScenePoll(std::move(scenes));
}

int ScenePoll::next()
{
    // Wraps before reading: with three scenes, position 3 becomes 0. The result is zero-based, as
    // the recall command wants it.
    m_position %= m_scenes.size();
    return m_scenes[m_position++];
}

PresetSettings readPresetSettings(const files::Settings& settings)
{
    using files::Setting;
    PresetSettings preset;
    preset.sceneNumber = settings.integer(Setting::SceneId);
    const std::optional<int> stored = files::parseDecimal(QStringView(settings.text(Setting::SceneId)));
    // The last-state slot is no entry of the preset list, so the first one is shown instead; scene
    // 5 is shown as index 4.
    preset.shownScene = stored == kLastStateSlot ? 0 : preset.sceneNumber - 1;
    for (int i = 0; i < kUserSceneCount; ++i) {
        const files::SettingKey name{Setting::SceneName, i + 1};
        const auto at = static_cast<std::size_t>(i);
        preset.choiceNames[at] = settings.text(name);
        preset.unnamed[at] = settings.isDefault(name);
    }
    preset.ticked = ticksOfBits(settings.integer(Setting::SceneRollList));
    preset.intervalText = settings.text(Setting::SceneRollInterval);
    preset.useMatrix = settings.flag(Setting::SceneRollMatrixEnabled);
    return preset;
}

bool savePollSettings(files::Settings& settings, const SceneTicks& ticks, const QString& intervalText, bool useMatrix)
{
    using files::Setting;
    // Stores the number the text was read as, so a bad text is saved as the default. The extra
    // seconds are not part of it.
    return settings.edit()
        .set(Setting::SceneRollList, tickBits(ticks))
        .set(Setting::SceneRollInterval, pollSeconds(intervalText))
        .set(Setting::SceneRollMatrixEnabled, useMatrix ? 1 : 0)
        .commit();
}

bool saveSceneName(files::Settings& settings, int sceneNumber, const QString& name)
{
    return settings.edit().set({files::Setting::SceneName, sceneNumber}, name).commit();
}

} // namespace tessara::scenes
