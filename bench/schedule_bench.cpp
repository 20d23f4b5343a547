// The schedule's figure with the headless program: the time from an entry's minute to the
// first byte of its request on the wire, against the same request sent on the control socket.

#include "support/program.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace tessara;
using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds from `from` to the first byte on the pair; -1 when none came.
double firstByteAfter(test::PtyPair& bus, Clock::time_point from)
{
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(from - Clock::now());
    const std::vector<test::PtyPair::Chunk> chunks
        = bus.readTimed(1, std::max(wait, std::chrono::milliseconds(0)) + std::chrono::milliseconds(10000));
    if (chunks.empty())
        return -1;
    return std::chrono::duration<double, std::milli>(chunks.front().at - from).count();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    test::PtyPair bus;
    test::TempDataDir dir(
        "[Normal]\r\nSSCOM=1\r\nPort=3\r\n[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n");
    QDateTime due = QDateTime::currentDateTimeUtc().addSecs(5);
    due.setTime(QTime(due.time().hour(), due.time().minute()));
    due = due.addSecs(60);
    dir.write(QStringLiteral("schedule.ics"),
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:b@bench\r\nDTSTART:"
            + due.toString(QStringLiteral("yyyyMMdd'T'hhmmss'Z'")).toLatin1()
            + "\r\nSUMMARY:Bench\r\nX-TESSARA-ACTION:power off\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setReadChannel(QProcess::StandardError);
    program.start(QStringLiteral(TESSARA_GUI),
        {QStringLiteral("--headless"), QStringLiteral("--report-ready"), QStringLiteral("--data-dir"), dir.path()});
    if (!program.waitForStarted(10000) || !test::waitUntilReady(program)) {
        std::fputs("schedule: the headless program did not start\n", stderr);
        return 1;
    }
    // The minute as the steady clock sees it.
    const Clock::time_point minute
        = Clock::now() + std::chrono::milliseconds(QDateTime::currentDateTimeUtc().msecsTo(due));
    const double scheduled = firstByteAfter(bus, minute);

    // The entry's plan ends with the bus pause; the request then finds the runner idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    QLocalSocket socket;
    socket.connectToServer(runtime.path() + QStringLiteral("/tessara/control"));
    double requested = -1;
    if (socket.waitForConnected(5000)) {
        const Clock::time_point sent = Clock::now();
        socket.write("power off\n");
        socket.waitForBytesWritten(5000);
        requested = firstByteAfter(bus, sent);
    }
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    program.waitForFinished(20000);
    if (scheduled < 0 || requested <= 0) {
        std::fputs("schedule: no byte came for the entry or the request\n", stderr);
        return 1;
    }
    std::printf("schedule: entry's minute to first byte %.1f ms (headless program); the same request on the "
                "control socket %.1f ms; ratio %.2f\n",
        scheduled, requested, scheduled / requested);
    return 0;
}
