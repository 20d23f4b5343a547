// tessara-ctl models, matrix, multi, av-address: the switcher catalogue and its commands.

#include "cli/clicommon.h"

#include "core/matrix/switching.h"
#include "core/session/storedstate.h"

namespace tessara::cli {

namespace {

// Option names are held without dashes, the form in which they are both registered with the parser
// and read back from it; firstOfOrThrow puts the dashes back in its message.
const QString kInputOption = QStringLiteral("input");
const QString kOutputOption = QStringLiteral("output");
const QString kPanelOption = QStringLiteral("panel");
const QString kOutputsOption = QStringLiteral("outputs");
const QString kPanelsOption = QStringLiteral("panels");
// addMatrixOptions walks this table to register the address options and contextOf walks it to read
// them, so a family's option is named in one place. The AV pair must stay first: runAvAddress
// takes kIdOptions[0] as its --av-id.
const std::array<std::pair<matrix::Family, QString>, matrix::kFamilyCount> kIdOptions{{
    {matrix::Family::Av, QStringLiteral("av-id")},
    {matrix::Family::Vga, QStringLiteral("vga-id")},
    {matrix::Family::Dvi, QStringLiteral("dvi-id")},
}};

// The size is passed along because a string_view need not end in a zero byte. The QString holds
// its own copy of the characters.
QString text(std::string_view view)
{
    return QString::fromLatin1(view.data(), static_cast<qsizetype>(view.size()));
}

// "type 71 (AKT_AV)".
QString modelName(int type)
{
    // Tested before the lookup, so type 255 gets this wording whatever the catalogue holds.
    if (type == matrix::kTerminatorType)
        return QStringLiteral("type 255 (the terminator)");
    // TYPE accepts any number from 0 to 255, so a type without a model must still be printable: it
    // is shown by its number alone.
    const auto model = matrix::modelOf(type);
    return model ? QStringLiteral("type %1 (%2)").arg(type).arg(text(model->name))
                 : QStringLiteral("type %1").arg(type);
}

// Puts a refusal into words for finish, which asks only when the result tests false. The type
// matters just to the messages that name the model.
QString reason(matrix::Refusal refusal, int type)
{
    // There is no default case, so a compiler that checks enum switches can point out a new
    // refusal that has no text yet.
    switch (refusal) {
    case matrix::Refusal::None:
        break;
    case matrix::Refusal::PortClosed:
        return QStringLiteral("the port for switcher commands is closed");
    case matrix::Refusal::NoCommand:
        return QStringLiteral("%1 has no switch command").arg(modelName(type));
    case matrix::Refusal::AddressOutOfRange:
        return QStringLiteral("%1 takes switcher addresses 0 to 99 only").arg(modelName(type));
    case matrix::Refusal::NoCommandForValues:
        return QStringLiteral("%1 has no command for this input, output and address").arg(modelName(type));
    case matrix::Refusal::NoOutput:
        return QStringLiteral("the output table has no entry for that panel (panels 1 to 100)");
    case matrix::Refusal::NoMultiCommand:
        return QStringLiteral("%1 has no multi-output command (types 44, 96 and 126 have one)").arg(modelName(type));
    case matrix::Refusal::NoAddressCommand:
        return QStringLiteral("%1 has no address command (SISO_AV, position 6, and HUIYU002_AV, position 9, have one)")
            .arg(modelName(type));
    }
    return QString();
}

// Registers what matrix and multi share. The address options carry the default "0", so contextOf
// can read their values without first asking whether they were given.
void addMatrixOptions(QCommandLineParser& parser)
{
    parser.addOption({kInputOption, QStringLiteral("Switcher input (0 to 65535)."), QStringLiteral("I")});
    for (const auto& [family, name] : kIdOptions)
        parser.addOption(
            {name, QStringLiteral("Text of the %1 address box (default 0).").arg(text(matrix::familyName(family))),
                QStringLiteral("TEXT"), QStringLiteral("0")});
    addSendOptions(parser); // with --data-dir: whose output table panels are looked up in
}

// The context of a dry run or a send on one port: no own-port box ticked, the bus open, the
// output table of the data directory.
matrix::MatrixContext contextOf(const QCommandLineParser& parser)
{
    matrix::MatrixContext context;
    files::Settings settings(dataDirOrThrow(parser).settingsFile());
    // Both matrix and multi build this context before they choose between outputs and panels, so a
    // settings file that fails to load stops the command even when explicit outputs are given.
    if (!settings.load())
        throw UsageError(QStringLiteral("cannot read %1").arg(settings.filePath()));
    context.outputs = session::readStoredState(settings).outputs;
    context.openPorts = link::OpenPorts::only(link::PortRole::Bus);
    context.delayIndex = delayIndexOrThrow(parser);
    // The texts are stored as typed and not parsed here.
    for (const auto& [family, name] : kIdOptions)
        context.row(family).addressText = parser.value(name);
    return context;
}

// The bounds admit any byte value, not just catalogued types. Type 255, for example, passes here,
// and a refusal further on is then worded by modelName as the terminator.
int typeOrThrow(const QCommandLineParser& parser)
{
    return static_cast<int>(
        numberOrThrow(positionals(parser, 1, QStringLiteral("TYPE"))[0], 0, 255, QStringLiteral("TYPE")));
}

std::uint16_t inputOrThrow(const QCommandLineParser& parser)
{
    // --input has no default, so its absence is reported by name here rather than as a bad number.
    // The range 0 to 65535 is that of uint16_t, so the cast below loses nothing.
    if (!parser.isSet(kInputOption))
        throw UsageError(QStringLiteral("--input I is required"));
    return static_cast<std::uint16_t>(numberOrThrow(parser.value(kInputOption), 0, 65535, QStringLiteral("--input")));
}

// Exactly one of two options.
bool firstOfOrThrow(const QCommandLineParser& parser, const QString& first, const QString& second)
{
    // Equal answers mean neither option or both. Past this test a false return means the second
    // option is set, so callers read its value without testing again.
    if (parser.isSet(first) == parser.isSet(second))
        throw UsageError(QStringLiteral("give exactly one of --%1 and --%2").arg(first, second));
    return parser.isSet(first);
}

// An empty text is an empty list.
std::vector<int> listOrThrow(const QString& text, long max, const QString& what)
{
    std::vector<int> values;
    // Giving --outputs "" still counts as setting the option, so it passes firstOfOrThrow and
    // arrives here as a list of no values instead of a number error.
    if (!text.isEmpty()) {
        for (const long value : numberListOrThrow(text, 0, max, what))
            values.push_back(static_cast<int>(value));
    }
    return values;
}

// Prints or sends the steps, each followed by the matrix pause; with nothing to send, says why.
int finish(const QCommandLineParser& parser, const matrix::SwitchResult& result, int type, const QString& verb)
{
    sendRequested(parser); // bad send options are bad usage, even when nothing would be sent
    // A refusal ends with an exit code of its own, apart from the usage errors that are thrown, so
    // a script can tell a command that does not exist from a mistyped one.
    if (!result) {
        printError(QStringLiteral("tessara-ctl %1: %2").arg(verb, reason(result.refusal, type)));
        return ExitNothingToSend;
    }
    // Only the bus is open in the plan, which matches the contexts built in this file and the port
    // that onBus gives its steps.
    link::PlanBuilder builder(link::OpenPorts::only(link::PortRole::Bus), delayIndexOrThrow(parser));
    // The pause follows the last step too: two steps give bytes, pause, bytes, pause.
    for (const auto& step : result.steps) {
        builder.sendBytes(step.port, step.bytes);
        builder.matrixPause();
    }
    return printOrSend(parser, builder.plan());
}

// A command built for an explicit output goes out on the bus like every command of a dry run.
matrix::SwitchResult onBus(std::vector<link::Bytes> commands, matrix::Refusal refusal)
{
    matrix::SwitchResult result;
    result.refusal = refusal;
    for (auto& bytes : commands) {
        // An empty command becomes no step, as otherwise finish would add a pause for something
        // that sends nothing. The refusal is carried over unchanged, so finish can still give the
        // reason.
        if (!bytes.empty())
            result.steps.push_back({link::PortRole::Bus, std::move(bytes)});
    }
    return result;
}

int runModels(const QStringList& arguments)
{
    QCommandLineParser parser;
    parseOrThrow(parser, QStringLiteral("models"), arguments);
    positionals(parser, 0, QStringLiteral("no arguments"));
    for (const matrix::Model& model : matrix::allModels()) {
        // The number is filled in first and the three texts in one call, so a percent sign
        // followed by a digit inside a name or label is not taken for a placeholder.
        printLine(QStringLiteral("%1 %2 %3 %4")
                      .arg(model.typeNumber)
                      .arg(text(matrix::familyName(model.family)), text(model.name), text(model.label)));
    }
    return ExitOk;
}

// Takes one of two routes to finish. With --output the command is built directly and wrapped by
// onBus; with --panel, routeToPanel works from the context, which holds the output table read from
// the settings.
int runMatrix(const QStringList& arguments)
{
    QCommandLineParser parser;
    addMatrixOptions(parser);
    parser.addOption({kOutputOption, QStringLiteral("Switcher output (0 to 32767)."), QStringLiteral("O")});
    parser.addOption({kPanelOption, QStringLiteral("Panel number; 0 gives output 0."), QStringLiteral("P")});
    parseOrThrow(parser, QStringLiteral("matrix"), arguments);
    const int type = typeOrThrow(parser);
    const std::uint16_t input = inputOrThrow(parser);
    const matrix::MatrixContext context = contextOf(parser);
    if (firstOfOrThrow(parser, kOutputOption, kPanelOption)) {
        const int output = static_cast<int>(numberOrThrow(
            parser.value(kOutputOption), 0, matrix::MatrixOutputTable::kMaxOutput, QStringLiteral("--output")));
        auto built = matrix::switchCommand(type, context.addresses(), input, output);
        // Moving the bytes out leaves built.refusal intact, so both can be taken from the same
        // result in one call.
        return finish(parser, onBus({std::move(built.bytes)}, built.refusal), type, QStringLiteral("matrix"));
    }
    // The range is wider than the panels 1 to 100 that the refusal text speaks of, so panel 101 is
    // not a usage error here but is left to routeToPanel.
    const int panel = static_cast<int>(numberOrThrow(parser.value(kPanelOption), 0, 65535, QStringLiteral("--panel")));
    return finish(parser, matrix::routeToPanel(context, type, input, panel), type, QStringLiteral("matrix"));
}

int runMulti(const QStringList& arguments)
{
    QCommandLineParser parser;
    addMatrixOptions(parser);
    parser.addOption({kOutputsOption, QStringLiteral("Switcher outputs; \"\" for none."), QStringLiteral("O1,O2,...")});
    parser.addOption({kPanelsOption, QStringLiteral("Panel numbers; \"\" for none."), QStringLiteral("P1,P2,...")});
    parseOrThrow(parser, QStringLiteral("multi"), arguments);
    const int type = typeOrThrow(parser);
    const std::uint16_t input = inputOrThrow(parser);
    const matrix::MatrixContext context = contextOf(parser);
    if (firstOfOrThrow(parser, kOutputsOption, kPanelsOption)) {
        // The list is checked before the type is, so a malformed --outputs is a usage error even
        // for a type without a multi-output command.
        const auto outputs = listOrThrow(
            parser.value(kOutputsOption), matrix::MatrixOutputTable::kMaxOutput, QStringLiteral("an output"));
        // multiOutputCommands is not given the type, so the type has to be tested here. Without
        // the command, an empty list goes to onBus together with the refusal that explains it.
        const bool has = matrix::hasMultiOutputCommand(type);
        return finish(parser,
            onBus(has ? matrix::multiOutputCommands(input, outputs) : std::vector<link::Bytes>{},
                has ? matrix::Refusal::None : matrix::Refusal::NoMultiCommand),
            type, QStringLiteral("multi"));
    }
    const auto panels = listOrThrow(parser.value(kPanelsOption), 65535, QStringLiteral("a panel"));
    return finish(parser, matrix::routeToPanels(context, type, input, panels), type, QStringLiteral("multi"));
}

// Takes a position in the AV model list, not a type number as matrix and multi do. It fills its
// context by hand instead of through contextOf, because no output table is needed.
int runAvAddress(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOption({kIdOptions[0].second, QStringLiteral("Text of the AV address box (default 0)."),
        QStringLiteral("TEXT"), QStringLiteral("0")});
    addSendOptions(parser);
    parseOrThrow(parser, QStringLiteral("av-address"), arguments);
    // Positions count from 0, so the last one is the size less one: a list of ten models takes 0
    // to 9.
    const auto last = static_cast<long>(matrix::modelList(matrix::Family::Av).size()) - 1;
    const int position = static_cast<int>(
        numberOrThrow(positionals(parser, 1, QStringLiteral("POSITION"))[0], 0, last, QStringLiteral("POSITION")));
    matrix::MatrixContext context;
    context.openPorts = link::OpenPorts::only(link::PortRole::Bus);
    context.row(matrix::Family::Av) = {position, parser.value(kIdOptions[0].second), false};
    // The type number is wanted only for the wording of a refusal. The dereference relies on the
    // position having been held within the AV list above.
    return finish(parser, matrix::setAvSwitcherAddress(context), *matrix::typeNumberOf(matrix::Family::Av, position),
        QStringLiteral("av-address"));
}

} // namespace

// Each entry joins the verb, its usage text and the function that runs it. The usage text is
// written by hand, so a changed option must be changed here as well.
std::vector<Verb> matrixVerbs()
{
    return {
        {QStringLiteral("models"), QStringLiteral("models"), runModels},
        {QStringLiteral("matrix"),
            QStringLiteral(
                "matrix TYPE --input I (--output O | --panel P) [--av-id TEXT] [--vga-id TEXT] [--dvi-id TEXT] "
                "[--data-dir DIR]"),
            runMatrix},
        {QStringLiteral("multi"),
            QStringLiteral("multi TYPE --input I (--outputs O1,O2,... | --panels P1,P2,...) [--data-dir DIR]"),
            runMulti},
        {QStringLiteral("av-address"), QStringLiteral("av-address POSITION [--av-id TEXT]"), runAvAddress},
    };
}

} // namespace tessara::cli
