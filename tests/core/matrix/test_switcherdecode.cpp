// Reading switcher commands back: every model of the catalogue, the multi-output command, the
// bus carrying switcher commands, and bytes no model sends.

#include "core/matrix/switcherdecode.h"

#include "core/matrix/commands.h"

#include <QStringList>
#include <QTest>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <span>

using namespace tessara;
using namespace tessara::matrix;
using link::DecodedKind;
using link::PortRole;

namespace {

// Checks the reader that turns switcher bytes back into models, input, outputs and address. One
// set of tests builds commands from the catalogue, decodes them and builds them again from what
// was read. Another compares matchSwitcher with Reference, a slow search that collects candidate
// values from the bytes and tries them on the models. compareWithReference joins the two searches
// by putting both results into words. The remaining tests cover bus streams, the multi-output
// command and bytes that match nothing.
PortRole portOf(Family family)
{
    switch (family) {
    case Family::Av:
        return PortRole::AvMatrix;
    case Family::Vga:
        return PortRole::VgaMatrix;
    case Family::Dvi:
        // DVI leaves the switch and takes the return below, which also gives the function a result
        // on every path.
        break;
    }
    return PortRole::HdmiMatrix;
}

// The reading the search must give, found the slow way: every model's command built for every
// candidate value, in the candidates' order, and compared.
class Reference {
public:
    // The order in which candidates are added decides which reading wins, so it must not be
    // changed on its own. For the two characters "12" the list becomes 0, 1, 2, 12, 49, 50: the
    // fixed values, the digit runs by width, then the raw bytes, with repeats dropped.
    explicit Reference(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes.begin(), bytes.end())
    {
        add(0);
        add(1);
        const auto isDigit = [](std::uint8_t b) { return b >= '0' && b <= '9'; };
        for (std::size_t width = 1; width <= 3; ++width) {
            // Adding the width before comparing avoids an unsigned underflow when the bytes are
            // fewer than the width, and keeps subspan inside the data.
            for (std::size_t at = 0; at + width <= bytes.size(); ++at) {
                const auto window = bytes.subspan(at, width);
                if (std::ranges::all_of(window, isDigit))
                    add(std::accumulate(
                        window.begin(), window.end(), 0, [](int v, std::uint8_t b) { return v * 10 + b - '0'; }));
            }
        }
        for (const auto b : bytes) {
            // A small byte offers itself and the next number, so byte 04 also stands for 5 in a
            // command that sends a value less one.
            if (b < 0x30) {
                add(b);
                add(b + 1);
            }
        }
        for (const auto b : bytes) {
            // This undoes a value sent as a single character counted from '0', including those
            // past '9': byte 3C gives 12.
            if (b >= 0x30 && b < 0x80)
                add(b - 0x30);
        }
        for (const auto b : bytes)
            add(b);
    }

    // Tries the preferred models first, then the whole catalogue, and the multi-output form last.
    // The first stage that finds something ends the search, so with a preferred match other models
    // sending the same bytes are not listed.
    std::optional<SwitcherMatch> match(std::optional<Family> family, std::span<const int> preferred) const
    {
        // Empty bytes must stop here. A model without a command also builds empty bytes, so each
        // such model would otherwise seem to match.
        if (m_bytes.empty())
            return std::nullopt;
        if (auto found = among(family, preferred))
            return found;
        std::vector<int> all;
        for (const Model& model : allModels())
            all.push_back(model.typeNumber);
        if (auto found = among(family, all))
            return found;
        return multiOutput(family);
    }

private:
    void add(int v)
    {
        // Repeats do not use up the 20 places. Once the list is full, later candidates are
        // dropped, and these are mostly the raw bytes.
        if (m_values.size() < 20 && !std::ranges::count(m_values, v))
            m_values.push_back(v);
    }

    [[nodiscard]] bool sends(int type, int address, int input, int output) const
    {
        // One address is used for all three families, so the caller need not know which of them
        // the model reads.
        return switchCommand(type, {address, address, address}, std::uint16_t(input), output).bytes == m_bytes;
    }

    // The first model that fits fixes the input, output and address. Later models are added only
    // if they send the same bytes for exactly those values. If they need other values they are
    // left out, even though they could send the bytes.
    std::optional<SwitcherMatch> among(std::optional<Family> family, std::span<const int> types) const
    {
        std::optional<SwitcherMatch> found;
        for (const int type : types) {
            const auto model = modelOf(type);
            // Type numbers missing from the catalogue are skipped. Without a requested family,
            // models of different families may end up in one result, whose family stays that of
            // the first.
            if (!model || (family && model->family != *family))
                continue;
            if (found) {
                // A type number listed twice among the preferred ones must appear once in the
                // result.
                if (!std::ranges::count(found->typeNumbers, type)
                    && sends(type, found->address, found->input, found->outputs.front()))
                    found->typeNumbers.push_back(type);
                continue;
            }
            found = first(type, model->family);
        }
        return found;
    }

    std::optional<SwitcherMatch> first(int type, Family family) const
    {
        // Addresses come from the first six candidates, while input and output use the whole list.
        // That bounds the work at 6 * 20 * 20 = 2400 commands for a model. The output changes
        // fastest, so it decides between equal readings first.
        for (const int address : std::span(m_values).first(std::min<std::size_t>(m_values.size(), 6))) {
            for (const int input : m_values) {
                for (const int output : m_values) {
                    // Input 0 is never reported. Testing it first also saves building the command.
                    if (input >= 1 && sends(type, address, input, output))
                        return SwitcherMatch{family, {type}, input, {output}, address};
                }
            }
        }
        return std::nullopt;
    }

    // Reads text such as "7V3,12,150." as input 7 to outputs 3, 12 and 150. The text names no
    // model, so the result lists each catalogue model that has this command, within the family if
    // one is given.
    std::optional<SwitcherMatch> multiOutput(std::optional<Family> family) const
    {
        // Latin-1 maps every byte to one character, so arbitrary bytes convert without loss.
        const QString text
            = QString::fromLatin1(reinterpret_cast<const char*>(m_bytes.data()), qsizetype(m_bytes.size()));
        // The last character is cut before it is known to be the full stop. The next test looks at
        // the uncut text.
        const QStringList parts = text.chopped(1).split(QLatin1Char('V'));
        bool ok = false;
        SwitcherMatch found;
        // The order of the tests matters: parts[0] is read only once there are known to be two
        // parts. The input is stored in the result in the same expression, and a text that is no
        // number gives 0 and is refused.
        if (!text.endsWith(QLatin1Char('.')) || parts.size() != 2 || (found.input = parts[0].toInt(&ok)) < 1 || !ok)
            return std::nullopt;
        // An empty part counts as a failed number, so "1V." and "1V2,,3." give no match at all,
        // not a shorter list.
        for (const QString& output : parts[1].split(QLatin1Char(','))) {
            found.outputs.push_back(output.toInt(&ok));
            if (!ok)
                return std::nullopt;
        }
        for (const Model& model : allModels()) {
            if (model.multiOutput && (!family || model.family == *family)) {
                // Without a requested family this is overwritten in every round, so the family of
                // the last such model in the catalogue remains.
                found.family = model.family;
                found.typeNumbers.push_back(model.typeNumber);
            }
        }
        return found.typeNumbers.empty() ? std::nullopt : std::optional(found);
    }

    link::Bytes m_bytes;
    // Distinct candidates in order of preference. Input, output and address are all drawn from
    // this one list.
    std::vector<int> m_values;
};

#if defined(__SANITIZE_ADDRESS__)
// Set when the compiler announces AddressSanitizer. sameAsTryingEveryCommand then spreads the
// models over its rows.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Writes out every field of a match, so that equal texts mean equal readings. The order of the
// models and outputs counts as well.
QString described(const std::optional<SwitcherMatch>& m)
{
    if (!m)
        return QStringLiteral("nothing");
    QStringList types;
    for (const int type : m->typeNumbers)
        types << QString::number(type);
    QStringList outputs;
    for (const int output : m->outputs)
        outputs << QString::number(output);
    return QStringLiteral("family %1, models %2, input %3, outputs %4, address %5")
        .arg(indexOf(m->family))
        .arg(types.join(u','))
        .arg(m->input)
        .arg(outputs.join(u','))
        .arg(m->address);
}

// Both readings, in words: a difference shows which part differs.
void compareWithReference(
    std::span<const std::uint8_t> bytes, std::optional<Family> family, std::span<const int> preferred)
{
    const QString read = described(matchSwitcher(bytes, family, preferred));
    const QString expected = described(Reference(bytes).match(family, preferred));
    // QFAIL returns from this helper only, not from the test that called it. Callers that loop
    // therefore have to ask QTest::currentTestFailed().
    if (read != expected)
        QFAIL(qPrintable(QString::fromStdString(link::hexText(bytes)) + QStringLiteral(": read ") + read
            + QStringLiteral(", expected ") + expected));
}
} // namespace

class TestSwitcherDecode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyModelsCommandNamesItsInputAndOutput_data();
    void everyModelsCommandNamesItsInputAndOutput();
    void multiOutputCommand();
    void switcherCommandOnTheBus();
    void bytesNoModelSends();
    void sameAsTryingEveryCommand_data();
    void sameAsTryingEveryCommand();
    void strayBytesSameAsTryingEveryCommand();
};

void TestSwitcherDecode::everyModelsCommandNamesItsInputAndOutput_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    // The rows mix one-digit and two-digit numbers on either side, so both widths are tried for
    // the input and for the output.
    QTest::newRow("3 to 5") << 3 << 5;
    QTest::newRow("12 to 1") << 12 << 1;
    QTest::newRow("2 to 16") << 2 << 16;
}

void TestSwitcherDecode::everyModelsCommandNamesItsInputAndOutput()
{
    QFETCH(int, input);
    QFETCH(int, output);
    // Counts the commands built and those read back. The closing check multiplies instead of
    // dividing, so nothing is rounded: of 100 commands at least 90 must be read.
    int commands = 0;
    int read = 0;
    for (const Model& model : allModels()) {
        const BuiltCommand command = switchCommand(model.typeNumber, {0, 0, 0}, std::uint16_t(input), output);
        // Some models have no command, or none for these values, and they do not count towards the
        // share.
        if (command.bytes.empty())
            continue;
        ++commands;
        // The model configured, as the program reads what it sends: tried first, and alone when
        // it matches (the search over every model has tests of its own below).
        const std::array<int, 1> configured{model.typeNumber};
        // On the family's own port the whole command must come back as one switcher piece, with no
        // byte lost or split off.
        const auto pieces = decodeStep(portOf(model.family), command.bytes, configured);
        QCOMPARE(pieces.size(), 1u);
        QCOMPARE(pieces[0].kind, DecodedKind::Switcher);
        QCOMPARE(pieces[0].bytes, command.bytes);
        const auto match = matchSwitcher(command.bytes, model.family, configured);
        if (!match)
            continue; // values under a formula the reader does not undo
        ++read;
        // Several models may send the same bytes for other values: what is read must send them.
        QCOMPARE(match->family, model.family);
        // Every model named in the match is checked by building its command again from the values
        // read, which must give the same bytes.
        for (const int type : match->typeNumbers) {
            const int a = match->address;
            QCOMPARE(switchCommand(type, {a, a, a}, std::uint16_t(match->input), match->outputs.front()).bytes,
                command.bytes);
        }
        // The model that built the command has to be listed only when the same input, output and
        // address were read. With other values the bytes belong to a different, equally valid
        // reading.
        if (match->input == input && match->outputs == std::vector<int>{output} && match->address == 0)
            QVERIFY2(std::ranges::count(match->typeNumbers, model.typeNumber), model.name.data());
    }
    // Nearly every model's command is read back.
    QVERIFY2(read * 10 >= commands * 9, qPrintable(QStringLiteral("%1 of %2").arg(read).arg(commands)));
}

void TestSwitcherDecode::multiOutputCommand()
{
    const std::vector<int> outputs{1, 2, 17};
    const auto commands = multiOutputCommands(9, outputs);
    QCOMPARE(commands.size(), 1u);
    // Neither a family nor a preferred model is given, so the reader has to recognise the command
    // by its form.
    const auto match = matchSwitcher(commands[0], std::nullopt);
    QVERIFY(match);
    QCOMPARE(match->input, 9);
    QCOMPARE(match->outputs, outputs);
    for (const int type : match->typeNumbers)
        QVERIFY(hasMultiOutputCommand(type));
    // The loop above would pass on an empty list, so this check is needed as well.
    QVERIFY(!match->typeNumbers.empty());
}

void TestSwitcherDecode::switcherCommandOnTheBus()
{
    const auto command = switchCommand(120, {0, 0, 0}, 3, 5).bytes;
    // A complete bus frame comes first and the switcher command follows without a gap. The decoder
    // has to find where the frame ends before it can read the rest.
    link::Bytes stream = link::commandFrame(0x20, link::Region::wholeWall(2, 2), std::array<std::uint8_t, 0>{});
    stream.insert(stream.end(), command.begin(), command.end());
    const auto pieces = decodeStep(PortRole::Bus, stream);
    QCOMPARE(pieces.size(), 2u);
    QCOMPARE(pieces[0].name, std::string("Power on"));
    QCOMPARE(pieces[1].kind, DecodedKind::Switcher);
    // Only the start of the meaning is compared, as further text may follow it.
    QVERIFY(QString::fromStdString(pieces[1].meaning).startsWith(QLatin1String("input 3 to output 5")));
}

void TestSwitcherDecode::bytesNoModelSends()
{
    // The same bytes are judged by port. On a switcher port they are still a switcher piece, with
    // a meaning that says nothing matched, while on the bus they remain raw bytes.
    const link::Bytes garbage{0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E};
    QVERIFY(!matchSwitcher(garbage, std::nullopt));
    const auto onPort = decodeStep(PortRole::VgaMatrix, garbage);
    QCOMPARE(onPort.size(), 1u);
    QCOMPARE(onPort[0].kind, DecodedKind::Switcher);
    QCOMPARE(onPort[0].meaning, std::string("no model of the catalogue sends these bytes"));
    const auto onBus = decodeStep(PortRole::Bus, garbage);
    QCOMPARE(onBus.size(), 1u);
    QCOMPARE(onBus[0].kind, DecodedKind::Raw);
    QCOMPARE(onBus[0].bytes, garbage);
}

void TestSwitcherDecode::sameAsTryingEveryCommand_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("address");
    // Also read on the bus (every family), and with its last byte changed, as on a noisy line.
    QTest::addColumn<bool>("more");
    QTest::addColumn<int>("part"); // which models a row compares where the reference is slow
    // The last column runs from 0 to 7 over the eight rows. Under the sanitizer these are the
    // eight remainders that together cover the catalogue, so a removed row would leave an eighth
    // of it uncompared.
    QTest::newRow("1 to 1, address 0") << 1 << 1 << 0 << false << 0;
    QTest::newRow("3 to 5, address 1") << 3 << 5 << 1 << true << 1;
    QTest::newRow("12 to 16, address 7") << 12 << 16 << 7 << false << 2;
    QTest::newRow("16 to 2, address 42") << 16 << 2 << 42 << false << 3;
    // The reference never reports input 0, so this row asks whether both searches agree on some
    // other reading of the bytes, or on none.
    QTest::newRow("input 0 to 4") << 0 << 4 << 0 << false << 4;
    QTest::newRow("9 to output 0, address 3") << 9 << 0 << 3 << false << 5;
    QTest::newRow("100 to 7") << 100 << 7 << 0 << false << 6;
    // Output 300 does not fit in one byte, while input 255 just does.
    QTest::newRow("255 to 300, address 99") << 255 << 300 << 99 << false << 7;
}

void TestSwitcherDecode::sameAsTryingEveryCommand()
{
    QFETCH(int, input);
    QFETCH(int, output);
    QFETCH(int, address);
    QFETCH(bool, more);
    QFETCH(int, part);
    // The reference is slow without optimisation: under the sanitizers each row compares every
    // eighth model, so that each model is still compared once across the table.
    const std::size_t stride = kSanitized ? std::size_t(8) : std::size_t(1);
    // With a stride of 1 the remainder is 0 and every row starts at the first model. With a stride
    // of 8, part 3 takes models 3, 11, 19 and so on.
    const std::size_t first = std::size_t(part) % stride;
    const std::span models = allModels();
    for (std::size_t i = first; i < models.size(); i += stride) {
        const Model& model = models[i];
        link::Bytes bytes
            = switchCommand(model.typeNumber, {address, address, address}, std::uint16_t(input), output).bytes;
        if (bytes.empty())
            continue;
        const std::array<int, 1> configured{model.typeNumber};
        // Compared without a preferred model and then with the right one, so both the catalogue
        // search and the early exit are covered.
        compareWithReference(bytes, model.family, {});
        compareWithReference(bytes, model.family, configured);
        if (more) {
            compareWithReference(bytes, std::nullopt, {});
            // Flips the lowest bit of the last byte, so 55 becomes 54. bytes is known to be
            // non-empty here. The result need not be unreadable, but both searches must agree on
            // it.
            bytes.back() ^= 0x01;
            compareWithReference(bytes, model.family, {});
        }
        // Stops at the first difference, as the failure inside the helper does not end this loop.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestSwitcherDecode::strayBytesSameAsTryingEveryCommand()
{
    // The fixed seed repeats the same pieces in every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(26);
    std::uniform_int_distribution<int> value(0, 255);
    // Lengths start at 1, so no random piece is empty.
    std::uniform_int_distribution<int> length(1, 16);
    // Chosen edge cases go ahead of the random ones: a valid multi-output command, a lone full
    // stop, a command without outputs, and digits that leave the reference just the candidates 0,
    // 1 and 48.
    std::vector<link::Bytes> pieces{
        multiOutputCommands(9, std::vector<int>{1, 2, 17})[0], {'.'}, {'1', 'V', '.'}, {'0', '0', '0'}};
    for (int i = 0; i < 40; ++i) {
        link::Bytes piece(static_cast<std::size_t>(length(random)));
        for (auto& b : piece)
            b = static_cast<std::uint8_t>(value(random));
        pieces.push_back(std::move(piece));
    }
    for (const link::Bytes& piece : pieces) {
        compareWithReference(piece, std::nullopt, {});
        if (QTest::currentTestFailed())
            return;
    }
}

// The test runs without an application object, unlike the other matrix tests, as it uses no
// settings files and no event loop.
QTEST_APPLESS_MAIN(TestSwitcherDecode)
#include "test_switcherdecode.moc"
