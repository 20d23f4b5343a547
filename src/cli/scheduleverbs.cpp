// tessara-ctl schedule next, check, import: the timed requests of schedule.ics, without a window.

#include "cli/clicommon.h"

#include "core/files/atomicfile.h"
#include "core/files/datadirlock.h"
#include "core/schedule/schedule.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessara::cli {

namespace {

constexpr int kDefaultDays = 7;
// The upper bound for --days, a little over ten years.
constexpr int kMaxDays = 3660;

// "2027-03-29T07:30:00+02:00", the offset written out even where it is zero.
QString localText(const QDateTime& local)
{
    const int offset = local.offsetFromUtc();
    // The offset is in seconds. The sign is taken off before dividing and written once in front:
    // -12600 gives 210 minutes, then 3 and 30, so "-03:30". Dividing the signed value would put a
    // minus into both fields.
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        + QStringLiteral("%1%2:%3")
              .arg(QChar(offset < 0 ? u'-' : u'+'))
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QDateTime fromOrThrow(const QCommandLineParser& parser)
{
    // Without --from the window starts at the current local time, so both ways yield a local time.
    if (!parser.isSet(QStringLiteral("from")))
        return QDateTime::currentDateTime();
    const QDateTime from
        = QDateTime::fromString(parser.value(QStringLiteral("from")), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // A text that does not fit the whole pattern gives an invalid time, so a date without a time
    // of day, such as 2027-03-29, is refused.
    if (!from.isValid())
        throw UsageError(QStringLiteral("--from: expected YYYY-MM-DDTHH:MM:SS, a local time"));
    return from;
}

// The file read and checked; nothing when it cannot be, with the reason printed.
std::optional<schedule::Schedule> loadedOrReport(const QString& verb, const QString& path)
{
    const schedule::LoadResult loaded = schedule::loadFile(path);
    if (loaded)
        return loaded.schedule;
    // The path is put in front only when the fault belongs to a line of the file; otherwise the
    // message stands by itself.
    const QString where = loaded.line > 0 ? path + QStringLiteral(": ") : QString();
    printError(QStringLiteral("tessara-ctl schedule %1: %2%3").arg(verb, where, loaded.message()));
    return std::nullopt;
}

// Lists the firings from the start time over the given number of days, as text lines or one JSON
// array. A schedule file that exists but does not load ends with ExitPortError and prints no list.
int runNext(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("days"), QStringLiteral("How many days ahead (default 7)."), QStringLiteral("N")},
        {QStringLiteral("from"), QStringLiteral("Start there instead of now (local time)."),
            QStringLiteral("YYYY-MM-DDTHH:MM:SS")},
        {QStringLiteral("json"), QStringLiteral("One JSON array of objects.")},
    });
    addDataDirOption(parser);
    parseOrThrow(parser, QStringLiteral("schedule next"), arguments);
    positionals(parser, 0, QStringLiteral("no arguments"));
    const int days = parser.isSet(QStringLiteral("days"))
        ? static_cast<int>(numberOrThrow(parser.value(QStringLiteral("days")), 1, kMaxDays, QStringLiteral("--days")))
        : kDefaultDays;
    const QDateTime from = fromOrThrow(parser);
    const QString path = schedule::scheduleFile(dataDirOrThrow(parser));
    const bool json = parser.isSet(QStringLiteral("json"));
    std::vector<schedule::Firing> firings;
    // A missing file is not a failure: it is mentioned, the list stays empty and the verb ends
    // with ExitOk. With --json the output is then still a valid "[]".
    if (QFileInfo::exists(path)) {
        const std::optional<schedule::Schedule> loaded = loadedOrReport(QStringLiteral("next"), path);
        if (!loaded)
            return ExitPortError;
        // addDays moves by calendar days, not by 24-hour steps, so a window that starts at 07:30
        // also ends at 07:30 when the clocks change in between.
        firings = loaded->firings(from, from.addDays(days));
    } else {
        printError(QStringLiteral("tessara-ctl schedule next: no schedule: %1 does not exist").arg(path));
    }
    QJsonArray list;
    for (const schedule::Firing& f : firings) {
        if (json) {
            QJsonObject entry{{QStringLiteral("time"), localText(f.local)}, {QStringLiteral("action"), f.action},
                {QStringLiteral("summary"), f.summary}};
            // The key is present only on a conflict, so a reader must take its absence as false.
            if (f.conflict)
                entry.insert(QStringLiteral("conflict"), true);
            list.append(entry);
            continue;
        }
        QStringList columns{localText(f.local), f.action, f.summary};
        // A firing in conflict stays in the list and is marked, so that the user can see what will
        // not run.
        if (f.conflict)
            columns << QStringLiteral("(conflict: skipped)");
        printLine(columns.join(QStringLiteral("  ")));
    }
    // Printed after the loop as a single document, since separate objects on separate lines would
    // not form an array.
    if (json)
        printLine(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    return ExitOk;
}

// Works on the named file alone, with no data directory option, so a schedule can be tried out
// before it is imported.
int runCheck(const QStringList& arguments)
{
    QCommandLineParser parser;
    parseOrThrow(parser, QStringLiteral("schedule check"), arguments);
    const QString path = positionals(parser, 1, QStringLiteral("one FILE")).front();
    const std::optional<schedule::Schedule> loaded = loadedOrReport(QStringLiteral("check"), path);
    if (!loaded)
        return ExitPortError;
    printLine(QStringLiteral("%1: %2 events, no fault").arg(path).arg(loaded->eventCount()));
    return ExitOk;
}

// Reads, checks and only then replaces, so a file that fails to load never reaches the data
// directory. The last step tells a running program, if there is one.
int runImport(const QStringList& arguments)
{
    QCommandLineParser parser;
    addDataDirOption(parser);
    parseOrThrow(parser, QStringLiteral("schedule import"), arguments);
    const QString path = positionals(parser, 1, QStringLiteral("one FILE")).front();
    const files::DataDir dataDir = dataDirOrThrow(parser);
    const QString target = schedule::scheduleFile(dataDir);
    const files::ReadResult file = files::readFile(path);
    // Two cases meet here: a read that failed, and a file that is not there. file.exists tells
    // them apart, and the missing file gets a message written here, as file.error is used only
    // when the file exists.
    if (!file || !file.exists) {
        printError(QStringLiteral("tessara-ctl schedule import: cannot read ")
            + (file.exists ? file.error : path + QStringLiteral(": No such file or directory")));
        return ExitPortError;
    }
    // The check runs on the bytes already read, and the same bytes are written below. Reading the
    // path a second time could store content that was never checked.
    const schedule::LoadResult loaded = schedule::load(file.bytes);
    if (!loaded) {
        printError(
            QStringLiteral("tessara-ctl schedule import: %1: %2; %3 is as it was").arg(path, loaded.message(), target));
        return ExitPortError;
    }
    if (const files::WriteResult written = files::replaceFile(target, file.bytes); !written) {
        printError(QStringLiteral("tessara-ctl schedule import: cannot write %1; the old file is as it was")
                       .arg(written.error));
        return ExitPortError;
    }
    printLine(QStringLiteral("%1: %2 events").arg(target).arg(loaded.schedule->eventCount()));
    // A program holding the data directory reads the new file now; its own check (which also
    // knows the product's sources) may still refuse it and keep the schedule it had.
    files::DataDirLock probe(dataDir.path());
    // Getting the lock means that no other program holds the directory, so there is nobody to
    // tell. Otherwise the running program is asked to reload, and its answer becomes the exit code
    // although the file has already been replaced.
    if (probe.acquire())
        return ExitOk;
    return askInstance({QStringLiteral("schedule reload")});
}

int runSchedule(const QStringList& arguments)
{
    // Each form parses its own options. It receives the arguments after its name, so "next --days
    // 3" reaches runNext as "--days 3".
    static const std::pair<const char*, int (*)(const QStringList&)> kSubverbs[]
        = {{"next", runNext}, {"check", runCheck}, {"import", runImport}};
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("expected next, check or import"));
    if (arguments.front().startsWith(u'-')) { // --help, or an option before the form
        QCommandLineParser parser;
        // This parser has no options of the verb's own, so something like --days before the form
        // is not accepted as if it belonged to next.
        parseOrThrow(parser, QStringLiteral("schedule"), arguments);
        throw UsageError(QStringLiteral("expected next, check or import"));
    }
    for (const auto& [name, run] : kSubverbs) {
        if (arguments.front() == QLatin1String(name))
            return run(arguments.mid(1));
    }
    // Names are compared exactly, with case, so "Next" ends here and is quoted back in the
    // message.
    throw UsageError(QStringLiteral("\"%1\": expected next, check or import").arg(arguments.front()));
}

} // namespace

std::vector<Verb> scheduleVerbs()
{
    // One verb with three forms, each on a line of its own under the first.
    return {{QStringLiteral("schedule"),
        QStringLiteral("schedule next [--days N] [--from YYYY-MM-DDTHH:MM:SS] [--json] [--data-dir DIR]\n"
                       "              schedule check FILE\n"
                       "              schedule import FILE [--data-dir DIR]"),
        runSchedule}};
}

} // namespace tessara::cli
