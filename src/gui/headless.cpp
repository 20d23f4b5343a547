/*
 * Runs the session under a plain QCoreApplication, from taking the data directory's lock to saving
 * the wall's last state. Start-up goes in a fixed order: lock, settings, last state, ports,
 * polling and remote services, and only then is readiness announced. After that the event loop
 * does the work until a shutdown signal quits it. Port and write failures arrive as session
 * signals and are logged as warnings, so they do not end the run; a lock that cannot be taken
 * does, with exit code 1.
 */
#include "gui/headless.h"

#include "core/app/polling.h"
#include "core/files/datadir.h"
#include "core/files/datadirlock.h"
#include "core/link/logging.h"
#include "core/matrix/matrixsettings.h"
#include "core/scenes/livescene.h"
#include "core/scenes/scenecommands.h"
#include "core/scenes/scenestore.h"
#include "core/service/remoteservices.h"
#include "core/session/session.h"
#include "gui/widgets/shutdownsignals.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#ifdef TESSARA_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

#include <array>
#include <cstdio>

namespace tessara::gui {

namespace {

Q_LOGGING_CATEGORY(lcHeadless, "tessara.headless")

constexpr int kBusBaud = 9600;
// The position in this array is also the index into ownPorts and kFamilyKeys, so all three must
// keep the same order.
constexpr std::array kMatrixRoles{link::PortRole::AvMatrix, link::PortRole::VgaMatrix, link::PortRole::HdmiMatrix};

// The ports the window would have open after its start and the operator's stored choices.
void openStoredPorts(session::Session& session)
{
    session.refreshPorts();
    // Connected before the first openPort, so that no failure goes unlogged.
    QObject::connect(
        &session, &session::Session::portOpened, &session, [](link::PortRole, bool opened, const QString& error) {
            if (!opened)
                qCWarning(lcHeadless).noquote() << "A port could not be opened:" << error;
        });
    const files::Settings& settings = session.settings();
    if (settings.flag(files::Setting::AutoOpenBusPort))
        session.openPort(link::PortRole::Bus, settings.integer(files::Setting::Port), kBusBaud);
    const matrix::MatrixSettings& matrix = session.matrixSettings();
    // With the linkage off no matrix port is opened, whatever ownPorts says.
    if (!matrix.linkageOn)
        return;
    for (std::size_t family = 0; family < kMatrixRoles.size(); ++family) {
        if (matrix.ownPorts[family])
            session.openPort(
                kMatrixRoles[family], settings.integer(matrix::kFamilyKeys[family].port), session.matrixRate());
    }
}

// Works on a copy of the live scene. Its link is handed back to the session afterwards, also when
// saving failed, since a failure is only logged.
void keepLastState(session::Session& session)
{
    session.setCurrentScene(scenes::kLastStateSlot);
    files::SceneSlot live = session.live();
    QString reason;
    if (scenes::storeLastState(session.dataDir(), session.settings(), live, session.matrixSettings(), &reason)
        != scenes::SaveResult::Saved)
        qCWarning(lcHeadless).noquote() << "The wall could not be kept for the next start:" << reason;
    session.setLiveLink(live.link);
}

// Tells systemd that the service is up and answers its watchdog at half the interval it asks.
void notifySystemd(QObject* owner)
{
#ifdef TESSARA_HAVE_SYSTEMD
    sd_notify(0, "READY=1");
    uint64_t watchdogUs = 0;
    if (sd_watchdog_enabled(0, &watchdogUs) > 0 && watchdogUs > 0) {
        auto* watchdog = new QTimer(owner);
        QObject::connect(watchdog, &QTimer::timeout, watchdog, [] { sd_notify(0, "WATCHDOG=1"); });
        // Microseconds to milliseconds is a division by 1000, and half the interval makes it 2000:
        // a watchdog of 30,000,000 µs is answered every 15,000 ms.
        watchdog->start(static_cast<int>(watchdogUs / 2000));
    }
#else
    Q_UNUSED(owner);
#endif
}

} // namespace

int runHeadless(CommandLine& options, int argc, char* argv[], const QDateTime& started)
{
    QCoreApplication app(argc, argv);
    options.read(app);
    if (options.verbose())
        enableVerboseLogging();
    const auto dataDir = files::DataDir::resolve(options.dataDir(), QCoreApplication::applicationDirPath());
    // Declared before the session, so it is destroyed after it and the lock is held for the
    // session's whole life.
    files::DataDirLock lock(dataDir.path());
    if (!lock.acquire()) {
        std::fprintf(stderr, "tessara: %s\n", qPrintable(lock.error()));
        return 1;
    }
    // Comes after the lock, so a second instance that was refused leaves the directory's files
    // alone.
    dataDir.removeStaleTemporaries(started);
    ShutdownSignals shutdown;
    QObject::connect(&shutdown, &ShutdownSignals::requested, &app, &QCoreApplication::quit);

    session::Session session(dataDir.path());
    if (!session.load())
        qCWarning(lcHeadless).noquote() << session.settings().error();
    QObject::connect(&session, &session::Session::writeFailed, &app,
        [](const QString& reason) { qCWarning(lcHeadless).noquote() << "A file could not be written:" << reason; });
    // The wall as the program left it, as the window starts with it; kept again at the end.
    scenes::loadLastState(session);
    openStoredPorts(session);
    // Polls when a request or the schedule switches it on, with the stored lists and intervals.
    app::Polling polling(session);
    service::RemoteServices services(session, polling);
    services.start(); // what goes wrong there is in the log

    notifySystemd(&app);
    if (options.reportReady()) {
        std::fputs("tessara: ready\n", stderr);
        std::fflush(stderr);
    }
    const int code = QCoreApplication::exec();
    // Polling stops first so that it cannot ask for more work, then the runner, and only then is
    // the state saved.
    polling.stop();
    session.runner().stop();
    keepLastState(session);
    return code;
}

} // namespace tessara::gui
