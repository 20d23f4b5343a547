// Start-up cost of the main window: time from process start until the program is up (its
// window exposed and the event loop running, as --report-ready tells), and the resident memory
// then. Runs on whatever platform QT_QPA_PLATFORM names.

#include "core/session/session.h"
#include "gui/app/unitmain.h"
#include "gui/widgets/firstexposure.h"
#include "gui/widgets/messagebox.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Seconds since boot at which this process started (/proc/self/stat, field 22).
double processStartSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(19).toDouble() / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double nowSinceBoot()
{
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dataDir;
    QFile settings(dataDir.filePath(QStringLiteral("MWS_Cfg.ini")));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("[Normal]\r\nLanguage_Select=1\r\n");
    settings.close();
    tessara::gui::MessageBox::setAutoAnswer(true); // the missing-logo message must not wait for a click

    const tessara::gui::FirstExposure exposure;
    QObject::connect(&exposure, &tessara::gui::FirstExposure::ready, &app, [&app] {
        const double readyAfter = nowSinceBoot() - processStartSeconds();
        std::printf("startup: main window up %.0f ms after process start (10 ms clock), resident memory %ld KiB\n",
            readyAfter * 1000.0, residentKiB());
        app.quit();
    });
    tessara::session::Session session(dataDir.path());
    session.load();
    tessara::gui::TFormMain window(session);
    window.show();
    return app.exec();
}
