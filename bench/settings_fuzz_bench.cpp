// How many inputs a second the settings fuzz target takes over its corpus (each input: every
// key read, the file written back, every key read again). The fuzz build (./scripts/fuzz's
// tree, ASan and UBSan on) and the normal build both have it; it says which one it is.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr double kGoal = 1000; // inputs a second with sanitizers
constexpr qint64 kMeasureMs = 2000;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARA_SANITIZED
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define TESSARA_SANITIZED
#endif

#ifdef TESSARA_SANITIZED
constexpr const char* kBuild = "with sanitizers";
#else
constexpr const char* kBuild = "without sanitizers";
#endif

std::vector<QByteArray> corpus()
{
    std::vector<QByteArray> inputs;
    const QDir dir(QStringLiteral(TESSARA_SETTINGS_CORPUS));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            inputs.push_back(file.readAll());
    }
    return inputs;
}

void runAll(const std::vector<QByteArray>& inputs)
{
    for (const QByteArray& input : inputs)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()), input.size());
}

} // namespace

int main()
{
    const std::vector<QByteArray> inputs = corpus();
    if (inputs.empty()) {
        std::printf("settings fuzzer: not measured (no corpus in %s)\n", TESSARA_SETTINGS_CORPUS);
        return 1;
    }
    runAll(inputs); // the first round builds what the process keeps
    QElapsedTimer timer;
    timer.start();
    qint64 runs = 0;
    do {
        runAll(inputs);
        runs += static_cast<qint64>(inputs.size());
    } while (timer.elapsed() < kMeasureMs);
    const double perSecond = static_cast<double>(runs) * 1e9 / static_cast<double>(timer.nsecsElapsed());
    std::printf("settings fuzzer %s: %.0f inputs a second over %zu corpus files, %.2f x the goal of %.0f\n", kBuild,
        perSecond, inputs.size(), perSecond / kGoal, kGoal);
    return 0;
}
