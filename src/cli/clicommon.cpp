/*
 * Gives the verbs their checked argument reading, their output and the way a finished plan leaves
 * the program. A verb adds its options, calls parseOrThrow before it reads one, and takes its
 * values through readers that throw UsageError on bad input. printOrSend then prints the plan,
 * hands it to the running program, or has runOn play it on a virtual or real port while an event
 * loop blocks the caller. Printed lines share one buffered stdout stream, which printError flushes
 * before it writes. A QCoreApplication must exist, for the event loop and for the default data
 * folder.
 */
#include "cli/clicommon.h"

#include "core/files/settings.h"
#include "core/link/comport.h"
#include "core/link/decoder.h"
#include "core/link/planrunner.h"
#include "core/link/porttable.h"
#include "core/link/virtualport.h"
#include "core/matrix/switcherdecode.h"
#include "core/matrix/virtualwall.h"
#include "core/session/storedstate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace tessara::cli {

namespace {
const QString kSendOption = QStringLiteral("send");
const QString kInstanceOption = QStringLiteral("instance");
const QString kPortOption = QStringLiteral("port");
const QString kDeviceOption = QStringLiteral("device");
const QString kDelayOption = QStringLiteral("delay-index");
const QString kDataDirOption = QStringLiteral("data-dir");
// Used for the virtual port and the real one alike, whatever role a step names.
constexpr int kBusBaud = 9600;
} // namespace

// The reason is held as UTF-8, which is what toStdString gives.
UsageError::UsageError(const QString& reason)
    : std::runtime_error(reason.toStdString())
{
}

HelpRequested::HelpRequested(QString options)
    : m_options(std::move(options))
{
}

void parseOrThrow(QCommandLineParser& parser, const QString& verb, const QStringList& arguments)
{
    // With this mode "-12" stays one option named "12"; as compacted short options it would fall
    // apart into "1" and "2", and the range message below would name the wrong number.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Print this usage."));
    parser.addOption(help);
    // The parser skips the first entry as the program's name, so without it the verb's first
    // argument would be lost. Unlike process(), parse() returns on an error instead of ending the
    // program.
    const bool parsed = parser.parse(QStringList{QStringLiteral("tessara-ctl ") + verb} + arguments);
    // Asked before the parse result is looked at, so --help works even beside a wrong option.
    if (parser.isSet(help))
        throw HelpRequested(parser.helpText().section(QLatin1Char('\n'), 1)); // without Qt's usage line
    if (parsed)
        return;
    // A negative number looks like an option to the parser ("-1" reads as option "1").
    for (const QString& name : parser.unknownOptionNames()) {
        if (!name.isEmpty() && name.front().isDigit())
            throw UsageError(QStringLiteral("-%1 is out of range: numbers are 0 or more").arg(name));
    }
    throw UsageError(parser.errorText());
}

// The names serve only the message, as in "expected CODE ADDRESS". A count of 0 refuses stray
// words after a verb that takes none.
QStringList positionals(const QCommandLineParser& parser, int count, const QString& names)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() != count)
        throw UsageError(QStringLiteral("expected %1").arg(names));
    return args;
}

// Nothing is returned for text that is no number, for one too big for a long, and for one outside
// the range. " 0x1F " gives 31 and "-5" gives -5 if min allows it, but "+5" and "-0x1f" are
// refused, since "+" and "x" are not decimal digits.
std::optional<long> parseNumber(const QString& text, long min, long max)
{
    const QString t = text.trimmed();
    const bool hex = t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive);
    // Digits only: the conversion itself would also take a sign after "0x" ("0x+1f").
    const QString digits = hex ? t.mid(2) : (t.startsWith(QLatin1Char('-')) ? t.mid(1) : t);
    const bool wellFormed = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [hex](QChar c) {
        return c.isDigit() || (hex && QStringLiteral("abcdefABCDEF").contains(c));
    });
    bool ok = false;
    // Malformed text leaves ok false, so the 0 given here is never taken for a value. Decimal
    // converts t and not digits, to keep the minus sign.
    const long value = !wellFormed ? 0 : hex ? digits.toLong(&ok, 16) : t.toLong(&ok, 10);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

long numberOrThrow(const QString& text, long min, long max, const QString& what)
{
    const auto value = parseNumber(text, min, max);
    if (!value)
        throw UsageError(
            QStringLiteral("%1 must be a number from %2 to %3, not \"%4\"").arg(what).arg(min).arg(max).arg(text));
    return *value;
}

std::vector<long> numberListOrThrow(const QString& text, long min, long max, const QString& what)
{
    std::vector<long> values;
    // The split keeps empty items, so "1,,2", a trailing comma and an empty text are all refused
    // as not being numbers.
    for (const QString& item : text.split(QLatin1Char(',')))
        values.push_back(numberOrThrow(item, min, max, what));
    return values;
}

link::Bytes byteListOrThrow(const QString& text, const QString& what)
{
    link::Bytes bytes;
    // The range of 0 to 255 is what makes the cast to a byte lossless.
    for (const long value : numberListOrThrow(text, 0, 255, what))
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

// One buffered stream for everything a verb prints: a stream per line costs a write per line.
QTextStream& output()
{
    static QTextStream stream(stdout);
    return stream;
}

void printLine(const QString& line)
{
    output() << line << '\n';
}

void printError(const QString& line)
{
    // An error names the argument it refuses; a huge one is cut, so the reason stays readable.
    constexpr qsizetype kLongest = 300;
    output().flush(); // what was printed before the error stays before it
    // A stream of its own, flushed as it goes out of scope: the error is written by the time the
    // function returns.
    QTextStream err(stderr);
    const QString program = QStringLiteral("tessara-ctl");
    // Some messages, such as those of askInstance, already begin with the program's name.
    if (!line.startsWith(program))
        err << program << ": ";
    if (line.size() <= kLongest)
        err << line << '\n';
    else
        err << line.left(kLongest) << QStringLiteral("... (%1 characters)").arg(line.size()) << '\n';
}

void flushOutput()
{
    output().flush();
}

void addDataDirOption(QCommandLineParser& parser)
{
    parser.addOption({kDataDirOption, QStringLiteral("Folder of the program's files."), QStringLiteral("DIR")});
}

files::DataDir dataDirOrThrow(const QCommandLineParser& parser)
{
    const QString given = parser.value(kDataDirOption);
    // Only a folder that was asked for is checked. An empty value counts as given and is refused,
    // as it names no folder.
    if (parser.isSet(kDataDirOption) && !QFileInfo(given).isDir())
        throw UsageError(QStringLiteral("--data-dir: no such folder \"%1\"").arg(given));
    return files::DataDir::resolve(given, QCoreApplication::applicationDirPath());
}

link::PortTable portTableOf(const files::Settings& settings)
{
    link::PortTable table;
    session::readStoredState(settings).setUpPorts(table);
    table.offerVirtual(true);
    table.refresh();
    return table;
}

void addSendOptions(QCommandLineParser& parser)
{
    parser.addOptions({
        {kSendOption, QStringLiteral("Send on a port instead of printing.")},
        {kPortOption, QStringLiteral("COM number to send on."), QStringLiteral("N")},
        {kDeviceOption,
            QStringLiteral("Device to send on: a tty, a device server's socket://HOST:PORT or rfc2217://HOST:PORT, "
                           "or \"virtual\" (a virtual wall: prints what it did)."),
            QStringLiteral("PATH")},
        {kInstanceOption, QStringLiteral("Hand the frames to the running program instead of printing.")},
        {kDelayOption, QStringLiteral("Delay index for the pauses (default 0)."), QStringLiteral("D")},
    });
    addDataDirOption(parser);
}

// False means print, true means send on a port. It also refuses target options that do not fit
// together, so it has to run before they are used; the COM number's range is left to printOrSend.
bool sendRequested(const QCommandLineParser& parser)
{
    const bool target = parser.isSet(kPortOption) || parser.isSet(kDeviceOption);
    if (!parser.isSet(kSendOption)) {
        if (target)
            throw UsageError(QStringLiteral("--port and --device need --send"));
        return false;
    }
    // Equal means both or neither was given, and both cases are refused.
    if (parser.isSet(kPortOption) == parser.isSet(kDeviceOption))
        throw UsageError(QStringLiteral("--send needs exactly one of --port N and --device PATH"));
    if (parser.isSet(kDeviceOption) && parser.value(kDeviceOption).isEmpty())
        throw UsageError(QStringLiteral("--device needs a path"));
    return true;
}

int delayIndexOrThrow(const QCommandLineParser& parser)
{
    if (!parser.isSet(kDelayOption))
        return 0;
    return static_cast<int>(
        numberOrThrow(parser.value(kDelayOption), 0, link::kDelayIndexCount - 1, QStringLiteral("--delay-index")));
}

namespace {

// "panel 1,2: source 3, merged rows 1-2 columns 1-2, frozen" for each panel a command changed.
void printVirtualWall(const matrix::VirtualWall& wall)
{
    // A panel as it is constructed; whatever still equals it was not changed and gets no line.
    const matrix::VirtualPanel untouched;
    for (int row = 0; row < wall.rows(); ++row) {
        for (int column = 0; column < wall.columns(); ++column) {
            const matrix::VirtualPanel& p = wall.panel(row, column);
            if (p == untouched)
                continue;
            QStringList facts{p.on ? QStringLiteral("source %1").arg(p.source) : QStringLiteral("off")};
            // The block's edges count from 0 and both ends belong to it: top 0 and bottom 1 print
            // as "rows 1-2".
            if (!p.block.empty())
                facts << QStringLiteral("merged rows %1-%2 columns %3-%4")
                             .arg(p.block.top + 1)
                             .arg(p.block.bottom + 1)
                             .arg(p.block.left + 1)
                             .arg(p.block.right + 1);
            if (p.frozen)
                facts << QStringLiteral("frozen");
            if (p.showingId)
                facts << QStringLiteral("showing ID %1").arg(wall.addressOf(row, column));
            if (!p.lastStep.empty())
                facts << QString::fromStdString(p.lastStep);
            printLine(
                QStringLiteral("panel %1,%2: %3").arg(row + 1).arg(column + 1).arg(facts.join(QStringLiteral(", "))));
        }
    }
    for (const matrix::VirtualWall::Ignored& line : wall.ignored())
        printLine(QStringLiteral("not applied: ") + QString::fromStdString(line.english));
}

// Runs the plan on the port, every role's steps included; a report of what went out.
link::PlanReport runOn(link::Port& port, const link::Plan& plan, matrix::VirtualWall* wall)
{
    // Each role gets the same port, so a plan that mixes box frames and switcher commands goes out
    // whole on one line.
    link::PlanRunner runner;
    for (int role = 0; role < link::kPortRoleCount; ++role)
        runner.setPort(static_cast<link::PortRole>(role), &port);
    QEventLoop loop;
    link::PlanReport report;
    if (wall) {
        // Queued to this thread: every command's report comes before the plan's end.
        QObject::connect(&runner, &link::PlanRunner::commandDone, &loop, [wall](quint64, link::CommandDone done) {
            // A command that was not sent must not change the wall or be listed as sent.
            if (done.notSent)
                return;
            // One step's bytes can decode to several commands; each gets its line before the wall
            // takes the whole step.
            for (const link::Decoded& d : matrix::decodeStep(done.port, done.bytes))
                printLine(QStringLiteral("sent %1: %2  [%3]")
                              .arg(QString::fromStdString(d.name), QString::fromStdString(d.meaning),
                                  QString::fromStdString(link::hexText(d.bytes))));
            wall->apply(done.port, done.bytes);
        });
    }
    // The lambda writes to locals by reference. That holds because exec() keeps this function
    // alive until quit(), and the connection ends with the loop, its context object.
    QObject::connect(&runner, &link::PlanRunner::finished, &loop, [&](quint64, link::PlanReport r) {
        report = r;
        loop.quit();
    });
    // Submitted only after both connections are made, so no report can be missed.
    runner.submit(plan);
    loop.exec();
    return report;
}

} // namespace

int printOrSend(const QCommandLineParser& parser, const link::Plan& plan)
{
    // Comes before sendRequested, which would complain that --port needs --send instead of naming
    // the real clash with --instance.
    if (parser.isSet(kInstanceOption)) {
        if (parser.isSet(kSendOption) || parser.isSet(kPortOption) || parser.isSet(kDeviceOption))
            throw UsageError(
                QStringLiteral("--instance sends through the running program: no --send, --port or --device"));
        return askInstance(instanceRequests(plan));
    }
    if (!sendRequested(parser)) {
        for (const auto& step : plan.steps) {
            if (!step.bytes.empty())
                printLine(QString::fromStdString(link::hexText(step.bytes)));
        }
        return ExitOk;
    }
    // 0 stands for no --port: the option's own range starts at 1, so the two cannot be confused.
    int comNumber = 0;
    if (parser.isSet(kPortOption))
        comNumber = static_cast<int>(
            numberOrThrow(parser.value(kPortOption), 1, link::kMaxComNumber, QStringLiteral("--port")));
    link::PortTable table;
    // Only a COM number needs the settings file, to find its device. A --device path works without
    // one, and the table then stays empty.
    if (comNumber > 0) {
        files::Settings settings(dataDirOrThrow(parser).settingsFile());
        if (!settings.load()) {
            printError(QStringLiteral("cannot read ") + settings.error());
            return ExitPortError;
        }
        table = portTableOf(settings);
    }
    // A COM number can lead to the virtual wall too, so the test below is on the device and not on
    // which option was given.
    const std::string device = comNumber > 0 ? table.deviceFor(comNumber) : parser.value(kDeviceOption).toStdString();
    link::PlanReport report;
    if (device == link::kVirtualDevice) {
        // No hardware: the bytes go to a virtual wall with the same pacing, and what it made of
        // them is printed.
        link::VirtualPort port([](const link::Bytes&) {});
        port.Open(kBusBaud);
        matrix::VirtualWall wall;
        report = runOn(port, plan, &wall);
        printVirtualWall(wall);
    } else {
        link::ComPort port(table, nullptr);
        const bool opened = comNumber > 0 ? port.Open(comNumber, kBusBaud) : port.OpenDevice(device, kBusBaud);
        if (!opened) {
            const QString target
                = comNumber > 0 ? QString::fromStdString(link::comName(comNumber)) : parser.value(kDeviceOption);
            printError(QStringLiteral("cannot open %1: %2").arg(target, QString::fromStdString(port.lastError())));
            return ExitPortError;
        }
        report = runOn(port, plan, nullptr);
    }
    // Fewer commands sent than planned is a failure even when some went out. The message gives
    // both counts, as the wall may be left halfway.
    if (report.sent != plan.commandCount()) {
        const QString why
            = report.stalled > 0 ? QStringLiteral("the line stalled") : QStringLiteral("the port went away");
        printError(QStringLiteral("%1: %2 of %3 commands sent").arg(why).arg(report.sent).arg(plan.commandCount()));
        return ExitPortError;
    }
    return ExitOk;
}

} // namespace tessara::cli
