// A 16 x 16 merge with matrix linkage through the real main window, on pseudo-terminals: how
// long the window's event loop stalls at most while the commands go out, and the time on the
// wire as a ratio to the pauses the plan configures. Twice: at delay index 3 on a quiet machine,
// and at the 1 ms matrix pause with the command monitor open while busy threads load every core.

#include "core/link/pacing.h"
#include "core/link/threadpriority.h"
#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/mainwindow.h"
#include "support/ptypair.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

using namespace std::chrono;
using tessara::test::PtyPair;

namespace {
constexpr int kCells = 256;
constexpr int kSwitches = 100; // panels 1 to 100 have an output; every cell takes its pause
constexpr double kBeforeLayoutMs = 50;
// "PV03SW03" + two-digit output + "NT"; outputs 100 and up take three digits and build nothing.
constexpr int kSwitchBytes = 12;
constexpr int kLayoutBytes = 16;
constexpr std::size_t kLoadedRuns = 5;

struct Run {
    int delayIndex;
    bool monitorOpen;
    bool loaded;
    double goal;
};

// A thread per core spinning for as long as it lives: the busy machine the runner must keep
// its pauses on.
class BackgroundLoad {
public:
    explicit BackgroundLoad(bool on)
    {
        const unsigned count = on ? std::max(1U, std::thread::hardware_concurrency()) : 0;
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                while (m_running.load(std::memory_order_relaxed)) { }
            });
    }
    ~BackgroundLoad()
    {
        m_running = false;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;
    [[nodiscard]] std::size_t size() const { return m_threads.size(); }

private:
    std::atomic<bool> m_running = true;
    std::vector<std::thread> m_threads;
};

// The wire time as a ratio to the configured pauses; nothing when it could not be measured.
std::optional<double> runMerge(QApplication& app, const Run& run)
{
    PtyPair bus;
    QTemporaryDir dir;
    QFile settings(dir.filePath(QStringLiteral("MWS_Cfg.ini")));
    if (!bus.isValid() || !settings.open(QIODevice::WriteOnly))
        return std::nullopt;
    QByteArray text = "[Normal]\r\nSSCOM=1\r\nProduct_Type=1\r\nSource_Select=2\r\nVGA_MATRIX_TYPE_NO=1\r\n"
                      "MATRIX_ENABLED=1\r\nMatrix_delay_time="
        + QByteArray::number(run.delayIndex) + "\r\n[Matrix out]\r\n";
    for (int panel = 1; panel <= 99; ++panel) // two-digit outputs
        text += "Matrix_VGA_Output" + QByteArray::number(panel) + "=" + QByteArray::number(panel) + "\r\n";
    text += "[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n";
    settings.write(text);
    settings.close();

    tessara::test::MainWindow mainWindow(dir.path());

    tessara::gui::TFormMain& window = mainWindow.window;
    window.show();
    if (run.monitorOpen)
        window.findChild<QAction*>(QStringLiteral("ItemCommandMonitor"))->trigger();
    window.findChild<QComboBox*>(QStringLiteral("cboxMatrixRow"))->setCurrentIndex(15);
    window.findChild<QComboBox*>(QStringLiteral("cboxMatrixCol"))->setCurrentIndex(15);
    window.findChild<QPushButton*>(QStringLiteral("btnMatrixSet"))->click();
    window.findChild<tessara::gui::WallGridView*>(QStringLiteral("DrawGrid"))
        ->setSelection({.top = 0, .left = 0, .bottom = 15, .right = 15});

    // Panel 100 is on output 1 by default: 100 commands of 12 bytes, then the layout frame.
    const int expected = kSwitches * kSwitchBytes + kLayoutBytes;
    std::vector<PtyPair::Chunk> chunks;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        // The far end stamps arrivals as a serial line's would be timed: the load must not
        // delay the stamps more than the runner's writes.
        if (run.loaded)
            tessara::link::raiseCurrentThread("The bench's reader");
        chunks = bus.readTimed(expected, seconds(60));
        done = true;
    });

    // The event loop runs as the window's does; a 5 ms timer measures how late it gets.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        longestStall = std::max(longestStall, sinceTick.restart());
        if (done)
            app.quit();
    });
    std::unique_ptr<BackgroundLoad> load;
    // Measure from the click on, once the window is up and painted.
    QTimer::singleShot(500, &window, [&] {
        load = std::make_unique<BackgroundLoad>(run.loaded);
        window.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        sinceTick.start();
        ticker.start();
    });
    app.exec();
    reader.join();
    const std::size_t loadThreads = load ? load->size() : 0;
    load.reset();

    QByteArray wire;
    for (const auto& chunk : chunks)
        wire += chunk.bytes;
    if (wire.size() != expected || chunks.size() < 2) {
        std::printf("merge 16x16 with linkage, d=%d: not measured (expected %d bytes, saw %lld in %zu reads)\n",
            run.delayIndex, expected, static_cast<long long>(wire.size()), chunks.size());
        return std::nullopt;
    }
    const double onWire = duration<double, std::milli>(chunks.back().at - chunks.front().at).count();
    // From the first command to the layout frame: the matrix pause of every cell, then 50 ms.
    const double configured
        = kCells * static_cast<double>(tessara::link::matrixPause(run.delayIndex).count()) + kBeforeLayoutMs;
    std::printf("merge 16x16 with linkage, d=%d%s, %zu busy threads: %d switcher commands + layout, wire time "
                "%.1f ms for %.0f ms of pauses, ratio %.4f (goal <= %.2f); longest event-loop stall %lld ms "
                "(goal < 50 ms)\n",
        run.delayIndex, run.monitorOpen ? ", command monitor open" : "", loadThreads, kSwitches, onWire, configured,
        onWire / configured, run.goal, static_cast<long long>(longestStall));
    return onWire / configured;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tessara::gui::MessageBox::setAutoAnswer(true);
    bool measured = runMerge(app, {3, false, false, 1.01}).has_value();
    // A short run on a loaded machine: the median of several says more than any one of them.
    std::vector<double> loaded;
    for (std::size_t i = 0; i < kLoadedRuns; ++i) {
        if (const auto ratio = runMerge(app, {1, true, true, 1.02}))
            loaded.push_back(*ratio);
    }
    if (loaded.size() != kLoadedRuns)
        return 1;
    std::sort(loaded.begin(), loaded.end());
    std::printf("merge 16x16 with linkage, d=1, command monitor open, under load: median ratio %.4f of %d runs "
                "(goal <= 1.02)\n",
        loaded[loaded.size() / 2], static_cast<int>(kLoadedRuns));
    return measured ? 0 : 1;
}
