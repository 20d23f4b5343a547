// tessara-ctl --instance: requests to the running program over its control socket, so that
// the wall is driven through the program's own queue instead of a second open of its port.

#include "cli/clicommon.h"

#include "core/control/controlserver.h"
#include "core/link/decoder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

namespace tessara::cli {

namespace {

constexpr int kConnectMs = 3000;
// A request is answered once it is queued: this is ample. One ending in --wait is answered
// when its plan has gone out, which a whole wall's scene can take minutes for.
constexpr int kAnswerMs = 10000;
constexpr int kWaitedAnswerMs = 600000;

} // namespace

int askInstance(const QStringList& requests)
{
    const QString path = control::controlSocketPath();
    QLocalSocket socket;
    socket.connectToServer(path);
    if (path.isEmpty() || !socket.waitForConnected(kConnectMs)) {
        printError(QStringLiteral("tessara-ctl: no running Tessara takes requests at %1; nothing was sent (start the "
                                  "program, or use --send to open the port without it)")
                       .arg(path.isEmpty() ? QStringLiteral("the control socket") : path));
        return ExitPortError;
    }
    int exitCode = ExitOk;
    for (const QString& request : requests) {
        socket.write(request.toUtf8() + '\n');
        const bool waits = request.endsWith(QLatin1String(" --wait"));
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(waits ? kWaitedAnswerMs : kAnswerMs)) {
                printError(QStringLiteral("tessara-ctl: the running Tessara did not answer \"%1\"").arg(request));
                return ExitPortError;
            }
        }
        const QByteArray answer = socket.readLine().trimmed();
        printLine(QString::fromUtf8(answer));
        const QJsonObject object = QJsonDocument::fromJson(answer).object();
        if (!object.value(QStringLiteral("ok")).toBool()) {
            printError(QStringLiteral("tessara-ctl: the running Tessara refused \"%1\": %2")
                           .arg(request, object.value(QStringLiteral("error")).toString()));
            exitCode = ExitRefused;
            break;
        }
    }
    socket.disconnectFromServer();
    return exitCode;
}

QStringList instanceRequests(const link::Plan& plan)
{
    QStringList requests;
    for (const link::PlanStep& step : plan.steps) {
        if (step.bytes.empty())
            continue;
        if (step.port != link::PortRole::Bus)
            throw UsageError(QStringLiteral("--instance takes the splicing boxes' frames only; send switcher commands "
                                            "with --send"));
        requests << QStringLiteral("send ") + QString::fromStdString(link::hexText(step.bytes));
    }
    return requests;
}

} // namespace tessara::cli
