// The colour correction commands: the palette's tints and hints, the frames of a swatch, the
// white balance steps and the reset.

#include "core/display/palette.h"

#include "support/hexbytes.h"
#include "support/planmatcher.h"

#include <QTest>

#include <set>

using namespace tessara;
using namespace Qt::StringLiterals;
using namespace tessara::display;
using link::Millis;
using link::OpenPorts;
using link::Plan;
using link::PlanBuilder;
using link::PlanStep;
using link::PortRole;
using test::hexBytes;

// The step rows hold frames in a QVariant column, which needs this declaration outside any
// namespace.
Q_DECLARE_METATYPE(tessara::link::Bytes)

namespace {

// The block from (row 1, column 1) to (row 2, column 2) of a 3 x 4 wall.
const link::Region kBlock{1, 1, 2, 2, 3, 4};

// The 1 given to the builder is the same 1 as in the regionPause(1) the tests expect. With open
// false no port is open, so commands have nowhere to go.
PlanBuilder busPlan(bool open = true)
{
    return {open ? OpenPorts::only(PortRole::Bus) : OpenPorts(), 1};
}

} // namespace

class TestPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void swatches_data();
    void swatches();
    void everyButtonNumberOnce();
    void swatchFrameCarriesTheBlock();
    void steps_data();
    void steps();
    void closedBusStillPauses();
};

void TestPalette::swatches_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QList<int>>("sent");

    // A tint at column c lowers its dimmed channels by 2c in the hint and by c in what is sent,
    // where the others rise by c from 128. Here 255 - 2 = 253 (FD), and 129, 129, 127 are sent; at
    // column 31 it is 193 (C1) and 159, 159, 97.
    QTest::newRow("yellow, column 1") << 0 << 1 << u"SpeedButton34"_s << u"(FF,FF,FD)"_s << QList<int>{129, 129, 127};
    QTest::newRow("cyan, last column") << 3 << 31 << u"SpeedButton97"_s << u"(C1,FF,FF)"_s << QList<int>{97, 159, 159};
    // Button numbers do not follow the columns in this row: columns 0, 1 and 31 are buttons 36, 34
    // and 28. They cannot be worked out from the position.
    QTest::newRow("yellow, column 0 is neutral")
        << 0 << 0 << u"SpeedButton36"_s << u"(FF,FF,FF)"_s << QList<int>{128, 128, 128};
    QTest::newRow("grey, column 0 is neutral")
        << 6 << 0 << u"SpeedButton193"_s << u"(FF,FF,FF)"_s << QList<int>{128, 128, 128};
    QTest::newRow("yellow, last column") << 0 << 31 << u"SpeedButton28"_s << u"(FF,FF,C1)"_s
                                         << QList<int>{159, 159, 97};
    // Grey dims all three channels, so none rises above 128: 128 - 31 = 97 for each.
    QTest::newRow("grey, last column") << 6 << 31 << u"SpeedButton224"_s << u"(C1,C1,C1)"_s << QList<int>{97, 97, 97};
    QTest::newRow("magenta, column 1") << 1 << 1 << u"SpeedButton71"_s << u"(FF,FD,FF)"_s << QList<int>{129, 127, 129};
    QTest::newRow("red, column 7") << 2 << 7 << u"SpeedButton72"_s << u"(FF,F1,F1)"_s << QList<int>{135, 121, 121};
    QTest::newRow("cyan, column 30") << 3 << 30 << u"SpeedButton98"_s << u"(C3,FF,FF)"_s << QList<int>{98, 158, 158};
    QTest::newRow("green, column 1") << 4 << 1 << u"SpeedButton131"_s << u"(FD,FF,FD)"_s << QList<int>{127, 129, 127};
    QTest::newRow("blue, last column") << 5 << 31 << u"SpeedButton162"_s << u"(C1,C1,FF)"_s << QList<int>{97, 97, 159};
}

void TestPalette::swatches()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, control);
    QFETCH(QString, hint);
    QFETCH(QList<int>, sent);
    const Swatch& s = swatch(row, column);
    QCOMPARE(QString::fromStdString(s.control), control);
    QCOMPARE(s.hint, hint);
    QCOMPARE((QList<int>{s.sent[0], s.sent[1], s.sent[2]}), sent);
    // The swatch shows the colour its hint names.
    const QString shown = QStringLiteral("(%1,%2,%3)")
                              .arg(s.shown[0], 2, 16, QLatin1Char('0'))
                              .arg(s.shown[1], 2, 16, QLatin1Char('0'))
                              .arg(s.shown[2], 2, 16, QLatin1Char('0'))
                              .toUpper();
    // Each channel is written as two capital hex digits, so 193 becomes C1 and can be compared
    // with the hint as text.
    QCOMPARE(shown, hint);
}

void TestPalette::everyButtonNumberOnce()
{
    // A set drops duplicates. If two swatches shared a button, fewer names than swatches would
    // remain and the comparison with the full list would fail.
    std::set<std::string> names;
    for (int p = 0; p < kPaletteRows; ++p) {
        for (int k = 0; k < kPaletteColumns; ++k)
            names.insert(swatch(p, k).control);
    }
    std::set<std::string> expected;
    for (int n = 1; n <= kPaletteRows * kPaletteColumns; ++n)
        expected.insert("SpeedButton" + std::to_string(n));
    QVERIFY(names == expected);
}

void TestPalette::swatchFrameCarriesTheBlock()
{
    PlanBuilder plan = busPlan();
    sendSwatch(plan, kBlock, swatch(0, 1));
    // The swatch's 129, 129, 127 appear as 81 81 7F after the six bytes of the block, and two zero
    // bytes fill up the frame. Unlike the irregular merge, a pause follows the command.
    const Plan expected{
        {PlanStep{PortRole::Bus, hexBytes("E0 10 07 02 62 01 01 02 02 03 04 81 81 7F 00 00"), link::regionPause(1)}}};
    COMPARE_PLAN(plan.plan(), expected);
}

void TestPalette::steps_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<link::Bytes>("frame");
    // The codes 2C to 2E are the gains for red, green and blue, 2F to 31 the offsets in the same
    // order. The byte after the block is 07 for plus and 08 for minus.
    QTest::newRow("R-GAIN +") << u"ButtonGainRP1"_s << hexBytes("E0 10 07 02 2C 01 01 02 02 03 04 07 00 00 00 00");
    QTest::newRow("R-GAIN -") << u"ButtonGainRM1"_s << hexBytes("E0 10 07 02 2C 01 01 02 02 03 04 08 00 00 00 00");
    QTest::newRow("G-GAIN +") << u"ButtonGainGP1"_s << hexBytes("E0 10 07 02 2D 01 01 02 02 03 04 07 00 00 00 00");
    QTest::newRow("B-GAIN -") << u"ButtonGainBM1"_s << hexBytes("E0 10 07 02 2E 01 01 02 02 03 04 08 00 00 00 00");
    QTest::newRow("R-OFFSET +") << u"ButtonOffsetRP1"_s << hexBytes("E0 10 07 02 2F 01 01 02 02 03 04 07 00 00 00 00");
    QTest::newRow("G-OFFSET -") << u"ButtonOffsetGM1"_s << hexBytes("E0 10 07 02 30 01 01 02 02 03 04 08 00 00 00 00");
    QTest::newRow("B-OFFSET -") << u"ButtonOffsetBM1"_s << hexBytes("E0 10 07 02 31 01 01 02 02 03 04 08 00 00 00 00");
    QTest::newRow("B-OFFSET +") << u"ButtonOffsetBP1"_s << hexBytes("E0 10 07 02 31 01 01 02 02 03 04 07 00 00 00 00");
    // The reset is no balance step and has no control to look up; the empty name makes the test
    // call sendColourReset() instead.
    QTest::newRow("reset") << u""_s << hexBytes("E0 10 07 02 63 01 01 02 02 03 04 00 00 00 00 00");
}

void TestPalette::steps()
{
    QFETCH(QString, control);
    QFETCH(link::Bytes, frame);
    PlanBuilder plan = busPlan();
    if (control.isEmpty()) {
        sendColourReset(plan, kBlock);
    } else {
        const auto steps = balanceSteps();
        const auto step = std::find_if(
            steps.begin(), steps.end(), [&](const BalanceStep& s) { return QLatin1String(s.control) == control; });
        // Guards the dereference below against a control name that is not in the list.
        QVERIFY(step != steps.end());
        sendBalanceStep(plan, kBlock, *step);
    }
    // Steps and reset alike are one command followed by the pause for the region.
    COMPARE_PLAN(plan.plan(), (Plan{{PlanStep{PortRole::Bus, frame, link::regionPause(1)}}}));
}

void TestPalette::closedBusStillPauses()
{
    PlanBuilder plan = busPlan(false);
    sendSwatch(plan, kBlock, swatch(3, 31));
    QCOMPARE(plan.plan().commandCount(), 0);
    // Nothing is sent on a closed bus, yet the pause stays in the plan, so its timing is the same
    // as with the bus open.
    QCOMPARE(plan.plan().totalPause(), link::regionPause(1));
}

QTEST_GUILESS_MAIN(TestPalette)
#include "test_palette.moc"
