#pragma once

// The program's logging categories, one per subsystem ("tessara.link", "tessara.files", ...).
// Each logs warnings and worse by default; --verbose turns on debug for all. Nothing logged
// carries a password, a token or a settings value marked secret.

#include <QLoggingCategory>

namespace tessara {

Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcSystem)
Q_DECLARE_LOGGING_CATEGORY(lcScenes)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcUsers)

// Debug messages of every category, each line led by its category; for --verbose.
void enableVerboseLogging();

} // namespace tessara
