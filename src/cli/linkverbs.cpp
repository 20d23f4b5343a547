// tessara-ctl frame, data-frame: the splicing boxes' two frame shapes; ports: the COM numbers.

#include "cli/clicommon.h"

#include "core/files/settings.h"
#include "core/link/frames.h"
#include "core/link/porttable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessara::cli {

namespace {

const QString kRegionOption = QStringLiteral("region");
const QString kDataOption = QStringLiteral("data");

link::Bytes dataBytes(const QCommandLineParser& parser)
{
    return parser.isSet(kDataOption) ? byteListOrThrow(parser.value(kDataOption), QStringLiteral("a data byte"))
                                     : link::Bytes{};
}

std::array<std::uint8_t, 6> regionBytes(const QCommandLineParser& parser)
{
    std::array<std::uint8_t, 6> bytes{};
    if (!parser.isSet(kRegionOption))
        return bytes;
    const link::Bytes values = byteListOrThrow(parser.value(kRegionOption), QStringLiteral("a region value"));
    if (values.size() != bytes.size())
        throw UsageError(QStringLiteral("--region takes six values: TOP,LEFT,BOTTOM,RIGHT,ROWS,COLS"));
    std::copy(values.begin(), values.end(), bytes.begin());
    return bytes;
}

int runFrame(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {kRegionOption, QStringLiteral("Region bytes 5 to 10."), QStringLiteral("T,L,B,R,ROWS,COLS")},
        {kDataOption, QStringLiteral("Data bytes (missing ones are 0)."), QStringLiteral("B0,B1,...")},
    });
    addSendOptions(parser);
    parseOrThrow(parser, QStringLiteral("frame"), arguments);
    const auto code = static_cast<std::uint8_t>(
        numberOrThrow(positionals(parser, 1, QStringLiteral("CODE"))[0], 0, 255, QStringLiteral("CODE")));
    const auto region = regionBytes(parser);
    const link::Bytes data = dataBytes(parser);
    if (std::cmp_greater(data.size(), link::commandDataLength(code)))
        throw UsageError(
            QStringLiteral("a frame of this code carries at most %1 data bytes").arg(link::commandDataLength(code)));
    link::PlanBuilder builder(link::OpenPorts::only(link::PortRole::Bus), delayIndexOrThrow(parser));
    builder.SendCommand(code, std::span<const std::uint8_t, 6>(region), data);
    builder.regionPause();
    return printOrSend(parser, builder.plan());
}

int runDataFrame(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOption({kDataOption, QStringLiteral("Data bytes."), QStringLiteral("B0,B1,...")});
    addSendOptions(parser);
    parseOrThrow(parser, QStringLiteral("data-frame"), arguments);
    const QStringList args = positionals(parser, 2, QStringLiteral("CODE ADDRESS"));
    const auto code = static_cast<std::uint8_t>(numberOrThrow(args[0], 0, 255, QStringLiteral("CODE")));
    const auto address = static_cast<std::uint8_t>(numberOrThrow(args[1], 0, 255, QStringLiteral("ADDRESS")));
    const link::Bytes data = dataBytes(parser);
    if (std::cmp_greater(data.size(), link::kMaxDataFrameBytes))
        throw UsageError(QStringLiteral("a data frame carries at most %1 data bytes").arg(link::kMaxDataFrameBytes));
    link::PlanBuilder builder(link::OpenPorts::only(link::PortRole::Bus), delayIndexOrThrow(parser));
    builder.SendDataFrame(code, address, data);
    builder.panelPause();
    return printOrSend(parser, builder.plan());
}

// The machine's ports as the program numbers them, with the settings file's Ports section.
int runPorts(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON array of objects."));
    parser.addOption(json);
    addDataDirOption(parser);
    parseOrThrow(parser, QStringLiteral("ports"), arguments);
    positionals(parser, 0, QStringLiteral("no arguments"));
    files::Settings settings(dataDirOrThrow(parser).settingsFile());
    if (!settings.load()) {
        printError(QStringLiteral("cannot read ") + settings.error());
        return ExitPortError;
    }
    link::PortTable table;
    table.setExplicitMap(settings.portMap());
    table.refresh();
    QJsonArray list;
    for (const auto& entry : table.entries()) {
        const bool mapped = table.explicitMap().contains(entry.comNumber);
        const QString device = QString::fromStdString(entry.device);
        const QString description = QString::fromStdString(table.descriptionOf(entry.device));
        if (parser.isSet(json)) {
            list.append(QJsonObject{{QStringLiteral("com"), entry.comNumber}, {QStringLiteral("device"), device},
                {QStringLiteral("description"), description}, {QStringLiteral("mapped"), mapped}});
            continue;
        }
        QStringList columns{QString::fromStdString(link::comName(entry.comNumber)), device};
        if (!description.isEmpty())
            columns << description;
        if (mapped)
            columns << QStringLiteral("(mapped in the settings file)");
        printLine(columns.join(QStringLiteral("  ")));
    }
    if (parser.isSet(json))
        printLine(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    return ExitOk;
}

} // namespace

std::vector<Verb> linkVerbs()
{
    return {
        {QStringLiteral("frame"), QStringLiteral("frame CODE [--region T,L,B,R,ROWS,COLS] [--data B0,...]"), runFrame},
        {QStringLiteral("data-frame"), QStringLiteral("data-frame CODE ADDRESS [--data B0,...]"), runDataFrame},
        {QStringLiteral("ports"), QStringLiteral("ports [--json] [--data-dir DIR]"), runPorts},
    };
}

} // namespace tessara::cli
