#pragma once

// The texts of the sending progress in the main window's status bar.

#include "gui/widgets/texttable.h"

namespace tessara::gui::sendprogresstexts {

inline constexpr TextPair kSending{"正在发送命令 %1/%2", "Sending commands: %1 of %2"};
inline constexpr TextPair kStop{"停止", "Stop"};
inline constexpr TextPair kStopped{"已停止：%1 条命令未发送", "Stopped: %1 commands not sent"};
inline constexpr TextPair kPortClosed{"串口已关闭：%1 条命令未发送", "Port closed: %1 commands not sent"};
inline constexpr TextPair kReconnected{"串口已重新连接", "Port connected again"};
inline constexpr TextPair kPortStalled{"串口阻塞：%1 条命令未发送", "Port stalled: %1 commands not sent"};

} // namespace tessara::gui::sendprogresstexts
