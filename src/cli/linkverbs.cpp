// tessara-ctl frame, data-frame: the splicing boxes' two frame shapes; ports: the COM numbers;
// decode: what bytes mean.

#include "cli/clicommon.h"

#include "core/files/settings.h"
#include "core/files/wallscene.h"
#include "core/link/frames.h"
#include "core/link/porttable.h"
#include "core/matrix/switcherdecode.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessara::cli {

namespace {

const QString kRegionOption = QStringLiteral("region");
const QString kDataOption = QStringLiteral("data");
const QString kRawOption = QStringLiteral("raw");

// Without --data the list is empty, which both frame verbs accept.
link::Bytes dataBytes(const QCommandLineParser& parser)
{
    return parser.isSet(kDataOption) ? byteListOrThrow(parser.value(kDataOption), QStringLiteral("a data byte"))
                                     : link::Bytes{};
}

// Why no wall can have this region ("" when one can): 1 to 16 rows and columns, the corners
// inside them, top above bottom and left before right. The scene codes carry the scene number
// in place of the top, so theirs is not checked.
QString regionFault(std::uint8_t code, const std::array<std::uint8_t, 6>& b)
{
    // Widened to int in the order of --region: top, left, bottom, right, rows, columns.
    const int top = b[0], left = b[1], bottom = b[2], right = b[3], rows = b[4], columns = b[5];
    const bool scene = code == link::kCodeSceneRecall || code == link::kCodeSceneStore;
    // The size is checked first, since the corners are measured against it next.
    if (rows < 1 || rows > files::kMaxWallRows || columns < 1 || columns > files::kMaxWallColumns)
        return QStringLiteral("a wall has 1 to %1 rows and 1 to %2 columns, not %3 x %4")
            .arg(files::kMaxWallRows)
            .arg(files::kMaxWallColumns)
            .arg(rows)
            .arg(columns);
    // Corners count from 0, so a wall of 2 rows allows a bottom of 0 or 1. Top and left need no
    // such test: the next check keeps them at or before a bottom and right already known to be
    // inside.
    if (bottom >= rows || right >= columns)
        return QStringLiteral("bottom %1 and right %2 must lie inside the %3 x %4 wall (0-based)")
            .arg(bottom)
            .arg(right)
            .arg(rows)
            .arg(columns);
    // A scene recall may carry 20 in the top byte with a bottom of 1 and still pass; for other
    // codes that is a fault. Equal corners are fine: they mean a single row or column.
    if ((!scene && top > bottom) || left > right)
        return QStringLiteral("top %1 and left %2 must not come after bottom %3 and right %4")
            .arg(top)
            .arg(left)
            .arg(bottom)
            .arg(right);
    return {};
}

// The region bytes; without --raw only a region a wall can have, so a frame no box can read
// is not sent by mistake.
std::array<std::uint8_t, 6> regionBytes(const QCommandLineParser& parser, std::uint8_t code)
{
    // Starts as six zeros, which is what --raw without --region sends.
    std::array<std::uint8_t, 6> bytes{};
    if (parser.isSet(kRegionOption)) {
        const link::Bytes values = byteListOrThrow(parser.value(kRegionOption), QStringLiteral("a region value"));
        // Holds with --raw too: that option lifts the limits on the values, not the count of six.
        if (values.size() != bytes.size())
            throw UsageError(QStringLiteral("--region takes six values: TOP,LEFT,BOTTOM,RIGHT,ROWS,COLS"));
        std::copy(values.begin(), values.end(), bytes.begin());
    } else if (!parser.isSet(kRawOption)) {
        throw UsageError(QStringLiteral("--region T,L,B,R,ROWS,COLS is needed (or --raw for six zero bytes)"));
    }
    // Six zero bytes are a fault as well (0 rows), so --raw has to be looked at here and not only
    // where the option is missing.
    if (const QString fault = regionFault(code, bytes); !fault.isEmpty() && !parser.isSet(kRawOption))
        throw UsageError(QStringLiteral("--region: %1 (--raw sends it anyway)").arg(fault));
    return bytes;
}

int runFrame(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {kRegionOption, QStringLiteral("Region bytes 5 to 10."), QStringLiteral("T,L,B,R,ROWS,COLS")},
        {kDataOption, QStringLiteral("Data bytes (missing ones are 0)."), QStringLiteral("B0,B1,...")},
        {kRawOption, QStringLiteral("Take the region bytes as given, even ones no wall can have.")},
    });
    addSendOptions(parser);
    parseOrThrow(parser, QStringLiteral("frame"), arguments);
    // Decimal or 0x hexadecimal; the limit of 255 keeps the cast to a byte exact.
    const auto code = static_cast<std::uint8_t>(
        numberOrThrow(positionals(parser, 1, QStringLiteral("CODE"))[0], 0, 255, QStringLiteral("CODE")));
    const auto region = regionBytes(parser, code);
    const link::Bytes data = dataBytes(parser);
    // Too many bytes are refused here rather than cut, as the limit depends on the code.
    // std::cmp_greater compares by value even if one side is signed and the other is not.
    if (std::cmp_greater(data.size(), link::commandDataLength(code)))
        throw UsageError(
            QStringLiteral("a frame of this code carries at most %1 data bytes").arg(link::commandDataLength(code)));
    // Only the bus is open to the builder, as the boxes listen there. That also fits --instance,
    // which refuses steps for another port.
    link::PlanBuilder builder(link::OpenPorts::only(link::PortRole::Bus), delayIndexOrThrow(parser));
    builder.SendCommand(code, std::span<const std::uint8_t, 6>(region), data);
    // Follows the frame, so the plan ends with the pause a region command needs. Its length comes
    // from the delay index.
    builder.regionPause();
    return printOrSend(parser, builder.plan());
}

// Like runFrame, but the frame goes to one address instead of a region, so there is no wall size
// to check and no --raw.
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
    // One limit for every code here, unlike the per-code length of runFrame.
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
    const link::PortTable table = portTableOf(settings);
    QJsonArray list;
    for (const auto& entry : table.entries()) {
        // Tells a number set by hand in the settings from one the table gave out itself.
        const bool mapped = table.explicitMap().contains(entry.comNumber);
        const QString device = QString::fromStdString(entry.device);
        // The virtual wall is no device of the machine, so its description is supplied here.
        const QString description = entry.device == link::kVirtualDevice
            ? QStringLiteral("virtual wall")
            : QString::fromStdString(table.descriptionOf(entry.device));
        // JSON entries are only gathered in the loop, to come out as one array.
        if (parser.isSet(json)) {
            list.append(QJsonObject{{QStringLiteral("com"), entry.comNumber}, {QStringLiteral("device"), device},
                {QStringLiteral("description"), description}, {QStringLiteral("mapped"), mapped}});
            continue;
        }
        QStringList columns{QString::fromStdString(link::comName(entry.comNumber)), device};
        // Left out when empty, so a line may have two to four columns; scripts should use --json,
        // where the fields are fixed.
        if (!description.isEmpty())
            columns << description;
        if (mapped)
            columns << QStringLiteral("(mapped in the settings file)");
        printLine(columns.join(QStringLiteral("  ")));
    }
    // With no ports this still prints "[]", where the plain form prints nothing.
    if (parser.isSet(json))
        printLine(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    return ExitOk;
}

const QString kJsonOption = QStringLiteral("json");
// The same option name as in the send options but another meaning: here it takes a role, not a COM
// number. A verb that calls addSendOptions must not add this one too.
const QString kPortOption = QStringLiteral("port");

// Defaults to the bus. The match is exact, so "BUS" is refused.
link::PortRole portRoleOrThrow(const QCommandLineParser& parser)
{
    const QString port = parser.isSet(kPortOption) ? parser.value(kPortOption) : QStringLiteral("bus");
    static const std::pair<const char*, link::PortRole> kRoles[] = {{"bus", link::PortRole::Bus},
        {"av", link::PortRole::AvMatrix}, {"vga", link::PortRole::VgaMatrix}, {"hdmi", link::PortRole::HdmiMatrix}};
    for (const auto& [name, role] : kRoles) {
        if (port == QLatin1String(name))
            return role;
    }
    throw UsageError(QStringLiteral("--port is bus, av, vga or hdmi"));
}

QJsonObject toJson(const link::Decoded& d)
{
    // Indexed by the value of DecodedKind: the order here must follow the enum, and a new kind
    // needs its name added or the lookup runs past the end.
    static const char* const kKinds[] = {"command", "data-frame", "switcher", "raw"};
    QJsonObject object{{QStringLiteral("kind"), QLatin1String(kKinds[int(d.kind)])},
        {QStringLiteral("hex"), QString::fromStdString(link::hexText(d.bytes))},
        {QStringLiteral("name"), QString::fromStdString(d.name)},
        {QStringLiteral("meaning"), QString::fromStdString(d.meaning)}};
    // Switcher commands and raw bytes have no frame fields, so these keys are absent for them
    // rather than empty. A reader should look at "kind" first.
    if (d.kind == link::DecodedKind::Command || d.kind == link::DecodedKind::DataFrame) {
        object.insert(QStringLiteral("code"), d.code);
        object.insert(QStringLiteral("known"), d.known != nullptr);
        QJsonArray data;
        for (const auto b : d.data)
            data.append(b);
        object.insert(QStringLiteral("data"), data);
    }
    // Present only when the decoder found a region; "scene" below works the same way.
    if (d.region) {
        const link::Region& r = *d.region;
        object.insert(QStringLiteral("region"), QJsonArray{r.top, r.left, r.bottom, r.right, r.rows, r.columns});
    }
    if (d.scene)
        object.insert(QStringLiteral("scene"), *d.scene);
    // A wrong checksum is reported, not refused: the bytes are still decoded and shown.
    if (d.kind == link::DecodedKind::DataFrame) {
        object.insert(QStringLiteral("address"), d.address);
        object.insert(QStringLiteral("checksumRight"), d.checksumRight);
    }
    return object;
}

int runDecode(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {kJsonOption, QStringLiteral("One JSON object per command.")},
        {kPortOption, QStringLiteral("The port the bytes went to: bus (default), av, vga or hdmi."),
            QStringLiteral("PORT")},
    });
    parseOrThrow(parser, QStringLiteral("decode"), arguments);
    const link::PortRole role = portRoleOrThrow(parser);
    // Joined with blanks, so bytes given as separate arguments or as one quoted text read the
    // same.
    QByteArray text = parser.positionalArguments().join(QLatin1Char(' ')).toLatin1();
    // Without arguments all of standard input is read before anything is decoded; on a terminal
    // this waits for the end of input.
    if (parser.positionalArguments().isEmpty()) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            throw UsageError(QStringLiteral("cannot read standard input"));
        text = in.readAll();
    }
    const auto bytes = link::parseHex(std::string_view(text.constData(), std::size_t(text.size())));
    if (!bytes)
        throw UsageError(QStringLiteral("the bytes must be hexadecimal, two digits each"));
    // The bytes may hold several commands, and the port's role decides how they are read. With
    // --json each one is an object on its own line, not part of an array as in ports.
    for (const link::Decoded& d : matrix::decodeStep(role, *bytes)) {
        if (parser.isSet(kJsonOption))
            printLine(QString::fromUtf8(QJsonDocument(toJson(d)).toJson(QJsonDocument::Compact)));
        else
            printLine(QStringLiteral("%1: %2  [%3]")
                          .arg(QString::fromStdString(d.name), QString::fromStdString(d.meaning),
                              QString::fromStdString(link::hexText(d.bytes))));
    }
    return ExitOk;
}

} // namespace

std::vector<Verb> linkVerbs()
{
    return {
        {QStringLiteral("frame"), QStringLiteral("frame CODE --region T,L,B,R,ROWS,COLS [--data B0,...] [--raw]"),
            runFrame},
        {QStringLiteral("data-frame"), QStringLiteral("data-frame CODE ADDRESS [--data B0,...]"), runDataFrame},
        {QStringLiteral("ports"), QStringLiteral("ports [--json] [--data-dir DIR]"), runPorts},
        {QStringLiteral("decode"),
            QStringLiteral("decode [HEX...] [--port bus|av|vga|hdmi] [--json] (stdin without HEX)"), runDecode},
    };
}

} // namespace tessara::cli
