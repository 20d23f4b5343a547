#pragma once

// The virtual remote's texts. The keys' captions stand with their codes in the key table.

#include "gui/widgets/texttable.h"

#include "core/system/remotekeys.h"

#include <vector>

namespace tessara::gui::remotetexts {

// The captions of the keys and of the close button.
inline std::span<const ControlText> controls()
{
    static const std::vector<ControlText> rows = [] {
        std::vector<ControlText> built;
        for (const system::RemoteKey& key : system::remoteKeys())
            built.push_back({key.control.data(), {key.chinese, key.english}});
        built.push_back({"btnClose", {"关闭", "Close"}});
        return built;
    }();
    return rows;
}

inline constexpr TextPair kCaption{"虚拟遥控器", "Remote"};

// What caused the commands, as the command monitor lists them.
inline constexpr TextPair kCauseKey{"遥控按键", "Remote key"};

} // namespace tessara::gui::remotetexts
