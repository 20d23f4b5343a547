/*
 * Supplies the audit log window's texts as pairs, Chinese first and English second. Position
 * matters in the arrays: a column's place is the column number the table model switches on, and
 * entry 0 of the channel and result arrays is the choice that filters nothing, so the enum values
 * start at entry 1. The control tables are keyed by the object names that auditwindow.cpp gives
 * its widgets.
 */
#pragma once

// The audit log window's texts.

#include "gui/widgets/texttable.h"

#include <array>

namespace tessara::gui::audittexts {

inline constexpr TextPair kCaption{"审计日志", "Audit Log"};
// The table's columns.
inline constexpr std::array<TextPair, 9> kColumns{{
    {"时间", "Time"},
    {"用户", "User"},
    {"途径", "Channel"},
    {"请求", "Request"},
    {"结果", "Result"},
    {"原因", "Reason"},
    {"已发送", "Sent"},
    {"未发送", "Not sent"},
    {"票号", "Ticket"},
}};
// The channel choice: every channel, then each in the order of users::Channel.
inline constexpr std::array<TextPair, 9> kChannels{{
    {"全部途径", "All channels"},
    {"窗口", "window"},
    {"本地控制套接字", "control socket"},
    {"TCP", "tcp"},
    {"命令行", "command line"},
    {"定时计划", "schedule"},
    {"HTTP", "http"},
    {"MQTT", "mqtt"},
    {"程序", "program"},
}};
// The result choice: every result, then each in the order of users::Result.
inline constexpr std::array<TextPair, 5> kResults{{
    {"全部结果", "All results"},
    {"完成", "done"},
    {"拒绝", "refused"},
    {"未完成", "incomplete"},
    {"失败", "failed"},
}};

inline constexpr TextPair kRows{"显示 %1 条记录", "%1 rows shown"};
inline constexpr TextPair kAdministratorOnly{"只有管理员可以查看审计日志：请先以管理员身份登录（系统管理 > 管理员）。",
    "Only an administrator may see the audit log: log in as an administrator first (System Setting > Admin)."};
// Ends ready for the database's own error text, which is added behind it.
inline constexpr TextPair kCannotOpen{"无法打开审计日志：", "The audit log cannot be opened: "};
// Shown for a row whose ticket is 0.
inline constexpr TextPair kNothingQueued{
    "这条记录没有排队发送的命令。", "Nothing was queued for this row: it has no commands to show."};
inline constexpr TextPair kNoLongerKept{"票号 %1 的命令已不在命令监视器中（它只保留最近的命令）。",
    "The commands of ticket %1 are no longer kept by the command monitor (it keeps the latest only)."};
inline constexpr TextPair kCommandsShown{
    "票号 %1 的命令显示在命令监视器中。", "The commands of ticket %1 are shown in the command monitor."};
inline constexpr TextPair kNoRowChosen{"请先选择一条记录。", "Choose a row first."};
// %1 is the number of rows and %2 the path of the file.
inline constexpr TextPair kExported{"已导出 %1 条记录到 %2", "%1 rows exported to %2"};
inline constexpr TextPair kExportCaption{"导出审计日志", "Export the audit log"};
// Two semicolons separate the filters of a Qt file dialog.
inline constexpr TextPair kCsvFiles{"CSV 文件 (*.csv);;所有文件 (*)", "CSV files (*.csv);;All files (*)"};
// The placeholder of the user field, where empty text stands for no restriction.
inline constexpr TextPair kEveryone{"所有用户", "everyone"};

// The ampersand marks the shortcut letter, and each letter is used once within a language.
inline constexpr std::array<ControlText, 9> kControls{{
    {"auditFromOn", {"从：", "From:"}},
    {"auditUntilOn", {"到：", "Until:"}},
    {"auditUserLabel", {"用户(&U)：", "&User:"}},
    {"auditChannelLabel", {"途径(&N)：", "Cha&nnel:"}},
    {"auditResultLabel", {"结果(&R)：", "&Result:"}},
    {"auditRefresh", {"刷新(&F)", "Re&fresh"}},
    {"auditShowCommands", {"显示命令(&C)", "Show &commands"}},
    {"auditExport", {"导出 CSV(&E)…", "&Export CSV…"}},
    {"auditClose", {"关闭", "Close"}},
}};
// These widgets have no label as a buddy to take a name from, unlike the user, channel and result
// fields.
inline constexpr std::array<ControlText, 3> kAccessibleNames{{
    {"auditFrom", {"起始时间", "From time"}},
    {"auditUntil", {"结束时间", "Until time"}},
    {"auditTable", {"审计记录", "Audit rows"}},
}};

} // namespace tessara::gui::audittexts
