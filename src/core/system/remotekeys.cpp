/*
 * Holds the remote's key table and turns a key's code into a single command frame for the selected
 * panels.
 */
#include "core/system/remotekeys.h"

#include <array>

namespace tessara::system {

namespace {

// Three to a row: menu, navigation around "Ok", pages, sound, media, and "Exit" last.
constexpr RemoteKey kKeys[] = {
    {"Button18", "菜单", "Menu", 0x12},
    {"Button1", "上", "Up", 0x16},
    {"Button17", "信源", "Input", 0x13},
    {"Button4", "左", "Left", 0x11},
    {"Button5", "确定", "Ok", 0x62},
    {"Button3", "右", "Right", 0x10},
    {"Button15", "上一页", "Page Up", 0xD4},
    {"Button2", "下", "Down", 0x15},
    {"Button16", "下一页", "Page Down", 0xD6},
    {"Button6", "音量+", "Vol+", 0xC2, false},
    {"Button8", "静音", "Mute", 0xC1, false},
    {"Button7", "音量-", "Vol-", 0xC3, false},
    {"Button11", "上一首", "Pre", 0xDB},
    {"Button10", "播放", "Play", 0x9C},
    {"Button12", "下一首", "Next", 0xDC},
    {"Button13", "停止", "Stop", 0xBC},
    {"Button14", "暂停", "Pause", 0xCC},
    {"Button9", "退出", "Exit", 0xD6},
};

} // namespace

// The place in the table is the place on the remote: index 4, "Ok", falls in row 4 / 3 = 1, column
// 4 % 3 = 1. The 18 entries fill six rows, so inserting one shifts those after it.
std::span<const RemoteKey> remoteKeys()
{
    return kKeys;
}

void sendRemoteKey(link::PlanBuilder& plan, const link::Region& region, std::uint8_t code)
{
    const std::array<std::uint8_t, 1> data{code};
    plan.SendToSelection(kCodeRemoteKey, region, data);
}

} // namespace tessara::system
