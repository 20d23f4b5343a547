#pragma once

// Runs the real tessara program (the test's TESSARA_GUI) off-screen on a data directory, lets
// it come up, sends it a signal and returns when it has ended.

#include <QProcess>
#include <QTest>

#include <csignal>

namespace tessara::test {

// True when the program ended by itself, with exit code 0, after the signal.
inline bool signalledProgramExitsCleanly(const QString& dataDir, int signalNumber)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TESSARA_GUI), {QStringLiteral("--data-dir"), dataDir});
    if (!program.waitForStarted(10000))
        return false;
    QTest::qWait(1500); // let it come up
    ::kill(static_cast<pid_t>(program.processId()), signalNumber);
    return program.waitForFinished(10000) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

} // namespace tessara::test
