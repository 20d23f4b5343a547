/*
 * Derives the remote's caption rows from the key table and adds one for the close button. The rows
 * are built on the first call and kept in a static vector, so the returned span stays valid.
 */
#include "gui/system/remotetexts.h"

#include "core/system/remotekeys.h"

#include <vector>

namespace tessara::gui::remotetexts {

namespace {

std::vector<ControlText> buildControls()
{
    std::vector<ControlText> rows;
    for (const system::RemoteKey& key : system::remoteKeys())
        rows.push_back({key.control.data(), {key.chinese, key.english}});
    rows.push_back({"btnClose", {"关闭", "Close"}});
    return rows;
}

} // namespace

std::span<const ControlText> controls()
{
    static const std::vector<ControlText> rows = buildControls();
    return rows;
}

} // namespace tessara::gui::remotetexts
