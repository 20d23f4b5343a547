// A 16 x 16 merge with matrix linkage at delay index 3, through the real main window, on
// pseudo-terminals: how long the window's event loop stalls at most while the commands go out,
// and the time on the wire as a ratio to the pauses the plan configures.

#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/mainwindow.h"
#include "support/ptypair.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace std::chrono;
using tessara::test::PtyPair;

namespace {
constexpr int kDelayIndex = 3; // matrix pause 50 ms, region pause 250 ms
constexpr int kCells = 256;
constexpr int kSwitches = 100; // panels 1 to 100 have an output; every cell takes its pause
constexpr double kMatrixPauseMs = 50;
constexpr double kBeforeLayoutMs = 50;
// "PV03SW03" + two-digit output + "NT"; outputs 100 and up take three digits and build nothing.
constexpr int kSwitchBytes = 12;
constexpr int kLayoutBytes = 16;
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tessara::gui::MessageBox::setAutoAnswer(true);
    PtyPair bus;
    QTemporaryDir dir;
    QFile settings(dir.filePath(QStringLiteral("MWS_Cfg.ini")));
    if (!bus.isValid() || !settings.open(QIODevice::WriteOnly))
        return 1;
    QByteArray text = "[Normal]\r\nSSCOM=1\r\nProduct_Type=1\r\nSource_Select=2\r\nVGA_MATRIX_TYPE_NO=1\r\n"
                      "MATRIX_ENABLED=1\r\nMatrix_delay_time="
        + QByteArray::number(kDelayIndex) + "\r\n[Matrix out]\r\n";
    for (int panel = 1; panel <= 99; ++panel) // two-digit outputs
        text += "Matrix_VGA_Output" + QByteArray::number(panel) + "=" + QByteArray::number(panel) + "\r\n";
    text += "[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n";
    settings.write(text);
    settings.close();

    tessara::test::MainWindow mainWindow(dir.path());

    tessara::gui::TFormMain& window = mainWindow.window;
    window.show();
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
    // Measure from the click on, once the window is up and painted.
    QTimer::singleShot(500, &window, [&] {
        window.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        sinceTick.start();
        ticker.start();
    });
    app.exec();
    reader.join();

    QByteArray wire;
    for (const auto& chunk : chunks)
        wire += chunk.bytes;
    if (wire.size() != expected || chunks.size() < 2) {
        std::printf("merge 16x16 with linkage: not measured (expected %d bytes, saw %lld in %zu reads)\n", expected,
            static_cast<long long>(wire.size()), chunks.size());
        return 1;
    }
    const double onWire = duration<double, std::milli>(chunks.back().at - chunks.front().at).count();
    // From the first command to the layout frame: the matrix pause of every cell, then 50 ms.
    const double configured = kCells * kMatrixPauseMs + kBeforeLayoutMs;
    std::printf("merge 16x16 with linkage, d=%d: %d switcher commands + layout, wire time %.1f ms for %.0f ms of "
                "pauses, ratio %.4f (goal <= 1.01); longest event-loop stall %lld ms (goal < 50 ms)\n",
        kDelayIndex, kSwitches, onWire, configured, onWire / configured, static_cast<long long>(longestStall));
    return 0;
}
