/*
 * Defines the program's options and runs one parser over the arguments in two passes. readEarly()
 * parses under a temporary core application and returns an exit code or nothing; read() parses
 * again with the real application and may end the process itself. The class's accessors report
 * whichever pass ran last. nameProgram() has to come before readEarly() for the version line to
 * carry the name and version it sets.
 */
#include "gui/app/commandline.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

namespace tessara::gui {

void nameProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("tessara"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARA_VERSION));
}

// m_parser is declared before the options because the first two are created by calls on it.
CommandLine::CommandLine()
    : m_help(m_parser.addHelpOption())
    , m_version(m_parser.addVersionOption())
    , m_dataDir(QStringLiteral("data-dir"),
          QStringLiteral("Folder of the settings file, the scene store and the logo (default: the program's folder "
                         "when it holds MWS_Cfg.ini, else $XDG_CONFIG_HOME/tessara)."),
          QStringLiteral("DIR"))
    , m_headless(QStringLiteral("headless"),
          QStringLiteral("Run without windows and without a display (as the systemd user service tessara.service "
                         "does): the ports the settings open at start, the control socket, the schedule, and "
                         "scene and matrix roll polling when a request or the schedule switches them on; "
                         "SIGTERM keeps the wall's last state. One program (with or without windows) per data "
                         "directory."))
    , m_reportReady(QStringLiteral("report-ready"), QStringLiteral("Print a line on stderr once the program is up."))
    , m_verbose(QStringLiteral("verbose"), QStringLiteral("Log every subsystem's debug messages on stderr."))
{
    m_parser.setApplicationDescription(QStringLiteral("Controls a video wall of LCD panels and its matrix switchers."));
    m_parser.addOption(m_dataDir);
    m_parser.addOption(m_headless);
    m_parser.addOption(m_verbose);
    // The flag is set before addOption(), since the parser keeps its own copy of the option and
    // would not see a later change.
    m_reportReady.setFlags(QCommandLineOption::HiddenFromHelp);
    m_parser.addOption(m_reportReady);
}

std::optional<int> CommandLine::readEarly(int argc, char* argv[])
{
    // A core application names the program in the help and starts no window system. It gets
    // its own copy of the argument pointers, since it may take some out of the array.
    std::vector<char*> arguments(argv, argv + argc);
    // Keeps the convention that argv[argc] is null. The vector and count are declared before the
    // application, which refers to them for its whole life.
    arguments.push_back(nullptr);
    int count = argc;
    const QCoreApplication early(count, arguments.data());
    // Unlike process(), parse() only returns false on an error, which leaves the exit code to this
    // method.
    const bool parsed = m_parser.parse(QCoreApplication::arguments());
    // Tested before the parse result, so --help answers even beside an unknown option. Both help
    // options print the same text.
    if (m_parser.isSet(m_help) || m_parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(m_parser.helpText()), stdout);
        return 0;
    }
    if (m_parser.isSet(m_version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
            qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    // Options this parser does not know may be Qt's own; the second reading judges those.
    if (!parsed && m_parser.unknownOptionNames().isEmpty()) {
        // Reached, for example, when --data-dir is the last argument and has no value.
        std::fprintf(
            stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(m_parser.errorText()));
        return 1;
    }
    // The temporary application is destroyed on return, which makes room for the real one: only
    // one may exist at a time.
    return std::nullopt;
}

void CommandLine::read(const QCoreApplication& app)
{
    m_parser.process(app);
}

} // namespace tessara::gui
