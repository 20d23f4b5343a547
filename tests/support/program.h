#pragma once

// Runs the real tessara program (the test's TESSARA_GUI) off-screen on a data directory, waits
// until it reports that it is up, sends it a signal and returns when it has ended.

#include <QDeadlineTimer>
#include <QProcess>

#include <csignal>

namespace tessara::test {

// The line the program prints on stderr under --report-ready.
inline constexpr char kReadyLine[] = "tessara: ready\n";

// True once the program has printed the ready line; false when it ended or the wait ran out.
// A generous wait: a loaded machine starts it slowly, and a ready program ends it at once.
inline bool waitUntilReady(QProcess& program, int timeoutMs = 60000)
{
    QByteArray seen;
    const QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(kReadyLine)) {
        if (program.state() != QProcess::Running || !program.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        seen += program.readAllStandardError();
    }
    return true;
}

// True when the program ended by itself, with exit code 0, after the signal.
inline bool signalledProgramExitsCleanly(const QString& dataDir, int signalNumber)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dataDir); // its control socket goes there, not to the user's
    program.setProcessEnvironment(env);
    program.setReadChannel(QProcess::StandardError);
    program.start(
        QStringLiteral(TESSARA_GUI), {QStringLiteral("--report-ready"), QStringLiteral("--data-dir"), dataDir});
    if (!program.waitForStarted(10000) || !waitUntilReady(program))
        return false;
    ::kill(static_cast<pid_t>(program.processId()), signalNumber);
    return program.waitForFinished(10000) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

} // namespace tessara::test
