// Pacing fidelity: a plan of switcher commands and layout frames runs on a pseudo-terminal
// while a reader stamps each arrival. Prints the run time as a ratio to the configured pauses
// and the 99th-percentile error of the gaps between commands, twice: as the runner hands the
// commands to the port, and as they arrive at the far end of the pseudo-terminal. The kernel
// passes a pseudo-terminal's bytes on from a worker thread of normal priority, so on a busy
// machine the far end's figure also holds that worker's delay, which is printed beside it. The
// reader may get two commands in one read on a loaded machine: arrivals are split by command,
// not by read. On a virtual machine the hypervisor's share of the CPU time during the run is
// printed too: while it takes the machine's processors, no priority keeps a pause.

#include "core/link/planrunner.h"
#include "core/link/porttable.h"
#include "core/link/serialport.h"
#include "core/link/threadpriority.h"
#include "support/ptypair.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

using namespace tessara::link;
using namespace std::chrono;

namespace {

// The serial port, with the moment each write was handed to it and the moment it returned:
// the port's SendData waits until the bytes have left (on a pseudo-terminal, until the kernel's
// worker has passed them on), and the runner's pause counts from there.
class StampingPort final : public Port {
public:
    explicit StampingPort(TSerialPort& port)
        : m_port(port)
    {
    }
    bool OpenDevice(const std::string& device, int baud) override { return m_port.OpenDevice(device, baud); }
    bool Close() override { return m_port.Close(); }
    [[nodiscard]] bool IsOpened() const override { return m_port.IsOpened(); }
    bool CheckPresent() override { return m_port.CheckPresent(); }
    [[nodiscard]] std::string devicePath() const override { return m_port.devicePath(); }
    [[nodiscard]] std::string lastError() const override { return m_port.lastError(); }
    int SendData(const std::uint8_t* bytes, int count) override
    {
        writes.push_back(steady_clock::now()); // only the runner's thread writes, one at a time
        const int sent = m_port.SendData(bytes, count);
        drained.push_back(steady_clock::now());
        return sent;
    }

    std::vector<steady_clock::time_point> writes;
    std::vector<steady_clock::time_point> drained;

private:
    TSerialPort& m_port;
};

// The machine's CPU time so far, all told and stolen by the hypervisor (/proc/stat, in ticks).
struct CpuTime {
    double total = 0;
    double stolen = 0;
};

CpuTime cpuTime()
{
    std::ifstream stat("/proc/stat");
    std::string cpu;
    stat >> cpu;
    CpuTime time;
    double field = 0;
    for (int i = 0; i < 8 && stat >> field; ++i) {
        time.total += field;
        if (i == 7) // user nice system idle iowait irq softirq steal
            time.stolen = field;
    }
    return time;
}

// The 99th percentile of the values (sorted in place).
double p99(std::vector<double>& values)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(values.size()))) - 1];
}

// How far each gap between steps is from the step's pause, in milliseconds.
std::vector<double> gapErrors(const std::vector<steady_clock::time_point>& stamps, const Plan& plan)
{
    std::vector<double> errors;
    for (std::size_t i = 0; i + 1 < stamps.size(); ++i) {
        const double gap = duration<double, std::milli>(stamps[i + 1] - stamps[i]).count();
        errors.push_back(std::abs(gap - static_cast<double>(plan.steps[i].pauseAfter.count())));
    }
    return errors;
}

constexpr int kGroups = 40;
constexpr int kSwitchesPerGroup = 4;

Plan benchPlan(int delayIndex)
{
    PlanBuilder builder(OpenPorts::only(PortRole::Bus), delayIndex);
    const std::uint8_t layout[5] = {8, 2, 0, 0, 3};
    for (int group = 0; group < kGroups; ++group) {
        for (int i = 0; i < kSwitchesPerGroup; ++i) {
            builder.sendBytes(
                PortRole::Bus, {0x2A, static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(i), 0x2E});
            builder.matrixPause();
        }
        builder.SendToSelection(0x11, Region::wholeWall(4, 4), layout);
    }
    return builder.take();
}

// When each step's first byte arrived: the stamp of the read that brought it. Empty when the
// bytes that arrived are not the plan's.
std::vector<steady_clock::time_point> stepArrivals(
    const std::vector<tessara::test::PtyPair::Chunk>& chunks, const Plan& plan)
{
    QByteArray wire;
    std::vector<steady_clock::time_point> byteTimes;
    for (const auto& chunk : chunks) {
        wire += chunk.bytes;
        byteTimes.insert(byteTimes.end(), static_cast<std::size_t>(chunk.bytes.size()), chunk.at);
    }
    std::vector<steady_clock::time_point> arrivals;
    qsizetype offset = 0;
    for (const auto& step : plan.steps) {
        const auto size = static_cast<qsizetype>(step.bytes.size());
        if (size == 0 || wire.mid(offset, size) != QByteArray(reinterpret_cast<const char*>(step.bytes.data()), size))
            return {};
        arrivals.push_back(byteTimes[static_cast<std::size_t>(offset)]);
        offset += size;
    }
    return offset == wire.size() ? arrivals : std::vector<steady_clock::time_point>{};
}

// Prints the figures of one delay index, or why they could not be measured; false then.
bool runOnce(int delayIndex)
{
    tessara::test::PtyPair pty;
    PortTable table;
    TSerialPort port(table);
    if (!pty.isValid() || !port.OpenDevice(pty.devicePath(), 9600)) {
        std::printf("pacing d=%d: not measured (cannot open a pseudo-terminal)\n", delayIndex);
        return false;
    }
    const Plan plan = benchPlan(delayIndex);
    int wireBytes = 0;
    for (const auto& step : plan.steps)
        wireBytes += static_cast<int>(step.bytes.size());

    std::vector<tessara::test::PtyPair::Chunk> chunks;
    std::thread reader([&] {
        // Stamped as a serial line's far end would time it: the machine's other work must not
        // delay the stamps more than the runner's writes.
        raiseCurrentThread("The bench's reader");
        chunks = pty.readTimed(wireBytes, seconds(60));
    });
    StampingPort stamping(port);
    PlanRunner runner;
    runner.setPort(PortRole::Bus, &stamping);
    QEventLoop loop;
    QObject::connect(&runner, &PlanRunner::finished, &loop, &QEventLoop::quit);
    const CpuTime before = cpuTime();
    const auto start = steady_clock::now();
    runner.submit(plan);
    loop.exec();
    const auto elapsed = steady_clock::now() - start;
    const CpuTime after = cpuTime();
    const double total = after.total - before.total;
    const double stolen = total > 0 ? 100.0 * (after.stolen - before.stolen) / total : 0.0;
    reader.join();

    const auto arrivals = stepArrivals(chunks, plan);
    if (arrivals.size() < 2 || arrivals.size() != stamping.writes.size()) {
        std::printf("pacing d=%d: not measured (the bytes that arrived are not the plan's)\n", delayIndex);
        return false;
    }
    std::vector<double> written = gapErrors(stamping.writes, plan);
    std::vector<double> paused; // from a drain to the next write: the pause as the runner kept it
    for (std::size_t i = 0; i + 1 < stamping.writes.size(); ++i) {
        const double pause = duration<double, std::milli>(stamping.writes[i + 1] - stamping.drained[i]).count();
        paused.push_back(std::abs(pause - static_cast<double>(plan.steps[i].pauseAfter.count())));
    }
    std::vector<double> arrived = gapErrors(arrivals, plan);
    std::vector<double> delivery;
    for (std::size_t i = 0; i < arrivals.size(); ++i)
        delivery.push_back(duration<double, std::milli>(arrivals[i] - stamping.writes[i]).count());
    const double configured = static_cast<double>(plan.totalPause().count());
    const double ratio = duration<double, std::milli>(elapsed).count() / configured;
    std::printf("pacing d=%d: %d commands, configured pauses %.0f ms, run %.1f ms, ratio %.4f (goal <= 1.01); "
                "gap error p99 as written %.3f ms (goal <= 1 ms), of the runner's pauses alone %.3f ms, "
                "at the far end %.3f ms; the pseudo-terminal's delivery p99 %.3f ms; the hypervisor took %.0f %% "
                "of the CPU time\n",
        delayIndex, plan.commandCount(), configured, duration<double, std::milli>(elapsed).count(), ratio, p99(written),
        p99(paused), p99(arrived), p99(delivery), stolen);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    bool measured = true;
    for (const int delayIndex : {0, 2})
        measured = runOnce(delayIndex) && measured; // each figure, whatever became of the other
    return measured ? 0 : 1;
}
