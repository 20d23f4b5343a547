/*
 * Gathers the session's values into the plain structs that are sent as JSON. The wall report gives
 * the panels, and the sent wall gives the power and the source of each merged block, so one status
 * combines both views. Scene entries come from the scene store and the settings together.
 */
#include "core/mqtt/sessionstatus.h"

#include "core/files/sources.h"
#include "core/scenes/scenecommands.h"
#include "core/scenes/scenestore.h"
#include "core/session/session.h"
#include "core/session/wallreport.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace tessara::mqtt {

namespace {

// "on" or "off" when every panel of the wall agrees, "mixed" when they do not, "unknown" until
// the program has sent the wall anything: the boxes keep their power across our restarts.
QString powerOf(const std::vector<session::PanelReport>& panels, const matrix::VirtualWall& sent)
{
    if (!sent.received())
        return QStringLiteral("unknown");
    const auto on = std::ranges::count_if(panels, [](const session::PanelReport& panel) { return panel.on; });
    if (on == std::ssize(panels))
        return QStringLiteral("on");
    return on == 0 ? QStringLiteral("off") : QStringLiteral("mixed");
}

// Each block once, with the source the boxes were sent for it.
std::vector<MergedBlock> mergedBlocksOf(
    const std::vector<session::PanelReport>& panels, const matrix::VirtualWall& sent, int productType)
{
    std::vector<MergedBlock> blocks;
    std::set<std::tuple<int, int, int, int>> seen;
    for (const session::PanelReport& panel : panels) {
        const link::CellBlock& b = panel.merged;
        // Panels of one merged block carry the same corners, so only the first of them adds the
        // block. The emplace comes last, which keeps empty and single-cell blocks out of the set.
        if (b.empty() || b.isSingleCell() || !seen.emplace(b.top, b.left, b.bottom, b.right).second)
            continue;
        // Panel rows and columns count from 1 and the sent wall from 0. Block corners count from
        // 0, so the block 0,0 to 1,1 is told as 1,1 to 2,2.
        const std::uint8_t source = sent.panel(panel.row - 1, panel.column - 1).source;
        blocks.push_back({b.top + 1, b.left + 1, b.bottom + 1, b.right + 1, files::sourceNameOf(source, productType)});
    }
    return blocks;
}

} // namespace

WallStatus wallStatusOf(const session::Session& session, const QueueFigures& queue)
{
    WallStatus status;
    const files::WallScene& wall = session.wall();
    status.rows = wall.rows;
    status.columns = wall.columns;
    const std::vector<session::PanelReport> panels = session::wallReport(session);
    for (const session::PanelReport& panel : panels)
        status.panels.push_back({panel.row, panel.column, panel.source});
    status.merged = mergedBlocksOf(panels, session.sentWall(), session.productType());
    status.power = powerOf(panels, session.sentWall());
    const int scene = session.currentScene();
    // A number outside the user scenes, such as the last-state slot, is told as 0 for none.
    status.currentScene = scene >= 1 && scene <= scenes::kUserSceneCount ? scene : 0;
    status.polling = {{QStringLiteral("scenes"), session.scenePollingRunning()},
        {QStringLiteral("matrix roll"), session.rollPollingRunning()}};
    status.queueLength = queue.queued;
    status.lastNotSent = queue.notSent;
    // allowsCommands is not filled here and keeps its default of false.
    return status;
}

std::vector<SceneEntry> sceneEntriesOf(const session::Session& session)
{
    // The store is read once, and the slots are then picked out of the same bytes.
    const files::ReadResult store = scenes::readSceneStore(session.dataDir());
    std::vector<SceneEntry> entries;
    for (int n = 1; n <= scenes::kUserSceneCount; ++n) {
        const files::SettingKey name{files::Setting::SceneName, n};
        const std::optional<scenes::SceneSlot> slot = scenes::slotInStore(store.bytes, n);
        // A default name is told as empty. Saved needs both a slot that could be taken from the
        // store and a layout in it.
        entries.push_back({n, session.settings().isDefault(name) ? QString() : session.settings().text(name),
            slot && !files::isEmpty(slot->scene)});
    }
    return entries;
}

} // namespace tessara::mqtt
