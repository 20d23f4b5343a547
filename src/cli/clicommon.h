#pragma once

// What every verb of tessara-ctl shares: number parsing, hex output, exit codes and sending a
// plan to a port with the program's own pacing.

#include "core/files/datadir.h"
#include "core/link/plan.h"
#include "core/link/porttable.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace tessara::files {
class Settings;
}

namespace tessara::cli {

enum ExitCode : int {
    ExitOk = 0,
    ExitPortError = 1,
    ExitUsage = 2,
    ExitNothingToSend = 3,
    ExitRefused = 4, // the running program refused a request
};

// Thrown by a verb for bad usage; main prints the one-line reason and exits with ExitUsage.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& reason);
};

// Thrown by parseOrThrow for VERB --help; main prints the verb's usage and these options.
class HelpRequested {
public:
    explicit HelpRequested(QString options);
    [[nodiscard]] const QString& options() const { return m_options; }

private:
    QString m_options;
};

struct Verb {
    QString name;
    QString synopsis;
    int (*run)(const QStringList& arguments); // arguments after the verb
};

// Each subsystem's verbs.
std::vector<Verb> linkVerbs();
std::vector<Verb> matrixVerbs();
std::vector<Verb> fileVerbs();
std::vector<Verb> systemVerbs();
std::vector<Verb> mqttVerbs();
std::vector<Verb> scheduleVerbs();
std::vector<Verb> userVerbs();

// Parses the verb's arguments (the parser gets a program name in front); throws UsageError.
void parseOrThrow(QCommandLineParser& parser, const QString& verb, const QStringList& arguments);
// The positional arguments, which must number exactly `count`.
QStringList positionals(const QCommandLineParser& parser, int count, const QString& names);

// Decimal or 0x-prefixed hexadecimal, within [min, max].
std::optional<long> parseNumber(const QString& text, long min, long max);
long numberOrThrow(const QString& text, long min, long max, const QString& what);
// A comma-separated list of numbers within [min, max].
std::vector<long> numberListOrThrow(const QString& text, long min, long max, const QString& what);
link::Bytes byteListOrThrow(const QString& text, const QString& what);

// printLine buffers; printError writes at once, after what printLine buffered, and leads the
// line with "tessara-ctl: " unless it already names the program.
void printLine(const QString& line);
void printError(const QString& line);
// Writes out what printLine buffered; main calls it once a verb is done.
void flushOutput();

// --data-dir DIR: the folder of the program's files; without it, where the program keeps them.
void addDataDirOption(QCommandLineParser& parser);
files::DataDir dataDirOrThrow(const QCommandLineParser& parser);
// The ports as the window numbers them: the settings file's Ports section and remembered
// numbers, the machine's devices and the virtual wall.
link::PortTable portTableOf(const files::Settings& settings);

// Sends each request line to the running program and prints each answer line; stops at the
// first refusal (ExitRefused). ExitPortError when no program answers on the control socket.
int askInstance(const QStringList& requests);
// The plan's frames as "send HEX" requests; switcher commands cannot go this way (UsageError).
QStringList instanceRequests(const link::Plan& plan);

// --send, --port N, --device PATH, --instance, --delay-index D, --data-dir DIR (whose Ports
// section maps COM numbers to devices).
void addSendOptions(QCommandLineParser& parser);
bool sendRequested(const QCommandLineParser& parser);
int delayIndexOrThrow(const QCommandLineParser& parser);
// Prints the plan's commands (one per line) or, with --send, sends them on the chosen port
// with the plan's pauses, whatever port role each step names; with --instance, hands its frames
// to the running program, which paces them. Returns the exit code.
int printOrSend(const QCommandLineParser& parser, const link::Plan& plan);

} // namespace tessara::cli
