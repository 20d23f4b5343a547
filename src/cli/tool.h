#pragma once

// tessara-ctl's command line: --help, --version, --verbose, --instance and the verbs of every
// subsystem. The arguments come without the program name; returns the exit code.

#include <QStringList>

namespace tessara::cli {

int runTool(QStringList args);

} // namespace tessara::cli
