/*
 * Turns the command line into an exit code. runTool strips --verbose, then goes by the first word:
 * the built-in options are answered here, --instance passes the rest to the running program as a
 * request, and other words are looked up in the table that allVerbs gathers from the subsystems.
 * runVerb calls the verb found and turns its usage errors and help requests into printed text and
 * an exit code. The same table fills the list of verbs in the help.
 */
#include "cli/tool.h"

#include "cli/clicommon.h"
#include "core/link/logging.h"

#include <QCoreApplication>

namespace tessara::cli {

namespace {

std::vector<Verb> allVerbs()
{
    std::vector<Verb> verbs;
    // The braced list holds its groups as const, so the verbs are copied into the table. The order
    // here is the order in the help, and runTool takes the first verb whose name matches.
    for (auto&& group :
        {linkVerbs(), fileVerbs(), matrixVerbs(), systemVerbs(), scheduleVerbs(), userVerbs(), mqttVerbs()})
        verbs.insert(verbs.end(), group.begin(), group.end());
    return verbs;
}

void printInstanceUsage()
{
    printLine(QStringLiteral("tessara-ctl --instance REQUEST asks the running program and prints its answer:"));
    printLine(QStringLiteral("status, scene recall N, scene save N, power on|off [T,L,B,R], stop,"));
    printLine(QStringLiteral("merge T,L,B,R SOURCE [--input N], unmerge T,L,B,R, source T,L,B,R SOURCE, send HEX."));
    printLine(QStringLiteral("status and stop answer at once; the others answer when their commands are queued,"));
    printLine(QStringLiteral("or, ended by --wait, when they have been sent, with how many were sent and not."));
    printLine(QStringLiteral("Exit code 4 when the request is refused or any of its commands is not sent."));
}

void printHelp(const std::vector<Verb>& verbs)
{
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
        "Exit codes: 0 done, 1 a port cannot be opened or a file cannot be read (or no program runs, or no "
        "broker answers), 2 bad usage, "
        "3 nothing to send, 4 the running program refused the request or did not send all of its commands."));
}

// Only these two exceptions end here; others pass through to the caller, which also flushes the
// output.
int runVerb(const Verb& verb, const QStringList& arguments)
{
    try {
        return verb.run(arguments);
    } catch (const UsageError& error) {
        // Both texts go into one arg() call, so a %1 inside the error's own text is left as it is.
        printError(QStringLiteral("tessara-ctl %1: %2").arg(verb.name, QString::fromUtf8(error.what())));
        return ExitUsage;
    } catch (const HelpRequested& help) {
        printLine(QStringLiteral("Usage: tessara-ctl ") + verb.synopsis);
        printLine(help.options().trimmed());
        return ExitOk;
    }
}

int runInstance(const QStringList& request)
{
    if (request.isEmpty()) {
        printError(QStringLiteral("tessara-ctl --instance: no request given (see tessara-ctl --help)"));
        return ExitUsage;
    }
    // Only --help as the sole word is answered here; with more words, or as -h, it is sent to the
    // program like other requests.
    if (request == QStringList{QStringLiteral("--help")}) {
        printInstanceUsage();
        flushOutput();
        return ExitOk;
    }
    // The words become one request with single spaces between them: scene, recall, 3 is asked as
    // "scene recall 3".
    const int exitCode = askInstance({request.join(QLatin1Char(' '))});
    flushOutput();
    return exitCode;
}

} // namespace

int runTool(QStringList args)
{
    const std::vector<Verb> verbs = allVerbs();
    // Removed wherever it stands and before the first word is looked at, so it may come ahead of
    // the verb, and the verb's own parser does not see it.
    if (args.removeAll(QStringLiteral("--verbose")) > 0)
        enableVerboseLogging();
    // What Qt and the core log on stderr names the program, as every error line does.
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(QStringLiteral("tessara-ctl: %{if-category}%{category}: %{endif}%{message}"));
    // Tested after the removal, so --verbose alone ends here too, and front() below has a word to
    // look at.
    if (args.isEmpty()) {
        printError(QStringLiteral("tessara-ctl: no verb given (see tessara-ctl --help)"));
        return ExitUsage;
    }
    if (args.front() == QLatin1String("--help") || args.front() == QLatin1String("-h")) {
        printHelp(verbs);
        flushOutput();
        return ExitOk;
    }
    if (args.front() == QLatin1String("--version")) {
        printLine(QStringLiteral("tessara-ctl ") + QCoreApplication::applicationVersion());
        flushOutput();
        return ExitOk;
    }
    if (args.front() == QLatin1String("--instance"))
        return runInstance(args.mid(1));
    const QString name = args.takeFirst();
    for (const Verb& verb : verbs) {
        if (verb.name != name)
            continue;
        const int exitCode = runVerb(verb, args);
        flushOutput();
        return exitCode;
    }
    printError(QStringLiteral("tessara-ctl: unknown verb \"%1\" (see tessara-ctl --help)").arg(name));
    return ExitUsage;
}

} // namespace tessara::cli
