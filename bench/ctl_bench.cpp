// How long one tessara-ctl call of each printing verb takes, against `tessara-ctl --version`
// (the cost of starting the program at all), on the test fixtures' data directory.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kCalls = 20;

double millisecondsPerCall(const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kCalls; ++i) {
        QProcess process;
        process.start(QStringLiteral(TESSARA_CTL), arguments);
        process.waitForFinished(20000);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return -1;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / kCalls;
}

} // namespace

int main()
{
    QTemporaryDir data;
    if (!QFile::copy(QStringLiteral(TESSARA_TEST_DATA "/MWS_Cfg.ini"), data.filePath(QStringLiteral("MWS_Cfg.ini"))))
        return 1;
    const QString dir = data.path();
    const QList<QStringList> verbs = {
        {QStringLiteral("settings"), QStringLiteral("--data-dir"), dir},
        {QStringLiteral("scenes"), QStringLiteral("--data-dir"), dir},
        {QStringLiteral("scene"), QStringLiteral("1"), QStringLiteral("--data-dir"), dir},
        {QStringLiteral("models")},
        {QStringLiteral("ports"), QStringLiteral("--data-dir"), dir},
        {QStringLiteral("frame"), QStringLiteral("0x20"), QStringLiteral("--region"), QStringLiteral("0,0,1,1,2,2")},
        {QStringLiteral("multi"), QStringLiteral("44"), QStringLiteral("--input"), QStringLiteral("7"),
            QStringLiteral("--outputs"), QStringLiteral("3,12,150")},
    };
    const double start = millisecondsPerCall({QStringLiteral("--version")});
    std::printf("tessara-ctl --version: %.1f ms a call (program start)\n", start);
    int status = 0;
    for (const QStringList& verb : verbs) {
        const double ms = millisecondsPerCall(verb);
        if (ms < 0) {
            std::printf("tessara-ctl %s: failed\n", qPrintable(verb.front()));
            status = 1;
            continue;
        }
        std::printf(
            "tessara-ctl %s: %.1f ms a call, %.2f x the program start\n", qPrintable(verb.front()), ms, ms / start);
    }
    return status;
}
