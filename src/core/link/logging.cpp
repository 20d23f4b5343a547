/*
 * Defines the logging categories, quiet below warnings until enableVerboseLogging() installs a
 * filter rule that matches them by their shared name prefix.
 */
#include "core/link/logging.h"

namespace tessara {

Q_LOGGING_CATEGORY(lcLink, "tessara.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFiles, "tessara.files", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSystem, "tessara.system", QtWarningMsg)
Q_LOGGING_CATEGORY(lcScenes, "tessara.scenes", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "tessara.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUsers, "tessara.users", QtWarningMsg)

void enableVerboseLogging()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tessara.*.debug=true"));
    // A pattern already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(QStringLiteral("%{category}: %{message}"));
}

} // namespace tessara
