// The virtual wall under a 16 x 16 merge with matrix linkage: how long decoding and applying
// one command takes, as a ratio to the matrix pause of the merge, and how long the command
// monitor takes to decode and list one, as a ratio to the shortest pause between commands (1 ms), and how long the main
// window's event loop stalls at most while the virtual bus takes the plan and the Virtual Wall and Command Monitor
// windows follow it.

#include "core/matrix/commands.h"
#include "core/matrix/virtualwall.h"
#include "core/session/commandmonitor.h"
#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>

using namespace std::chrono;
using namespace tessara;

namespace {
constexpr int kDelayIndex = 0;
constexpr int kSwitches = 99; // panels 1 to 99 on two-digit outputs

std::vector<std::pair<link::PortRole, link::Bytes>> linkedMergeCommands()
{
    std::vector<std::pair<link::PortRole, link::Bytes>> commands;
    for (int output = 1; output <= kSwitches; ++output)
        commands.emplace_back(link::PortRole::Bus, matrix::switchCommand(0, {3, 3, 3}, 3, output).bytes);
    commands.emplace_back(link::PortRole::Bus,
        link::commandFrame(link::code::Layout, link::Region::wholeWall(16, 16), std::array<std::uint8_t, 5>{6, 2}));
    return commands;
}

double perCommandMs()
{
    const auto commands = linkedMergeCommands();
    matrix::VirtualWall wall;
    wall.setPreferredModels({0}); // as the session tells it: the VGA type configured
    const auto start = steady_clock::now();
    for (const auto& [role, bytes] : commands)
        wall.apply(role, bytes);
    return duration<double, std::milli>(steady_clock::now() - start).count() / double(commands.size());
}

// What the monitor does for each command: decode it (on its own thread) and add it to its list
// (on the main thread).
double perMonitoredCommandMs(session::Session& session)
{
    const auto commands = linkedMergeCommands();
    session::CommandMonitor monitor(session);
    const std::vector<int> models = session.configuredModels();
    const auto start = steady_clock::now();
    for (const auto& [role, bytes] : commands)
        monitor.add({0, role, bytes, session::meaningOf(role, bytes, models), QStringLiteral("Merge"), std::nullopt});
    return duration<double, std::milli>(steady_clock::now() - start).count() / double(commands.size());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    gui::MessageBox::setAutoAnswer(true);
    const double perCommand = perCommandMs();
    const double pause = link::matrixPause(kDelayIndex).count();

    QTemporaryDir dir;
    QFile settings(dir.filePath(QStringLiteral("MWS_Cfg.ini")));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    QByteArray text = "[Normal]\r\nSSCOM=1\r\nProduct_Type=1\r\nSource_Select=2\r\nVGA_MATRIX_TYPE_NO=1\r\n"
                      "MATRIX_ENABLED=1\r\nMatrix_delay_time="
        + QByteArray::number(kDelayIndex) + "\r\n[Matrix out]\r\n";
    for (int panel = 1; panel <= kSwitches; ++panel)
        text += "Matrix_VGA_Output" + QByteArray::number(panel) + "=" + QByteArray::number(panel) + "\r\n";
    text += "[Ports]\r\nCOM3=virtual\r\n";
    settings.write(text);
    settings.close();

    test::MainWindow mainWindow(dir.path());
    gui::TFormMain& window = mainWindow.window;
    window.show();
    window.findChild<QAction*>(QStringLiteral("ItemVirtualWall"))->trigger();
    window.findChild<QAction*>(QStringLiteral("ItemCommandMonitor"))->trigger();
    const double perMonitored = perMonitoredCommandMs(mainWindow.session);
    window.findChild<QComboBox*>(QStringLiteral("cboxMatrixRow"))->setCurrentIndex(15);
    window.findChild<QComboBox*>(QStringLiteral("cboxMatrixCol"))->setCurrentIndex(15);
    window.findChild<QPushButton*>(QStringLiteral("btnMatrixSet"))->click();
    window.findChild<gui::WallGridView*>(QStringLiteral("DrawGrid"))
        ->setSelection({.top = 0, .left = 0, .bottom = 15, .right = 15});

    QElapsedTimer sinceTick;
    QElapsedTimer total;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(5);
    const matrix::VirtualWall& wall = mainWindow.session.virtualWall();
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        longestStall = std::max(longestStall, sinceTick.restart());
        if (!wall.panel(15, 15).block.empty() || total.elapsed() > 60000)
            app.quit();
    });
    QTimer::singleShot(500, &window, [&] {
        window.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        sinceTick.start();
        total.start();
        ticker.start();
    });
    app.exec();
    if (wall.panel(15, 15).block.empty()) {
        std::printf("virtual wall 16x16 linked merge: not measured (the layout never reached the wall)\n");
        return 1;
    }
    std::printf("virtual wall 16x16 linked merge: %.3f ms to decode and apply a command, ratio %.3f to the %.0f ms "
                "matrix pause (goal < 1); longest event-loop stall %lld ms (goal < 50 ms)\n",
        perCommand, perCommand / pause, pause, static_cast<long long>(longestStall));
    const double shortestPause = link::matrixPause(1).count();
    std::printf("command monitor: %.3f ms to decode and list a command, ratio %.3f to the %.0f ms matrix pause "
                "(goal <= 0.1), with the window open during the merge above\n",
        perMonitored, perMonitored / shortestPause, shortestPause);
    return 0;
}
