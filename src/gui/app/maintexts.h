#pragma once

// The main window's texts: the captions of its controls and the texts of its messages.

#include "gui/widgets/texttable.h"

namespace tessara::gui::maintexts {

inline constexpr ControlText kControls[] = {
    {"GroupBox1", {"串口设置", "COM set"}},
    {"Button8", {"打开串口", "Open COM"}},
    {"Button10", {"关闭串口", "Close COM"}},
    {"CheckBox_ComOpen", {"开机自动打开串口", "Auto Open"}},
    {"Button2", {"刷新", "Refresh"}},
    {"Button11", {"修改", "Rename"}},
    {"TabSheet4", {"幕墙设置", "Combination Set"}},
    {"btnMatrixSet", {"设置", "Set"}},
    {"ButtonSimPowerOn", {"开机", "Power on"}},
    {"ButtonSimPowerOff", {"关机", "Power off"}},
    {"btnIR1", {"虚拟遥控器", "Remote"}},
    {"ToolButtonPic", {"高级设置", "Main Set"}},
    {"ToolButton1", {"画面静止", "Freeze"}},
    {"ButtonSysReset", {"用户复位", "User Reset"}},
    {"btnVGAAjust", {"VGA位置自动调整", "Auto Adjust"}},
    {"TabSheet3", {"场景预设", "Scene Preset"}},
    {"ModeSet", {"场景预设", "Scene Preset"}},
    {"ToolButton11", {"滚动字幕", "Rolling Text"}},
    {"ToolButton5", {"语言切换", "Lan reflesh"}},
    {"ToolButton4", {"幕墙开机", "Screen ON"}},
    {"ToolButton8", {"幕墙关机", "Screen OFF"}},
    {"ToolButton10", {"幕墙地址", "Screen Addr"}},
    {"Label3", {"地址", "Addr"}},
    {"Label6", {"矩阵类型", "Matrix Type"}},
    {"GroupBox3", {"矩阵类型", "Matrix Type"}},
    {"CheckBox_MulMatrix", {"混合矩阵", "Mix Matrix"}},
    {"LabelMergeSource", {"信源类型", "Input source"}},
    {"ToolButtonMerge", {"拼接", "Merge"}},
    {"ToolButtonUnmerge", {"单元显示", "UnMerge"}},
    {"TabSheet1", {"消隐功能", "Border Effect"}},
    {"ButtonBorderApply", {"设定", "Set"}},
    {"CheckBoxBorder", {"边框(mm)", "Border(mm)"}},
    {"LabelBorderH", {"水平：", "H:"}},
    {"LabelBorderV", {"垂直：", "V:"}},
    {"TabSheet2", {"矩阵配置", "Matrix Config"}},
    {"LabelAvMatrix", {"AV矩阵", "AV:"}},
    {"LabelVgaMatrix", {"VGA矩阵", "VGA:"}},
    {"LabelDviMatrix", {"DVI矩阵", "DVI:"}},
    {"Label18", {"延时:", "Delay:"}},
    {"AV_Matrix_Only_Com_Check", {"AV矩阵使用独立串口", "AV Matrix Use COM Only"}},
    {"VGA_Matrix_Only_Com_Check", {"VGA矩阵使用独立串口", "VGA Matrix Use COM Only"}},
    {"DVI_Matrix_Only_Com_Check", {"DVI矩阵使用独立串口", "DVI Matrix Use COM Only"}},
    {"Matrix_Enabled", {"矩阵联动", "Matrix Enabled"}},
    {"LabelMuxChannel", {"矩阵输入通道:", "Input No:"}},
    {"Button_Matrix_Out", {"矩阵输出设置", "Matrix Output Set"}},
    {"menu_system_set", {"系统管理(&S)", "&System Setting"}},
    {"menu_wall", {"幕墙(&W)", "&Wall"}},
    {"menu_language_set", {"语言(&L)", "&Language"}},
    {"menu_help", {"帮助(&H)", "&Help"}},
    {"ItemAdmin", {"管理员(&A)", "&Admin"}},
    {"ToolButton6", {"管理员", "Admin"}},
    {"N2", {"产品选择(&P)", "&Product select"}},
    {"ItemMatrixRolling", {"矩阵轮询(&R)", "&Roll Polling"}},
    {"ItemVirtualWall", {"虚拟拼接墙(&V)", "&Virtual Wall"}},
    {"ItemCommandMonitor", {"命令监视器(&M)", "Command &Monitor"}},
    {"ItemAudit", {"审计日志(&U)", "A&udit Log"}},
    {"ItemSchedule", {"定时计划(&S)", "&Schedule"}},
    {"ItemWalls", {"全部幕墙(&W)", "&Walls"}},
    {"SoftConfig", {"功能设置(&F)", "&Functiog Set"}},
    {"ToolButton2", {"功能设置", "Functiog Set"}},
    {"ItemSetPicture", {"功能设置", "Functiog Set"}},
    {"menu_titl_set", {"标题设置(&T)", "&Title Set"}},
    {"ItemExit1", {"退出(&X)", "E&xit"}},
    {"chinese_select", {"中文(&C)", "&Chinese"}},
    {"english_select", {"英文(&E)", "&English"}},
    {"About", {"关于(&A)", "&About"}},
    {"Color_Adjust", {"色温修正(&C)", "&Color Adjust"}},
    {"ItemMerge", {"拼接(&M)", "&Merge"}},
    {"ItemUnmerge", {"单元显示(&U)", "&UnMerge"}},
    {"ItemScreenOn", {"幕墙开机(&N)", "Screen O&N"}},
    {"ItemScreenOff", {"幕墙关机(&F)", "Screen O&FF"}},
    {"ItemScenePreset", {"场景预设(&S)", "&Scene Preset"}},
    {"ItemMainSet", {"高级设置(&T)", "Main Se&t"}},
    {"Button1", {"执行", "Execute"}},
    {"GroupBox2", {"输入信源", "Input source"}},
    {"input_source", {"输入信源", "Input source"}},
    {"PItemFreeMerge", {"不规则拼接", "Irregular Merge"}},
};

// The wall size choices' items; %1 is the count.
inline constexpr TextPair kRowsItem{"%1 行", "%1 row"};
inline constexpr TextPair kColumnsItem{"%1 列", "%1 col"};

// The accessible names of the controls whose own text does not tell them apart.
// clang-format off
inline constexpr ControlText kAccessibleNames[] = {
    {"cboxPort",                  {"串口", "Bus port"}},
    {"RadioGroupMergeSource",     {"信源类型", "Input source"}},
    {"ComboBox_INPUT_ID",         {"输入ID", "Input ID"}},
    {"ComboBoxMuxChannelNum",     {"矩阵输入通道", "Matrix input"}},
    {"cboxMatrixRow",             {"幕墙行数", "Wall rows"}},
    {"cboxMatrixCol",             {"幕墙列数", "Wall columns"}},
    {"EditBorderH",               {"水平边框(mm)", "Horizontal border (mm)"}},
    {"EditBorderV",               {"垂直边框(mm)", "Vertical border (mm)"}},
    {"ComboBox_AV_MATRIX_TYEP",   {"AV矩阵类型", "AV matrix type"}},
    {"ComboBox_VGA_MATRIX_TYPE",  {"VGA矩阵类型", "VGA matrix type"}},
    {"ComboBox3_DVI_MATRIX_TYPE", {"HDMI/DVI矩阵类型", "HDMI/DVI matrix type"}},
    {"AV_Matrix_ID",              {"AV矩阵地址", "AV matrix address"}},
    {"VGA_Matrix_ID",             {"VGA矩阵地址", "VGA matrix address"}},
    {"DVI_Matrix_ID",             {"HDMI/DVI矩阵地址", "HDMI/DVI matrix address"}},
    {"Button5",                   {"AV矩阵地址确定", "AV matrix address OK"}},
    {"Button3",                   {"VGA矩阵地址确定", "VGA matrix address OK"}},
    {"Button4",                   {"HDMI/DVI矩阵地址确定", "HDMI/DVI matrix address OK"}},
    {"ComboCom_matrix_AV",        {"AV矩阵串口", "AV matrix port"}},
    {"ComboCom_matrix_VGA",       {"VGA矩阵串口", "VGA matrix port"}},
    {"ComboCom_matrix_DVI",       {"HDMI/DVI矩阵串口", "HDMI/DVI matrix port"}},
    {"comb_matrix_daly",          {"矩阵延时", "Matrix delay"}},
    {"GroupBox3",                 {"矩阵类型", "Matrix type"}},
    {"DrawGrid",                  {"幕墙", "Wall"}},
    {"qt_toolbar_ext_button",     {"更多工具", "More tools"}},
    {"qt_menubar_ext_button",     {"更多菜单", "More menus"}},
    {"Image_show_logo",           {"公司标志：打开公司网址", "Company logo: opens the company's web address"}},
};
// clang-format on
// The accessible names of the controls whose own text does not tell them apart.

inline constexpr TextPair kMissingFile{"找不到文件：", "can't find the file:"};
inline constexpr TextPair kUserResetQuestion{"确定要用户复位吗?", "User Reset?"};
inline constexpr TextPair kOperator{"操作员", "Operator"};
inline constexpr TextPair kAdministrator{"管理员", "Administrator"};
// Followed by the file and the reason.
inline constexpr TextPair kWriteFailed{
    "文件保存失败，原文件保持不变：", "A file could not be saved; it is as it was: "};
inline constexpr TextPair kCannotWrite{
    "数据文件夹不能写入，更改不会被保存：", "The data folder cannot be written; changes will not be kept: "};

// What caused the commands the main window sends, as the command monitor lists them.
inline constexpr TextPair kCausePowerOn{"开机", "Power on"};
inline constexpr TextPair kCausePowerOff{"关机", "Power off"};
inline constexpr TextPair kCauseFreeze{"画面静止", "Freeze"};
inline constexpr TextPair kCauseVgaAdjust{"VGA自动调整", "VGA adjust"};
inline constexpr TextPair kCauseMerge{"合并", "Merge"};
inline constexpr TextPair kCauseUnmerge{"取消合并", "Unmerge"};
inline constexpr TextPair kCauseLinkedMerge{"合并（矩阵联动）", "Merge with matrix linkage"};
inline constexpr TextPair kCauseSource{"信源 %1", "Source %1"}; // the entry's caption
inline constexpr TextPair kCauseUserReset{"用户复位", "User reset"};
inline constexpr TextPair kCauseBezels{"拼缝补偿", "Bezels"};
inline constexpr TextPair kCauseWallPowerOn{"整墙开机", "Wall power on"};
inline constexpr TextPair kCauseWallPowerOff{"整墙关机", "Wall power off"};
inline constexpr TextPair kCauseTimedPower{"定时开关机", "Timed power"};

// What the grid's cells say to a screen reader: the panel, and why its last command was not sent.
inline constexpr TextPair kPanel{"面板 ", "Panel "};
// A cell's third line while matrix linkage is on, before the input's number.
inline constexpr TextPair kMatrixIn{"矩阵输入：", "Matrix In: "};
// A panel whose source code names no source of the product type.
inline constexpr TextPair kNoSource{"无信源", "no source"};
// What the program last sent a panel, beyond its source.
inline constexpr TextPair kPoweredOff{"已关机", "Powered off"};
inline constexpr TextPair kFrozen{"画面静止", "Frozen"};
// The merged block the program last laid the panel into: its first and last panel, rows × columns.
inline constexpr TextPair kMergedBlock{"合并块：面板 %1–%2（%3 × %4）", "Merged block: panels %1–%2 (%3 × %4)"};
// The status bar while a polling runs; a click stops it.
inline constexpr TextPair kScenePollingRuns{"场景轮询运行中（点击停止）", "Scene roll polling running (click to stop)"};
inline constexpr TextPair kRollPollingRuns{"矩阵轮询运行中（点击停止）", "Matrix roll polling running (click to stop)"};
inline constexpr TextPair kStopPolling{"停止轮询", "Stop polling"};
// The MQTT bridge in the status bar; its tooltip tells the broker and why it is not connected.
inline constexpr TextPair kMqttConnected{"MQTT：已连接", "MQTT: connected"};
inline constexpr TextPair kMqttNotConnected{"MQTT：未连接", "MQTT: not connected"};
inline constexpr TextPair kNotSentStopped{"未发送：已停止", "Not sent: stopped"};
inline constexpr TextPair kNotSentPortClosed{"未发送：串口已关闭", "Not sent: port closed"};
inline constexpr TextPair kNotSentPortStalled{"未发送：串口阻塞", "Not sent: port stalled"};
inline constexpr TextPair kNotSentUnlogged{"未发送：审计日志无法写入", "Not sent: the audit log cannot be written"};
inline constexpr TextPair kPlanRefused{"未发送“%1”：%2", "\"%1\" was not sent: %2"};

} // namespace tessara::gui::maintexts
