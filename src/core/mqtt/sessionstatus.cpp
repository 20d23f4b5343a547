#include "core/mqtt/sessionstatus.h"

#include "core/files/sources.h"
#include "core/scenes/scenecommands.h"
#include "core/scenes/scenestore.h"
#include "core/session/session.h"

#include <set>
#include <tuple>

namespace tessara::mqtt {

namespace {

// "on" or "off" when every panel of the wall agrees, "mixed" when they do not, "unknown" until
// the program has sent the wall anything: the boxes keep their power across our restarts.
QString powerOf(const matrix::VirtualWall& sent, int rows, int columns)
{
    if (!sent.received())
        return QStringLiteral("unknown");
    int on = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            on += sent.panel(row, column).on ? 1 : 0;
    }
    if (on == rows * columns)
        return QStringLiteral("on");
    return on == 0 ? QStringLiteral("off") : QStringLiteral("mixed");
}

std::vector<MergedBlock> mergedBlocksOf(const matrix::VirtualWall& sent, int rows, int columns, int productType)
{
    std::vector<MergedBlock> blocks;
    std::set<std::tuple<int, int, int, int>> seen;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const matrix::VirtualPanel& panel = sent.panel(row, column);
            const link::CellBlock& b = panel.block;
            if (b.empty() || b.isSingleCell() || !seen.emplace(b.top, b.left, b.bottom, b.right).second)
                continue;
            blocks.push_back(
                {b.top + 1, b.left + 1, b.bottom + 1, b.right + 1, files::sourceNameOf(panel.source, productType)});
        }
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
    for (int row = 0; row < wall.rows; ++row) {
        for (int column = 0; column < wall.columns; ++column)
            status.panels.push_back(
                {row + 1, column + 1, files::sourceNameOf(wall.cell(row, column).sourceCode, session.productType())});
    }
    const int sentRows = std::min<int>(wall.rows, matrix::kVirtualWallSide);
    const int sentColumns = std::min<int>(wall.columns, matrix::kVirtualWallSide);
    status.merged = mergedBlocksOf(session.sentWall(), sentRows, sentColumns, session.productType());
    status.power = powerOf(session.sentWall(), sentRows, sentColumns);
    const int scene = session.currentScene();
    status.currentScene = scene >= 1 && scene <= scenes::kUserSceneCount ? scene : 0;
    status.polling = {{QStringLiteral("scenes"), session.scenePollingRunning()},
        {QStringLiteral("matrix roll"), session.rollPollingRunning()}};
    status.queueLength = queue.queued;
    status.lastNotSent = queue.notSent;
    return status;
}

std::vector<SceneEntry> sceneEntriesOf(const session::Session& session)
{
    const files::ReadResult store = scenes::readSceneStore(session.dataDir());
    std::vector<SceneEntry> entries;
    for (int n = 1; n <= scenes::kUserSceneCount; ++n) {
        const files::SettingKey name{files::Setting::SceneName, n};
        const std::optional<scenes::SceneSlot> slot = scenes::slotInStore(store.bytes, n);
        entries.push_back({n, session.settings().isDefault(name) ? QString() : session.settings().text(name),
            slot && !files::isEmpty(slot->scene)});
    }
    return entries;
}

} // namespace tessara::mqtt
