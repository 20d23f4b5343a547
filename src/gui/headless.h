#pragma once

// tessara --headless: the session without windows, for a machine without a display (a systemd
// user service). It opens the ports as the settings say (the bus port when it is set to open at
// start, the matrix ports when the linkage and their own port are on), serves the control
// socket, fires the schedule and, on SIGTERM or SIGINT, keeps the wall's last state as the
// window program does. Scene and matrix roll polling need the windows and do not run here.

#include "gui/app/commandline.h"

#include <QDateTime>

namespace tessara::gui {

// Runs until a signal ends it; the exit code. Builds its own QCoreApplication.
int runHeadless(CommandLine& options, int argc, char* argv[], const QDateTime& started);

} // namespace tessara::gui
