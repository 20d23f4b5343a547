// tessara: the video wall control program.

#include "core/files/datadir.h"
#include "gui/app/unitmain.h"
#include "gui/widgets/shutdownsignals.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessara"));
    QApplication::setApplicationVersion(QStringLiteral(TESSARA_VERSION));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessara -大屏控制显示系统"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Controls a video wall of LCD panels and its matrix switchers."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDirOption(QStringLiteral("data-dir"),
        QStringLiteral("Folder of the settings file, the scene store and the logo (default: the program's folder "
                       "when it holds MWS_Cfg.ini, else $XDG_CONFIG_HOME/tessara)."),
        QStringLiteral("DIR"));
    parser.addOption(dataDirOption);
    parser.process(app);

    // SIGTERM and SIGINT close the windows as the operator would, so what is saved at exit is
    // saved; also while start-up still shows a message.
    bool shutdownRequested = false;
    tessara::gui::ShutdownSignals shutdown;
    QObject::connect(&shutdown, &tessara::gui::ShutdownSignals::requested, &app, [&shutdownRequested] {
        shutdownRequested = true;
        QApplication::closeAllWindows();
    });

    const auto dataDir
        = tessara::files::DataDir::resolve(parser.value(dataDirOption), QApplication::applicationDirPath());
    tessara::session::Session session(dataDir.path());
    tessara::gui::TFormMain window(session);
    if (shutdownRequested)
        return 0;
    window.show();
    return app.exec();
}
