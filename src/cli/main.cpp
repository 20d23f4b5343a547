// tessara-ctl: prints the program's frames and switcher commands, sends them with the
// program's pacing, and reads its files, without a window.

#include "cli/clicommon.h"
#include "core/link/logging.h"

#include <QCoreApplication>

namespace {

using tessara::cli::Verb;

std::vector<Verb> allVerbs()
{
    std::vector<Verb> verbs;
    for (auto&& group : {tessara::cli::linkVerbs(), tessara::cli::fileVerbs(), tessara::cli::matrixVerbs(),
             tessara::cli::systemVerbs(), tessara::cli::scheduleVerbs()})
        verbs.insert(verbs.end(), group.begin(), group.end());
    return verbs;
}

void printInstanceUsage()
{
    using tessara::cli::printLine;
    printLine(QStringLiteral("tessara-ctl --instance REQUEST asks the running program and prints its answer:"));
    printLine(QStringLiteral("status, scene recall N, scene save N, power on|off [T,L,B,R], stop,"));
    printLine(QStringLiteral("merge T,L,B,R SOURCE [--input N], unmerge T,L,B,R, source T,L,B,R SOURCE, send HEX."));
}

void printHelp(const std::vector<Verb>& verbs)
{
    using tessara::cli::printLine;
    printLine(QStringLiteral("Usage: tessara-ctl VERB [ARGUMENTS]"));
    printLine(QString());
    printLine(QStringLiteral("Numbers are decimal or 0x-prefixed hex. Output is one frame per line."));
    printLine(QStringLiteral("Verbs that build commands take --send with --port N or --device PATH,"));
    printLine(QStringLiteral("and --delay-index D (default 0) for the pauses. --verbose logs what each"));
    printLine(QStringLiteral("subsystem does on stderr; VERB --help prints that verb's usage. With --instance"));
    printLine(QStringLiteral("in place of --send, frames go through the running program's queue."));
    printLine(QString());
    printInstanceUsage();
    printLine(QString());
    for (const Verb& verb : verbs)
        printLine(QStringLiteral("  tessara-ctl ") + verb.synopsis);
    printLine(QString());
    printLine(QStringLiteral(
        "Exit codes: 0 done, 1 a port cannot be opened or a file cannot be read (or no program runs), 2 bad usage, "
        "3 nothing to send, 4 the running program refused the request."));
}

int runVerb(const Verb& verb, const QStringList& arguments)
{
    using namespace tessara::cli;
    try {
        return verb.run(arguments);
    } catch (const UsageError& error) {
        printError(QStringLiteral("tessara-ctl %1: %2").arg(verb.name, QString::fromUtf8(error.what())));
        return ExitUsage;
    } catch (const HelpRequested& help) {
        printLine(QStringLiteral("Usage: tessara-ctl ") + verb.synopsis);
        printLine(help.options().trimmed());
        return ExitOk;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessara-ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARA_VERSION));

    const std::vector<Verb> verbs = allVerbs();
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.removeAll(QStringLiteral("--verbose")) > 0)
        tessara::enableVerboseLogging();
    if (args.isEmpty()) {
        tessara::cli::printError(QStringLiteral("tessara-ctl: no verb given (see tessara-ctl --help)"));
        return tessara::cli::ExitUsage;
    }
    if (args.front() == QLatin1String("--help") || args.front() == QLatin1String("-h")) {
        printHelp(verbs);
        tessara::cli::flushOutput();
        return tessara::cli::ExitOk;
    }
    if (args.front() == QLatin1String("--version")) {
        tessara::cli::printLine(QStringLiteral("tessara-ctl ") + QCoreApplication::applicationVersion());
        tessara::cli::flushOutput();
        return tessara::cli::ExitOk;
    }
    if (args.front() == QLatin1String("--instance")) {
        args.removeFirst();
        if (args.isEmpty()) {
            tessara::cli::printError(
                QStringLiteral("tessara-ctl --instance: no request given (see tessara-ctl --help)"));
            return tessara::cli::ExitUsage;
        }
        if (args == QStringList{QStringLiteral("--help")}) {
            printInstanceUsage();
            tessara::cli::flushOutput();
            return tessara::cli::ExitOk;
        }
        const int exitCode = tessara::cli::askInstance({args.join(QLatin1Char(' '))});
        tessara::cli::flushOutput();
        return exitCode;
    }
    const QString name = args.takeFirst();
    for (const Verb& verb : verbs) {
        if (verb.name != name)
            continue;
        const int exitCode = runVerb(verb, args);
        tessara::cli::flushOutput();
        return exitCode;
    }
    tessara::cli::printError(QStringLiteral("tessara-ctl: unknown verb \"%1\" (see tessara-ctl --help)").arg(name));
    return tessara::cli::ExitUsage;
}
