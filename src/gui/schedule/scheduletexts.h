/*
 * Holds the schedule window's words as Chinese and English pairs, fixed at compile time. Some
 * arrays are picked by position, such as an enum value, a weekday or a table column, so their
 * order is part of their meaning. Others are single messages whose %1 and %2 the window fills in,
 * and the last two tables are looked up by control name. The window chooses the language when it
 * shows a text, so a change of language needs no new tables.
 */
#pragma once

// The schedule window's texts.

#include "gui/widgets/texttable.h"

#include <array>

namespace tessara::gui::scheduletexts {

inline constexpr TextPair kCaption{"定时计划", "Schedule"};

// In the order of schedule::Operation.
inline constexpr std::array<TextPair, 10> kOperations{{
    {"调用场景", "Recall scene"},
    {"开机", "Power on"},
    {"关机", "Power off"},
    {"拼接", "Merge"},
    {"取消拼接", "Unmerge"},
    {"切换信号源", "Select source"},
    {"开启场景轮询", "Scene polling on"},
    {"停止场景轮询", "Scene polling off"},
    {"开启矩阵轮询", "Roll polling on"},
    {"停止矩阵轮询", "Roll polling off"},
}};
// In the order of schedule::Repeat.
inline constexpr std::array<TextPair, 3> kRepeats{{
    {"一次", "Once"},
    {"每天", "Daily"},
    {"每周指定日", "On chosen weekdays"},
}};
// Monday first; the check boxes' texts and the week picture's day names.
inline constexpr std::array<TextPair, 7> kWeekdays{{
    {"周一", "Mon"},
    {"周二", "Tue"},
    {"周三", "Wed"},
    {"周四", "Thu"},
    {"周五", "Fri"},
    {"周六", "Sat"},
    {"周日", "Sun"},
}};
// The order is that of the cells showEntries() sets: column 0 is the summary and column 4 the next
// firing. Moving a heading means moving its cell there too.
inline constexpr std::array<TextPair, 5> kEntryColumns{{
    {"名称", "Summary"},
    {"请求", "Request"},
    {"重复", "Repeat"},
    {"时间", "Time"},
    {"下次触发", "Next firing"},
}};
// Columns 0 to 3 as showForecast() fills them; the last stays empty for a firing without a
// conflict.
inline constexpr std::array<TextPair, 4> kForecastColumns{{
    {"时间", "Time"},
    {"名称", "Summary"},
    {"请求", "Request"},
    {"冲突", "Conflict"},
}};

// Shown by the matrix input box in place of the number 0.
inline constexpr TextPair kNoInput{"无", "None"};
// The seven days are written into the words here and in kRunningIdle, so they have to change
// together with kForecastDays.
inline constexpr TextPair kNoneWithin7Days{"7天内无", "none within 7 days"};
inline constexpr TextPair kConflictMark{"冲突：均跳过", "conflict: both skipped"};
// %1 is the moment of the conflict, as when() writes it. kConflictMark goes without it because the
// forecast row already shows the time.
inline constexpr TextPair kConflictAt{"%1 冲突：均跳过", "%1 conflict: both skipped"};
inline constexpr TextPair kForeignRule{"日历程序的规则", "calendar program's rule"};
// Follows the repeat's name when the entry has a last day; kFrom takes its place when the entry is
// open-ended.
inline constexpr TextPair kFromUntil{"%1 至 %2", "%1 to %2"};
inline constexpr TextPair kFrom{"自 %1", "from %1"};
// Begins with its own comma because repeatText() appends it straight to the date range.
inline constexpr TextPair kExceptCount{"，%1 个例外", ", exceptions: %1"};
inline constexpr TextPair kZone{"时区：%1", "Time zone: %1"};
inline constexpr TextPair kMachineZone{"本机时间", "this computer's time"};

inline constexpr TextPair kNotRunning{"定时计划尚未在本程序中运行；修改写入 schedule.ics",
    "The schedule does not run in this program yet; changes go to schedule.ics"};
inline constexpr TextPair kPausedState{
    "已暂停：任何条目都不触发，直到取消暂停", "Paused: no entry fires until resumed"};
// %1 is the number of entries, %2 the time of the next firing with its summary in brackets.
inline constexpr TextPair kRunningState{"运行中：%1 个条目，下次触发 %2", "Running: %1 entries, next firing %2"};
inline constexpr TextPair kRunningIdle{"运行中：%1 个条目，7天内无触发", "Running: %1 entries, none due within 7 days"};
// %1 is the editor's message on why the file was refused.
inline constexpr TextPair kRefusedState{
    "schedule.ics 无法使用，仍按原计划运行。%1", "schedule.ics cannot be used; the schedule in force stays. %1"};
inline constexpr TextPair kForeignNote{"此条目由日历程序制作，规则超出本窗口所能显示：可在此删除，请在日历程序中修改。",
    "A calendar program made this entry with more than this window shows: remove it here, change it there."};

// The reason is appended directly to this text and to kBadAction, hence the colon and space at the
// end.
inline constexpr TextPair kCannotWrite{"未能写入定时计划：", "The schedule was not written: "};
inline constexpr TextPair kBadAction{"请求无效：", "The request is not valid: "};
inline constexpr TextPair kNoWeekday{"请至少选择一个星期几。", "Choose at least one day of the week."};
inline constexpr TextPair kEndsBeforeStart{"结束日期早于开始日期。", "The last day comes before the first."};
inline constexpr TextPair kNoEntry{"请先在列表中选择一个条目。", "Choose an entry in the list first."};
inline constexpr TextPair kRemoveQuestion{"删除条目“%1”？", "Remove the entry \"%1\"?"};
inline constexpr TextPair kStartAnewQuestion{
    "无法读取的 schedule.ics 将保存为 schedule.ics.refused，并开始一个空的计划。继续？",
    "The unreadable schedule.ics is kept as schedule.ics.refused and an empty schedule begins. Go on?"};

// The names must equal the object names given when the controls are built; the compiler does not
// compare them. The array size is written out, so a new row needs a higher count. The weekday
// boxes are not here, as they take their texts from kWeekdays.
inline constexpr std::array<ControlText, 28> kControls{{
    {"schedulePaused", {"暂停全部定时（旁路）", "Bypass: pause every entry"}},
    {"scheduleReload", {"重新读取", "Read again"}},
    {"scheduleStartAnew", {"开始空计划…", "Start an empty schedule…"}},
    {"scheduleEntriesPage", {"条目", "Entries"}},
    {"scheduleForecastPage", {"未来7天", "Next 7 days"}},
    {"scheduleEntryGroup", {"条目内容", "Entry"}},
    {"scheduleSummaryLabel", {"名称：", "Summary:"}},
    {"scheduleOperationLabel", {"操作：", "Operation:"}},
    {"scheduleSceneLabel", {"场景：", "Scene:"}},
    {"scheduleBlockLabel", {"区域（上,左,下,右）：", "Block (top,left,bottom,right):"}},
    {"scheduleSourceLabel", {"信号源：", "Source:"}},
    {"scheduleInputLabel", {"矩阵输入：", "Matrix input:"}},
    {"scheduleRequestLabel", {"请求：", "Request:"}},
    {"scheduleTimeLabel", {"时间：", "Time:"}},
    {"scheduleRepeatLabel", {"重复：", "Repeat:"}},
    {"scheduleFirstLabel", {"开始日期：", "First day:"}},
    {"scheduleHasLast", {"结束日期：", "Last day:"}},
    {"scheduleExceptionsLabel", {"例外日期：", "Exceptions:"}},
    {"scheduleAddException", {"添加例外", "Add exception"}},
    {"scheduleRemoveException", {"删除例外", "Remove exception"}},
    {"scheduleNew", {"新建", "New"}},
    {"scheduleAdd", {"添加", "Add"}},
    {"scheduleApply", {"应用修改", "Apply changes"}},
    {"scheduleRemove", {"删除", "Remove"}},
    {"scheduleClose", {"关闭", "Close"}},
    {"scheduleDaysLabel", {"星期：", "Days:"}},
    {"scheduleForecastLabel", {"触发列表：", "Firings:"}},
    {"scheduleWeekLabel", {"一周图：", "The week:"}},
}};
// Names for controls that carry no caption of their own, such as lists and input fields, keyed by
// object name as above.
inline constexpr std::array<ControlText, 17> kAccessibleNames{{
    {"scheduleEntries", {"定时条目", "Schedule entries"}},
    {"scheduleTabs", {"定时计划页面", "Schedule pages"}},
    {"scheduleSummary", {"条目名称", "Entry summary"}},
    {"scheduleOperation", {"条目操作", "Entry operation"}},
    {"scheduleScene", {"场景号", "Scene number"}},
    {"scheduleBlock", {"区域（上,左,下,右）", "Block (top,left,bottom,right)"}},
    {"scheduleSource", {"信号源", "Source"}},
    {"scheduleInput", {"矩阵输入", "Matrix input"}},
    {"scheduleRequest", {"生成的请求", "Resulting request"}},
    {"scheduleTime", {"触发时间", "Time of day"}},
    {"scheduleRepeat", {"重复方式", "Repeat"}},
    {"scheduleFirst", {"开始日期", "First day"}},
    {"scheduleLast", {"结束日期", "Last day"}},
    {"scheduleExceptionDate", {"要添加的例外日期", "Exception day to add"}},
    {"scheduleExceptions", {"例外日期列表", "Exception days"}},
    {"scheduleForecast", {"未来7天的触发", "Firings of the next 7 days"}},
    {"scheduleWeek", {"一周触发图", "Week picture of the firings"}},
}};

} // namespace tessara::gui::scheduletexts
