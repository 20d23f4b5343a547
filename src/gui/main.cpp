// tessara: the video wall control program.

#include "core/files/datadir.h"
#include "core/files/datadirlock.h"
#include "core/link/logging.h"
#include "gui/app/commandline.h"
#include "gui/app/unitmain.h"
#include "gui/headless.h"
#include "gui/widgets/firstexposure.h"
#include "gui/widgets/shutdownsignals.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    const QDateTime started = QDateTime::currentDateTime();
    tessara::gui::nameProgram();
    tessara::gui::CommandLine options;
    if (const auto exitCode = options.readEarly(argc, argv))
        return *exitCode;
    if (options.headless())
        return tessara::gui::runHeadless(options, argc, argv, started);
    QApplication app(argc, argv);
    options.read(app);
    if (options.verbose())
        tessara::enableVerboseLogging();

    // SIGTERM and SIGINT close the windows as the operator would, so what is saved at exit is
    // saved; also while start-up still shows a message.
    bool shutdownRequested = false;
    tessara::gui::ShutdownSignals shutdown;
    QObject::connect(&shutdown, &tessara::gui::ShutdownSignals::requested, &app, [&shutdownRequested] {
        shutdownRequested = true;
        QApplication::closeAllWindows();
    });
    std::unique_ptr<tessara::gui::FirstExposure> exposure;
    if (options.reportReady()) {
        exposure = std::make_unique<tessara::gui::FirstExposure>();
        QObject::connect(exposure.get(), &tessara::gui::FirstExposure::ready, &app, [] {
            std::fputs("tessara: ready\n", stderr);
            std::fflush(stderr);
        });
    }

    const auto dataDir = tessara::files::DataDir::resolve(options.dataDir(), QApplication::applicationDirPath());
    tessara::files::DataDirLock lock(dataDir.path());
    if (!lock.acquire()) {
        std::fprintf(stderr, "tessara: %s\n", qPrintable(lock.error()));
        return 1;
    }
    const bool firstStart = !QFileInfo::exists(dataDir.settingsFile());
    dataDir.removeStaleTemporaries(started);
    tessara::session::Session session(dataDir.path());
    session.load();
    tessara::gui::TFormMain window(session);
    // A wall that cannot be kept for the next start is a failed exit.
    if (shutdownRequested)
        return window.keepLastState() ? 0 : 1;
    window.startControl();
    window.show();
    if (firstStart)
        window.offerVirtualWall();
    const int exitCode = app.exec();
    return window.keepLastState() ? exitCode : 1;
}
