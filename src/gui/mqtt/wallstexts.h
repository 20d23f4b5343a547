/*
 * Holds the walls window's wording as pairs, Chinese first and English second, from which the
 * window picks at the moment of display. The markers are numbered, so each language can place the
 * request and the wall in its own order while the caller passes them in one. The two tables at the
 * end are keyed by widget object names, which must match those given in buildControls().
 */
#pragma once

// The walls window's texts.

#include "gui/widgets/texttable.h"

#include <array>

namespace tessara::gui::wallstexts {

inline constexpr TextPair kCaption{"全部幕墙", "Walls"};
// showWalls() fills its cells in this order, and the array's size sets the table's column count,
// so a new column needs a cell there too.
inline constexpr std::array<TextPair, 6> kColumns{{
    {"站点", "Site"},
    {"幕墙", "Wall"},
    {"状态", "State"},
    {"场景", "Scene"},
    {"电源", "Power"},
    {"远程命令", "Commands"},
}};
inline constexpr TextPair kOnline{"在线", "online"};
inline constexpr TextPair kOffline{"离线", "offline"};
inline constexpr TextPair kNoScene{"无", "none"};
inline constexpr TextPair kPowerOn{"开", "on"};
inline constexpr TextPair kPowerOff{"关", "off"};
inline constexpr TextPair kPowerMixed{"部分开启", "partly on"};
inline constexpr TextPair kPowerUnknown{"未知", "unknown"};
inline constexpr TextPair kTakesCommands{"接受", "accepted"};
inline constexpr TextPair kNoCommands{"仅显示状态", "state only"};

inline constexpr TextPair kNoBroker{"未设置 MQTT 服务器：请在设置文件中填写服务器地址。",
    "No MQTT broker is set: give Host in [Mqtt] of the settings file."};
// %1 HOST:PORT
inline constexpr TextPair kConnecting{"正在连接 %1…", "Connecting to %1…"};
inline constexpr TextPair kConnected{"已连接 %1：%2 面幕墙", "Connected to %1: %2 walls"};
// Takes the broker's name only, as the count is part of the wording.
inline constexpr TextPair kConnectedOne{"已连接 %1：1 面幕墙", "Connected to %1: 1 wall"};
// %2 the reason in the library's words
inline constexpr TextPair kNotConnected{"未连接 %1：%2", "Not connected to %1: %2"};
inline constexpr TextPair kChooseWall{
    "请选择一面接受远程命令的在线幕墙。", "Choose an online wall that takes commands."};
// %1 the request, %2 SITE/WALL
inline constexpr TextPair kSentWaiting{"已向 %2 发送“%1”，等待应答…", "Sent \"%1\" to %2, waiting for its answer…"};
inline constexpr TextPair kNotSent{"未连接服务器：“%1”未发送。", "Not connected to the broker: \"%1\" was not sent."};
// The caller passes the request first and the wall second, yet the wall is named first: "power on"
// and "north/lobby" give north/lobby took "power on".
inline constexpr TextPair kDone{"%2 已执行“%1”。", "%2 took \"%1\"."};
// %3 the wall's reason, in its words
inline constexpr TextPair kRefused{"%2 未执行“%1”：%3", "%2 did not take \"%1\": %3"};
inline constexpr TextPair kNoAnswer{"%2 未应答“%1”。", "%2 did not answer \"%1\"."};

inline constexpr std::array<ControlText, 5> kControls{{
    {"wallsSceneLabel", {"场景：", "Scene:"}},
    {"wallsRecall", {"调入场景(&R)", "&Recall scene"}},
    {"wallsPowerOn", {"开机(&N)", "Power o&n"}},
    {"wallsPowerOff", {"关机(&F)", "Power o&ff"}},
    {"wallsClose", {"关闭(&C)", "&Close"}},
}};
// The outcome label is absent because showOutcome() sets its accessible name along with its text.
inline constexpr std::array<ControlText, 3> kAccessibleNames{{
    {"wallsTable", {"服务器上的幕墙", "Walls on the broker"}},
    {"wallsScene", {"要调入的场景", "Scene to recall"}},
    {"wallsStatus", {"服务器连接", "Broker connection"}},
}};

} // namespace tessara::gui::wallstexts
