// The switch operations over the matrix context: the port guard and the family's port, the
// output table lookup, several outputs at once, the AV address command and the type label.

#include "core/matrix/switching.h"

#include "wire.h"

#include <QTest>

using namespace tessara::matrix;
using tessara::link::Millis;
using tessara::link::OpenPorts;
using tessara::link::PortRole;
using tessara::test::hexText;
using tessara::test::wire;

namespace {

// Tests the path from a model number, an input and panels to the steps of a switch: the port
// check, the output table lookup, the address text and the command bytes. Most tests fill a
// MatrixContext, call one operation and compare the bytes, port and refusal in its SwitchResult. A
// refused operation carries no steps, so its expected bytes are empty. The last test hands results
// to a PlanBuilder, which adds the pauses. kNoPort marks table rows in which nothing may be sent.
constexpr int kNoPort = -1;

// "bus,av,vga,hdmi": the open ports.
OpenPorts openPorts(const QString& names)
{
    // with() returns the extended set instead of changing this one, so its result has to be
    // assigned.
    OpenPorts open;
    const std::pair<const char*, PortRole> roles[] = {{"bus", PortRole::Bus}, {"av", PortRole::AvMatrix},
        {"vga", PortRole::VgaMatrix}, {"hdmi", PortRole::HdmiMatrix}};
    // An empty text opens no port. A name missing from the table above is passed over silently, so
    // a misspelt row would test a closed port.
    for (const QString& name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        for (const auto& [text, role] : roles) {
            if (name == QLatin1String(text))
                open = open.with(role);
        }
    }
    return open;
}

// Outputs 12 (VGA), 5 (AV) and 9 (HDMI/DVI) for panel 7, output 1 for the other panels.
MatrixContext busContext()
{
    // No family is given its own port here, so every command goes to the bus. Panel 7 has a
    // different output in each family, which shows in the bytes which column was read.
    MatrixContext context;
    context.openPorts = OpenPorts::only(PortRole::Bus);
    context.outputs.setOutput(Family::Vga, 7, 12);
    context.outputs.setOutput(Family::Av, 7, 5);
    context.outputs.setOutput(Family::Dvi, 7, 9);
    return context;
}

// One line of hex for each step. A refusal gives an empty text, and a second step would add a line
// and fail the comparison with a single command.
QByteArray hexOfSteps(const SwitchResult& result)
{
    QByteArrayList lines;
    for (const auto& step : result.steps)
        lines << hexText(step.bytes);
    return lines.join('\n');
}

} // namespace

class TestSwitching : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portGuardAndFamilyPort_data();
    void portGuardAndFamilyPort();
    void switchMatrix_data();
    void switchMatrix();
    void multiOutput_data();
    void multiOutput();
    void aSplitMultiOutputCommandPausesBetweenItsPieces();
    void avAddressCommand_data();
    void avAddressCommand();
    void matrixTypeLabel_data();
    void matrixTypeLabel();
    void aSwitchJoinsAPlanWithItsPause();
};

void TestSwitching::portGuardAndFamilyPort_data()
{
    QTest::addColumn<bool>("ownAv");
    QTest::addColumn<bool>("ownVga");
    QTest::addColumn<bool>("ownDvi");
    QTest::addColumn<QString>("open");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("port");
    const auto row = [](const char* tag, bool av, bool vga, bool dvi, const char* open, int type, int port) {
        QTest::newRow(tag) << av << vga << dvi << QString::fromLatin1(open) << type << port;
    };
    // Type 0 is a VGA model, and a family without its own port ticked shares the bus. The open AV,
    // VGA and HDMI ports of the next row are therefore of no use to it.
    row("none ticked: VGA on the bus", false, false, false, "bus", 0, int(PortRole::Bus));
    row("none ticked, bus closed", false, false, false, "av,vga,hdmi", 0, kNoPort);
    row("AV ticked, AV open: VGA goes on the bus", true, false, false, "bus,av", 0, int(PortRole::Bus));
    // The guard looks at the ticked families, not at the one being switched. A closed AV port
    // stops even a VGA command that would go to the open bus.
    row("AV ticked, AV closed: refused though the bus is open", true, false, false, "bus", 0, kNoPort);
    // Passing the guard is not enough: the VGA command still needs the bus, which is closed here.
    row("AV ticked, AV open, bus closed: VGA has no port", true, false, false, "av", 0, kNoPort);
    row("VGA ticked: VGA on its own port", false, true, false, "vga", 0, int(PortRole::VgaMatrix));
    row("AV and VGA ticked: the guard tests AV first", true, true, false, "bus,vga", 0, kNoPort);
    row("AV and VGA ticked, both open", true, true, false, "av,vga", 0, int(PortRole::VgaMatrix));
    row("AV ticked: AV on its own port", true, false, false, "av", 49, int(PortRole::AvMatrix));
    row("DVI ticked: the terminator on the HDMI port", false, false, true, "hdmi", 255, int(PortRole::HdmiMatrix));
    row("DVI ticked, HDMI closed", false, false, true, "bus", 255, kNoPort);
    // The ticked VGA port has to be open for the guard, but the DVI command itself goes to the
    // bus.
    row("VGA ticked: a DVI model on the bus", false, true, false, "bus,vga", 100, int(PortRole::Bus));
    row("AVZHIXIN of the VGA list takes the VGA port", false, true, false, "vga", 39, int(PortRole::VgaMatrix));
}

void TestSwitching::portGuardAndFamilyPort()
{
    QFETCH(bool, ownAv);
    QFETCH(bool, ownVga);
    QFETCH(bool, ownDvi);
    QFETCH(QString, open);
    QFETCH(int, type);
    QFETCH(int, port);
    MatrixContext context = busContext();
    context.row(Family::Av).ownPort = ownAv;
    context.row(Family::Vga).ownPort = ownVga;
    context.row(Family::Dvi).ownPort = ownDvi;
    context.openPorts = openPorts(open);
    // Panel 7 has an output in every family and the address is in range, so the port is the one
    // thing that can refuse the command.
    const SwitchResult result = routeToPanel(context, type, 7, 7);
    if (port == kNoPort) {
        QVERIFY(!result);
        QCOMPARE(result.refusal, Refusal::PortClosed);
        return;
    }
    // Checked before front() is used, as a refused switch would have no first step.
    QCOMPARE(result.steps.size(), std::size_t(1));
    QCOMPARE(int(result.steps.front().port), port);
    QVERIFY(!result.steps.front().bytes.empty());
    // A single command has no pause of its own. The plan builder's matrixPause() adds one when the
    // switch becomes part of a plan.
    QCOMPARE(result.steps.front().pauseAfter, Millis(0));
}

void TestSwitching::switchMatrix_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("avId");
    QTest::addColumn<QString>("vgaId");
    QTest::addColumn<QString>("dviId");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("panel");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("refusal");
    const auto row = [](const char* tag, int type, const char* av, const char* vga, const char* dvi, int input,
                         int panel, const char* expected, Refusal refusal = Refusal::None) {
        QTest::newRow(tag) << type << QString::fromLatin1(av) << QString::fromLatin1(vga) << QString::fromLatin1(dvi)
                           << input << panel << QByteArray(expected) << int(refusal);
    };
    // In PV03SW0712NT the 03 is the address, 07 the input and 12 the output stored for panel 7 in
    // the VGA column. The raw string keeps the inner quotes, which are part of the text given to
    // wire().
    row("VGA column", 0, "0", "3", "0", 7, 7, R"("PV03SW0712NT")");
    row("AV column", 49, "3", "0", "0", 7, 7, R"("PA03SW0705NT")");
    row("DVI column", 100, "0", "0", "3", 7, 7, R"("PV03SW0709NT")");
    // This model uses two families at once: 05 is the address from the AV box, and 0C is 12, the
    // output from the VGA column. The 200 in the VGA box must be ignored, as it would be out of
    // range.
    row("VGA number, AV address box", 39, "5", "200", "0", 7, 7, "BB 04 05 01 07 0C 55");
    // Panel 0 has no entry in the table, yet it is accepted and gives output 0. Panels 101 and -1
    // further down are refused.
    row("panel 0 gives output 0", 0, "0", "1", "0", 3, 0, R"("PV01SW0300NT")");
    row("panel 0: every output", 24, "0", "0", "0", 3, 0, "FF 00 00 89 00 03 00 8C");
    // An entry never set holds the default 1, so a panel without a stored output still gets a
    // command.
    row("a panel with nothing stored: output 1", 0, "0", "1", "0", 3, 5, R"("PV01SW0301NT")");
    row("panel 100", 0, "0", "1", "0", 3, 100, R"("PV01SW0301NT")");
    // Text that is no number becomes address 0 and the switch goes ahead, whereas a readable
    // address of 100 is refused.
    row("address text not a number counts as 0", 0, "0", "abc", "0", 7, 7, R"("PV00SW0712NT")");
    row("empty address box counts as 0", 0, "0", "", "0", 7, 7, R"("PV00SW0712NT")");
    row("address 100", 0, "0", "100", "0", 7, 7, "", Refusal::AddressOutOfRange);
    row("panel 101 has no entry", 0, "0", "0", "0", 7, 101, "", Refusal::NoOutput);
    row("negative panel", 0, "0", "0", "0", 7, -1, "", Refusal::NoOutput);
    row("no command", 71, "0", "0", "0", 7, 7, "", Refusal::NoCommand);
    // Having no command at all and having none for these values are separate refusals: here the
    // model exists, but input 5 is beyond its four inputs.
    row("4 x 4 model, input 5", 101, "0", "0", "0", 5, 7, "", Refusal::NoCommandForValues);
}

void TestSwitching::switchMatrix()
{
    QFETCH(int, type);
    QFETCH(QString, avId);
    QFETCH(QString, vgaId);
    QFETCH(QString, dviId);
    QFETCH(int, input);
    QFETCH(int, panel);
    QFETCH(QByteArray, expected);
    QFETCH(int, refusal);
    MatrixContext context = busContext();
    context.row(Family::Av).addressText = avId;
    context.row(Family::Vga).addressText = vgaId;
    context.row(Family::Dvi).addressText = dviId;
    const SwitchResult result = routeToPanel(context, type, static_cast<std::uint16_t>(input), panel);
    // A refused row expects an empty text, so this comparison also proves that nothing was sent.
    QCOMPARE(hexOfSteps(result), hexText(wire(expected.constData())));
    QCOMPARE(int(result.refusal), refusal);
}

void TestSwitching::multiOutput_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("input");
    QTest::addColumn<std::vector<int>>("panels");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("refusal");
    const auto row = [](const char* tag, int type, int input, std::vector<int> panels, const char* expected,
                         Refusal refusal = Refusal::None) {
        QTest::newRow(tag) << type << input << panels << QByteArray(expected) << int(refusal);
    };
    // With no panels the command is the input and a full stop, without the V. An empty list is not
    // an error, unlike a list in which no panel has an entry.
    row("SUNVIEW_VGA, empty list", 44, 123, {}, R"("123.")");
    row("SUNVIEW_VGA, VGA column", 44, 7, {1, 2, 3}, R"("7V3,12,150.")");
    row("CK_DVI, DVI column", 96, 7, {1, 2}, R"("7V4,5.")");
    // The outputs follow the order of the panel list and are not sorted: panels 2 and 1 give 5 and
    // 4.
    row("SUNVIEW_HDMI, DVI column", 126, 7, {2, 1}, R"("7V5,4.")");
    // Panel 0 contributes output 0, while panel 101 is dropped without stopping the rest.
    row("panel 0 gives output 0, panel 101 is left out", 44, 7, {0, 101, 2}, R"("7V0,12.")");
    row("only panels beyond the table", 44, 7, {101, 102}, "", Refusal::NoOutput);
    row("a model without one", 23, 7, {1}, "", Refusal::NoMultiCommand);
}

void TestSwitching::multiOutput()
{
    QFETCH(int, type);
    QFETCH(int, input);
    QFETCH(std::vector<int>, panels);
    QFETCH(QByteArray, expected);
    QFETCH(int, refusal);
    MatrixContext context = busContext();
    // Gives VGA panels 1 to 3 the outputs 3, 12 and 150, which have different digit counts. The
    // DVI outputs below differ from them, so reading the wrong column shows.
    for (const auto& [panel, output] : {std::pair{1, 3}, {2, 12}, {3, 150}})
        context.outputs.setOutput(Family::Vga, panel, output);
    context.outputs.setOutput(Family::Dvi, 1, 4);
    context.outputs.setOutput(Family::Dvi, 2, 5);
    const SwitchResult result = routeToPanels(context, type, static_cast<std::uint16_t>(input), panels);
    QCOMPARE(hexOfSteps(result), hexText(wire(expected.constData())));
    QCOMPARE(int(result.refusal), refusal);
    for (const auto& step : result.steps)
        QCOMPARE(step.port, PortRole::Bus);

    // No family has its own port, so closing the bus must refuse every row. Rows that were refused
    // for another reason before now report the port, which shows that the port is tested first.
    context.openPorts = OpenPorts::only(PortRole::HdmiMatrix);
    QCOMPARE(routeToPanels(context, type, static_cast<std::uint16_t>(input), panels).refusal, Refusal::PortClosed);
}

void TestSwitching::aSplitMultiOutputCommandPausesBetweenItsPieces()
{
    MatrixContext context;
    context.row(Family::Vga).ownPort = true;
    context.openPorts = OpenPorts::only(PortRole::VgaMatrix);
    context.delayIndex = 4; // "100ms"
    std::vector<int> panels;
    // Panels 1 to 100 get outputs 101 to 200, three digits each, which makes the list too long for
    // one command.
    for (int panel = 1; panel <= 100; ++panel) {
        context.outputs.setOutput(Family::Vga, panel, panel + 100);
        panels.push_back(panel);
    }
    const SwitchResult result = routeToPanels(context, 44, 7, panels);
    QCOMPARE(result.steps.size(), std::size_t(2));
    QCOMPARE(result.steps[0].port, PortRole::VgaMatrix);
    QCOMPARE(result.steps[1].port, PortRole::VgaMatrix);
    // The 100 ms separates the two pieces. The last piece has no pause, as nothing of this command
    // follows it.
    QCOMPARE(result.steps[0].pauseAfter, Millis(100));
    QCOMPARE(result.steps[1].pauseAfter, Millis(0));
    // A piece with n outputs has 4n + 2 bytes: "7V", three digits for each output, n - 1 commas
    // and the full stop. 298 bytes hold 74 outputs and 106 bytes hold the other 26, so both pieces
    // repeat the input and none of the 100 outputs is lost.
    QCOMPARE(result.steps[0].bytes.size(), std::size_t(298));
    QCOMPARE(result.steps[1].bytes.size(), std::size_t(106));
}

void TestSwitching::avAddressCommand_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ownAv");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("port");
    const auto row = [](const char* tag, int position, const char* address, bool ownAv, const char* open,
                         const char* expected, int port) {
        QTest::newRow(tag) << position << QString::fromLatin1(address) << ownAv << QString::fromLatin1(open)
                           << QByteArray(expected) << port;
    };
    // position is the place in the AV list, not a type number. The address 7 appears as the byte
    // 07.
    row("SISO_AV on the bus", 6, "7", false, "bus", "F2 00 00 21 01 07 00 27", int(PortRole::Bus));
    row("SISO_AV on the AV port", 6, "7", true, "av", "F2 00 00 21 01 07 00 27", int(PortRole::AvMatrix));
    row("HUIYU002_AV", 9, "7", false, "bus", "F4 00 20 00 07 00 27 00", int(PortRole::Bus));
    row("GEN_AV0808 has none", 3, "7", false, "bus", "", kNoPort);
    row("address 100", 6, "100", false, "bus", "", kNoPort);
    row("AV ticked, AV port closed", 6, "7", true, "bus", "", kNoPort);
    row("no item chosen", -1, "7", false, "bus", "", kNoPort);
}

void TestSwitching::avAddressCommand()
{
    QFETCH(int, position);
    QFETCH(QString, address);
    QFETCH(bool, ownAv);
    QFETCH(QString, open);
    QFETCH(QByteArray, expected);
    QFETCH(int, port);
    MatrixContext context;
    // Sets position, address text and own port together, in that order.
    context.row(Family::Av) = {position, address, ownAv};
    context.openPorts = openPorts(open);
    const SwitchResult result = setAvSwitcherAddress(context);
    QCOMPARE(hexOfSteps(result), hexText(wire(expected.constData())));
    // Refused rows have no steps, so front() must not be reached for them.
    if (port != kNoPort)
        QCOMPARE(int(result.steps.front().port), port);
}

void TestSwitching::matrixTypeLabel_data()
{
    QTest::addColumn<int>("signalPosition");
    QTest::addColumn<int>("productType");
    QTest::addColumn<QString>("label");
    // Tells an empty label from no label: with true the caller gets a text, possibly empty, and
    // with false it gets none and leaves the old label as it is.
    QTest::addColumn<bool>("changes");
    // The same signal position means different families by product: position 0 is AV for product 1
    // but VGA for product 0, and position 2 is DVI for product 0 but VGA for product 2.
    QTest::newRow("product 1, AV signal") << 0 << 1 << QStringLiteral("TIANDY_AV") << true;
    QTest::newRow("product 0, VGA signal") << 0 << 0 << QStringLiteral("TOPRRON_RGB") << true;
    QTest::newRow("product 0, other signal") << 2 << 0 << QStringLiteral("CK_DVI") << true;
    QTest::newRow("product 2, VGA signal, no item chosen") << 2 << 2 << QString() << true;
    QTest::newRow("product 1, position 5") << 5 << 1 << QString() << false;
}

void TestSwitching::matrixTypeLabel()
{
    QFETCH(int, signalPosition);
    QFETCH(int, productType);
    QFETCH(QString, label);
    QFETCH(bool, changes);
    MatrixContext context;
    context.row(Family::Av).typePosition = 22;
    context.row(Family::Vga).typePosition = 38;
    context.row(Family::Dvi).typePosition = 5;
    // Clears the VGA choice for the product 2 row, which expects an empty label and still a
    // change.
    if (productType == 2)
        context.row(Family::Vga).typePosition = -1;
    const auto text = tessara::matrix::matrixTypeLabel(context, signalPosition, productType);
    QCOMPARE(text.has_value(), changes);
    if (text)
        QCOMPARE(QString::fromLatin1(text->data(), qsizetype(text->size())), label);
}

void TestSwitching::aSwitchJoinsAPlanWithItsPause()
{
    MatrixContext context = busContext();
    context.row(Family::Vga).addressText = QStringLiteral("3");
    // Delay index 3 is the 50 ms seen in the expected steps.
    tessara::link::PlanBuilder builder(context.openPorts, 3);
    QVERIFY(routeToPanel(context, 0, 7, 7).appendTo(builder));
    // The pause is put on the command just added and does not become a step of its own.
    builder.matrixPause();
    // Type 71 has no command, so appendTo returns false and adds no step. The pause is still
    // requested afterwards, as the caller does not skip it.
    QVERIFY(!routeToPanel(context, 71, 7, 7).appendTo(builder));
    builder.matrixPause();
    // The second pause stands alone as a bus step without bytes. The refused switch therefore
    // still takes its 50 ms, and the pause of the first command is not lengthened to 100 ms.
    const tessara::link::Plan expected{{
        {PortRole::Bus, wire(R"("PV03SW0712NT")"), Millis(50)},
        {PortRole::Bus, {}, Millis(50)},
    }};
    QCOMPARE(builder.plan(), expected);
}

QTEST_GUILESS_MAIN(TestSwitching)
#include "test_switching.moc"
