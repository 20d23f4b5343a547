// How long one tessara-ctl call of each printing verb takes, against `tessara-ctl --version`
// (the cost of starting the program at all), on the test fixtures' data directory.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRounds = 20;

std::optional<double> millisecondsOfCall(const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice()); // the program's time, not this reader's
    process.start(QStringLiteral(TESSARA_CTL), arguments);
    process.waitForFinished(20000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> calls)
{
    std::nth_element(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(calls.size() / 2), calls.end());
    return calls[calls.size() / 2];
}

} // namespace

int main()
{
    QTemporaryDir data;
    if (!QFile::copy(QStringLiteral(TESSARA_TEST_DATA "/MWS_Cfg.ini"), data.filePath(QStringLiteral("MWS_Cfg.ini"))))
        return 1;
    const QString dir = data.path();
    const QList<QStringList> verbs = {
        {QStringLiteral("--version")},
        {QStringLiteral("settings"), QStringLiteral("--data-dir"), dir},
        {QStringLiteral("scenes"), QStringLiteral("--data-dir"), dir},
        {QStringLiteral("scene"), QStringLiteral("1"), QStringLiteral("--data-dir"), dir},
        {QStringLiteral("models")},
        {QStringLiteral("ports"), QStringLiteral("--data-dir"), dir},
        {QStringLiteral("frame"), QStringLiteral("0x20"), QStringLiteral("--region"), QStringLiteral("0,0,1,1,2,2")},
        {QStringLiteral("multi"), QStringLiteral("44"), QStringLiteral("--input"), QStringLiteral("7"),
            QStringLiteral("--outputs"), QStringLiteral("3,12,150")},
    };
    // Each round calls every verb once, so that a busy spell of the shared machine falls on
    // all of them alike; the median call of each is the figure.
    std::vector<std::vector<double>> calls(verbs.size());
    std::vector<bool> failed(verbs.size());
    for (int round = 0; round < kRounds; ++round) {
        for (qsizetype v = 0; v < verbs.size(); ++v) {
            const std::optional<double> ms = failed[v] ? std::nullopt : millisecondsOfCall(verbs[v]);
            failed[v] = !ms;
            if (ms)
                calls[v].push_back(*ms);
        }
    }
    if (failed[0]) {
        std::printf("tessara-ctl --version: failed\n");
        return 1;
    }
    const double start = median(calls[0]);
    std::printf("tessara-ctl --version: %.1f ms a call (program start)\n", start);
    int status = 0;
    for (qsizetype v = 1; v < verbs.size(); ++v) {
        if (failed[v]) {
            std::printf("tessara-ctl %s: failed\n", qPrintable(verbs[v].front()));
            status = 1;
            continue;
        }
        const double ms = median(calls[v]);
        std::printf(
            "tessara-ctl %s: %.1f ms a call, %.2f x the program start\n", qPrintable(verbs[v].front()), ms, ms / start);
    }
    return status;
}
