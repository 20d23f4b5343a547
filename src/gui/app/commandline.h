#pragma once

// The program's command line. It is read twice: first before the window system is started, so
// that --help, --version and a malformed option of ours answer without a display; then once
// QApplication has taken its own options (-platform, -style, ...) out of it.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <optional>

class QCoreApplication;

namespace tessara::gui {

// The program's name and version as Qt reports them. No display name: Qt would append it to
// every window caption, after the title of the current language.
void nameProgram();

class CommandLine {
public:
    CommandLine();

    // Before QApplication exists: the exit code when the run ends here (help and version
    // printed, or an option of ours malformed), nothing when the program goes on.
    [[nodiscard]] std::optional<int> readEarly(int argc, char* argv[]);
    // With the application: an unknown option ends the program with a message, exit code 1.
    void read(const QCoreApplication& app);

    [[nodiscard]] QString dataDir() const { return m_parser.value(m_dataDir); }
    [[nodiscard]] bool headless() const { return m_parser.isSet(m_headless); }
    // Hidden: one line on stderr once the program is up, for tests and scripts that drive it.
    [[nodiscard]] bool reportReady() const { return m_parser.isSet(m_reportReady); }
    [[nodiscard]] bool verbose() const { return m_parser.isSet(m_verbose); }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_dataDir;
    QCommandLineOption m_headless;
    QCommandLineOption m_reportReady;
    QCommandLineOption m_verbose;
};

} // namespace tessara::gui
