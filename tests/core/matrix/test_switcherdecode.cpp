// Reading switcher commands back: every model of the catalogue, the multi-output command, the
// bus carrying switcher commands, and bytes no model sends.

#include "core/matrix/switcherdecode.h"

#include "core/matrix/commands.h"

#include <QTest>

#include <array>

using namespace tessara;
using namespace tessara::matrix;
using link::DecodedKind;
using link::PortRole;

namespace {

PortRole portOf(Family family)
{
    switch (family) {
    case Family::Av:
        return PortRole::AvMatrix;
    case Family::Vga:
        return PortRole::VgaMatrix;
    case Family::Dvi:
        break;
    }
    return PortRole::HdmiMatrix;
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
};

void TestSwitcherDecode::everyModelsCommandNamesItsInputAndOutput_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    QTest::newRow("3 to 5") << 3 << 5;
    QTest::newRow("12 to 1") << 12 << 1;
    QTest::newRow("2 to 16") << 2 << 16;
}

void TestSwitcherDecode::everyModelsCommandNamesItsInputAndOutput()
{
    QFETCH(int, input);
    QFETCH(int, output);
    int commands = 0;
    int read = 0;
    for (const Model& model : allModels()) {
        const BuiltCommand command = switchCommand(model.typeNumber, {0, 0, 0}, std::uint16_t(input), output);
        if (command.bytes.empty())
            continue;
        ++commands;
        // The model configured, as the program reads what it sends: tried first, and alone when
        // it matches (the search over every model has tests of its own below).
        const std::array<int, 1> configured{model.typeNumber};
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
        for (const int type : match->typeNumbers) {
            const int a = match->address;
            QCOMPARE(switchCommand(type, {a, a, a}, std::uint16_t(match->input), match->outputs.front()).bytes,
                command.bytes);
        }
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
    const auto match = matchSwitcher(commands[0], std::nullopt);
    QVERIFY(match);
    QCOMPARE(match->input, 9);
    QCOMPARE(match->outputs, outputs);
    for (const int type : match->typeNumbers)
        QVERIFY(hasMultiOutputCommand(type));
    QVERIFY(!match->typeNumbers.empty());
}

void TestSwitcherDecode::switcherCommandOnTheBus()
{
    const auto command = switchCommand(120, {0, 0, 0}, 3, 5).bytes;
    link::Bytes stream = link::commandFrame(0x20, link::Region::wholeWall(2, 2), std::array<std::uint8_t, 0>{});
    stream.insert(stream.end(), command.begin(), command.end());
    const auto pieces = decodeStep(PortRole::Bus, stream);
    QCOMPARE(pieces.size(), 2u);
    QCOMPARE(pieces[0].name, std::string("Power on"));
    QCOMPARE(pieces[1].kind, DecodedKind::Switcher);
    QVERIFY(QString::fromStdString(pieces[1].meaning).startsWith(QLatin1String("input 3 to output 5")));
}

void TestSwitcherDecode::bytesNoModelSends()
{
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

QTEST_APPLESS_MAIN(TestSwitcherDecode)
#include "test_switcherdecode.moc"
