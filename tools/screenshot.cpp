// Renders the real main window, as a fresh start shows it, into a PNG for the documentation.
// Usage: tessara-screenshot OUTPUT.png [--chinese]

#include "core/session/session.h"
#include "gui/app/defaultlogo.h"
#include "gui/app/mainwindowui.h"
#include "gui/app/unitmain.h"

#include "core/files/datadir.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: tessara-screenshot OUTPUT.png [--chinese]\n";
        return 2;
    }
    QTemporaryDir dataDir;
    // A first start, with our own logo, in the language asked for.
    if (!tessara::gui::provideDefaultLogo(tessara::files::DataDir(dataDir.path())))
        return 1;
    QFile settings(dataDir.filePath(QStringLiteral("MWS_Cfg.ini")));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("[Normal]\r\nLanguage_Select=");
    settings.write(args.contains(QStringLiteral("--chinese")) ? "0" : "1");
    settings.write("\r\n");
    settings.close();

    tessara::session::Session session(dataDir.path());
    tessara::gui::TFormMain window(session);
    window.resize(tessara::gui::kDesignedWindowSize); // as on a screen with room, whatever this one is
    window.show();
    QTimer::singleShot(300, &app, [&] {
        const bool saved = window.grab().save(args.at(1));
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
