// tessara-ctl: prints the program's frames and switcher commands, sends them with the
// program's pacing, and reads its files, without a window.

#include "cli/tool.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessara-ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARA_VERSION));
    return tessara::cli::runTool(QCoreApplication::arguments().mid(1));
}
