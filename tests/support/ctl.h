#pragma once

// Runs tessara-ctl (the test's TESSARA_CTL) as a script would, with an empty home so that
// nothing of the user's own settings leaks in.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tessara::test {

struct CtlRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline CtlRun ctl(const QStringList& arguments)
{
    static const QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TESSARA_CTL), arguments);
    process.waitForFinished(20000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

} // namespace tessara::test
