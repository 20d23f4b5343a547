#pragma once

// Every panel of the wall as the ways in from outside report it: where it is, the source the
// program chose for it, and what the commands sent so far have made of it (merged block,
// power, frozen), with why its last command did not reach it. One report for every interface
// that shows the wall (HTTP, MQTT), so they never disagree.

#include "core/files/wallscene.h"
#include "core/link/cellblock.h"
#include "core/link/plan.h"
#include "core/matrix/virtualwall.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessara::session {

class Session;

struct PanelReport {
    int row = 0; // 1-based, as the window numbers panels
    int column = 0;
    QString source; // the source's name; empty for a code without one
    int sourceCode = 0;
    link::CellBlock merged; // 0-based; empty: the panel shows its own picture
    bool on = true;
    bool frozen = false;
    std::optional<link::NotSent> notSent;
    bool operator==(const PanelReport&) const = default;
};

// "stopped", "port closed", "port stalled".
[[nodiscard]] QString notSentName(link::NotSent why);

using NotSentOf = std::function<std::optional<link::NotSent>(int row, int column)>;

// Row by row, the panels of the wall's size: sources from wall, blocks, power and frozen from
// sent, marks from notSent (0-based row and column).
[[nodiscard]] std::vector<PanelReport> wallReport(
    const files::WallScene& wall, const matrix::VirtualWall& sent, int productType, const NotSentOf& notSent);
// The session's live wall, what it has sent, and its marks.
[[nodiscard]] std::vector<PanelReport> wallReport(const Session& session);

} // namespace tessara::session
