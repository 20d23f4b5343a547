#pragma once

// The command monitor window's texts.

#include "core/link/plan.h"
#include "gui/widgets/texttable.h"

#include <array>

namespace tessara::gui::commandmonitortexts {

inline constexpr TextPair kCaption{"命令监视器", "Command Monitor"};
// The table's columns, the port filter's items (all ports, then by port role) and what
// became of a command.
inline constexpr std::array<TextPair, 6> kColumns{{
    {"时间", "Time"},
    {"端口", "Port"},
    {"字节", "Bytes"},
    {"含义", "Meaning"},
    {"操作", "Action"},
    {"结果", "Result"},
}};
inline constexpr std::array<TextPair, 5> kFilterItems{{
    {"全部端口", "All ports"},
    {"拼接总线", "Bus"},
    {"AV矩阵", "AV matrix"},
    {"VGA矩阵", "VGA matrix"},
    {"HDMI矩阵", "HDMI matrix"},
}};
// Sent, then one for each reason a command was not sent, in the order link::NotSent names them.
inline constexpr std::array<TextPair, 5> kFates{{
    {"已发送", "sent"},
    {"未发送：已停止", "not sent: stopped"},
    {"未发送：串口关闭", "not sent: port closed"},
    {"未发送：线路阻塞", "not sent: line stalled"},
    {"未发送：审计日志无法写入", "not sent: the audit log cannot be written"},
}};
static_assert(kFates.size() == std::size_t(link::NotSent::Unlogged) + 2);
inline constexpr TextPair kShown{"显示 %1 条命令（共 %2 条）", "%1 of %2 commands shown"};
inline constexpr TextPair kPaused{"已暂停：%1 条新命令未显示", "Paused: %1 new commands not shown yet"};
inline constexpr TextPair kSaved{"已保存到 %1", "Saved to %1"};
inline constexpr TextPair kSaveCaption{"保存命令列表", "Save the command list"};
inline constexpr TextPair kTextFiles{"文本文件 (*.txt);;所有文件 (*)", "Text files (*.txt);;All files (*)"};

inline constexpr std::array<ControlText, 5> kControls{{
    {"monitorPause", {"暂停显示", "Pause view"}},
    {"monitorSave", {"保存…", "Save…"}},
    {"monitorClear", {"清空", "Clear"}},
    {"monitorLogToFile", {"同时记录到文件 monitor.log", "Log to monitor.log as well"}},
    {"monitorFilterLabel", {"端口：", "Port:"}},
}};
inline constexpr std::array<ControlText, 2> kAccessibleNames{{
    {"monitorPortFilter", {"按端口筛选", "Port filter"}},
    {"monitorTable", {"已发送的命令", "Commands sent"}},
}};

} // namespace tessara::gui::commandmonitortexts
