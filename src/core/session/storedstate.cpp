/*
 * Copies the settings' stored values into one plain StoredState, through a const reference, so
 * reading changes no setting. The settings must be loaded beforehand, since the values come from
 * that object. The port map and remembered numbers then reach a port table in a separate call,
 * which lets a caller without a session use them.
 */
#include "core/session/storedstate.h"

#include "core/matrix/outputsettings.h"

namespace tessara::session {

namespace {
using files::Setting;

// A name never given reads as the key's default.
constexpr QLatin1StringView kUnnamedInput("*#");

// An input still holding the default gets no entry, so a missing item means unnamed; a name typed
// as exactly *# counts as unnamed too.
std::map<int, QString> matrixInputNames(const files::Settings& settings)
{
    std::map<int, QString> names;
    for (int item = 0; item < matrix::kMatrixInputCount; ++item) {
        if (QString name = settings.text({Setting::MatrixInputName, item}); name != kUnnamedInput)
            names.emplace(item, std::move(name));
    }
    return names;
}
} // namespace

void StoredState::setUpPorts(link::PortTable& table) const
{
    table.setExplicitMap(portMap);
    table.setRemembered(rememberedPorts);
}

StoredState readStoredState(const files::Settings& settings)
{
    StoredState state;
    state.portMap = settings.portMap();
    state.rememberedPorts = settings.rememberedPorts();
    state.productType = settings.integer(Setting::ProductType);
    state.mergeMode = settings.integer(Setting::MergeModeSelect);
    state.matrixRateIndex = settings.integer(Setting::BaudRateIndex);
    state.matrixRate = settings.integer(Setting::BaudRate);
    // The leading false is the enabled switch: the stored one is not consulted here, while the
    // four times do carry over to the next run.
    state.powerTimer
        = {false, settings.integer(Setting::TimerPowerOnHour), settings.integer(Setting::TimerPowerOnMinute),
            settings.integer(Setting::TimerPowerOffHour), settings.integer(Setting::TimerPowerOffMinute)};
    state.currentScene = settings.integer(Setting::SceneId);
    // Comparing instead of casting keeps an unexpected stored number out of the enum.
    state.language = settings.integer(Setting::LanguageSelect) == Chinese ? Chinese : English;
    state.signalType = settings.integer(Setting::SourceSelect);
    state.inputId = settings.integer(Setting::InputId);
    state.matrix = matrix::loadMatrixSettings(settings);
    state.matrixInputNames = matrixInputNames(settings);
    state.outputs = matrix::loadOutputTable(settings);
    state.company = settings.text(Setting::Company);
    return state;
}

} // namespace tessara::session
