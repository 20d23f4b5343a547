// The crash test's child: saves scenes and settings in a loop until it is killed.
// Usage: crash_writer DATA_DIR FIRST_ROUND. Prints "ready" after the first whole round.

#include "crashrounds.h"

#include "core/scenes/scenestore.h"

#include <cstdio>
#include <cstdlib>

using namespace tessara;

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    const files::DataDir data(QString::fromLocal8Bit(argv[1]));
    files::Settings settings(data.settingsFile());
    if (!settings.load())
        return 1;
    for (int round = std::atoi(argv[2]);; ++round) {
        scenes::SceneSlot live = test::liveOfRound(round);
        const auto result = scenes::storeScene(
            data, settings, test::slotOfRound(round), live, test::controlsOfRound(round), scenes::DelayIndex::Keep);
        // Two keys in one batch: after any crash the file holds both from the same round.
        const bool saved = settings.edit()
                               .set({files::Setting::MatrixInputName, 5}, QStringLiteral("第%1轮").arg(round))
                               .set(files::Setting::SceneRollList, round)
                               .commit();
        if (result != scenes::SaveResult::Saved || !saved)
            return 1;
        static bool announced = false;
        if (!announced) {
            std::puts("ready");
            std::fflush(stdout);
            announced = true;
        }
    }
}
