// Irregular merge: reading and checking the six numbers, the 27-byte frame, and the nudges.

#include "core/display/freemerge.h"

#include "support/hexbytes.h"
#include "support/planmatcher.h"

#include <QTest>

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

// Test columns are stored as QVariant, which needs these types declared. The macro has to stand
// outside any namespace, hence the full names.
Q_DECLARE_METATYPE(tessara::link::Bytes)
Q_DECLARE_METATYPE(tessara::display::FreeMergeRefusal)
Q_DECLARE_METATYPE(tessara::display::FreeMergeBox)

namespace {

// The whole of a 2 x 2 wall, from row 0, column 0 to row 1, column 1. It shows up in the frames as
// 00 00 01 01 02 02.
const link::Region kBlock{0, 0, 1, 1, 2, 2};

// Length, height, H position, H size, V position, V size.
FreeMergeTexts texts(const QStringList& six)
{
    // value() gives an empty text past the end of the list, so an empty list stands for six empty
    // boxes.
    FreeMergeTexts boxes;
    for (int i = 0; i < kFreeMergeBoxes; ++i)
        boxes[std::size_t(i)] = six.value(i);
    return boxes;
}

// Fits exactly: 960 + 960 = 1920 across and 0 + 1080 = 1080 down. Raising a position or a size by
// one is thus enough for a refusal.
const QStringList kRightHalf{u"1920"_s, u"1080"_s, u"960"_s, u"960"_s, u"0"_s, u"1080"_s};

QStringList with(QStringList six, FreeMergeBox box, const QString& text)
{
    // The list is a copy, so kRightHalf stays as it is and calls can be nested to change two
    // boxes. The enum value serves as the index and must follow the order of the texts.
    six[int(box)] = text;
    return six;
}

} // namespace

class TestFreeMerge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusals_data();
    void refusals();
    void rightHalfOfAFullHdPicture();
    void negativeNumbersTravelAsTwosComplement();
    void nudges_data();
    void nudges();
    void quickNudgesGoOutBackToBack();
};

void TestFreeMerge::refusals_data()
{
    using enum FreeMergeBox;
    using enum FreeMergeRefusal;
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<FreeMergeRefusal>("refusal");
    // The box matters only with OutOfRange. The other refusals expect Length here, even when the
    // fault lies in another box.
    QTest::addColumn<FreeMergeBox>("box");

    QTest::newRow("all empty") << QStringList{} << NoLength << Length;
    QTest::newRow("height 0") << with(kRightHalf, Height, u"0"_s) << NoHeight << Length;
    QTest::newRow("H size empty") << with(kRightHalf, HSize, u""_s) << NoHSize << Length;
    QTest::newRow("V size abc") << with(kRightHalf, VSize, u"abc"_s) << NoVSize << Length;
    // 961 + 960 = 1921, one more than the length of 1920.
    QTest::newRow("H start 961") << with(kRightHalf, HPosition, u"961"_s) << CellWiderThanWall << Length;
    QTest::newRow("H size beyond length")
        << with(with(kRightHalf, HPosition, u"0"_s), HSize, u"1921"_s) << CellWiderThanWall << Length;
    // 1 + 1080 = 1081, one more than the height.
    QTest::newRow("V start 1") << with(kRightHalf, VPosition, u"1"_s) << CellHigherThanWall << Length;
    // Sent as its low 16 bits, 70000 would arrive as 4464.
    QTest::newRow("length 70000") << with(kRightHalf, Length, u"70000"_s) << OutOfRange << Length;
    // The first number too large for a signed 16-bit value, whose highest is 32767.
    QTest::newRow("length 32768") << with(kRightHalf, Length, u"32768"_s) << OutOfRange << Length;
    QTest::newRow("H start -40000") << with(kRightHalf, HPosition, u"-40000"_s) << OutOfRange << HPosition;
    // Digits too many to convert are still told as out of range, unlike "abc", which counts as no
    // number at all.
    QTest::newRow("V size beyond 64 bits") << with(kRightHalf, VSize, u"99999999999999999999"_s) << OutOfRange << VSize;
    // The range is told before the checks that the wrapped number would have passed or failed.
    QTest::newRow("range first") << with(with(kRightHalf, Length, u"0"_s), VSize, u"70000"_s) << OutOfRange << VSize;
}

void TestFreeMerge::refusals()
{
    QFETCH(QStringList, boxes);
    QFETCH(FreeMergeRefusal, refusal);
    QFETCH(FreeMergeBox, box);
    const FreeMergeReading reading = readFreeMerge(texts(boxes));
    // A refused reading carries no values, so nothing could be sent from it by mistake.
    QVERIFY(!reading.values);
    QCOMPARE(reading.refusal, refusal);
    QCOMPARE(reading.box, box);
}

void TestFreeMerge::rightHalfOfAFullHdPicture()
{
    // Blanks around a number and a plus sign are accepted, and an empty V position reads as 0,
    // whereas an empty size is refused.
    const FreeMergeReading reading
        = readFreeMerge(texts({u" 1920"_s, u"1080 "_s, u"+960"_s, u"960"_s, u""_s, u"1080"_s}));
    QVERIFY(reading.values);
    PlanBuilder plan(OpenPorts::only(PortRole::Bus), 2);
    sendFreeMerge(plan, kBlock, *reading.values);
    // After the block come H position and H size (03 C0 = 960 each), V position 0, V size (04 38 =
    // 1080), then length (07 80 = 1920) and height, high byte first. That is not the order of the
    // boxes. The second byte, 1B, is the frame's length of 27, and no pause follows.
    const Plan expected{{PlanStep{PortRole::Bus,
        hexBytes("E0 1B 07 02 60 00 00 01 01 02 02 03 C0 03 C0 00 00 04 38 07 80 04 38 00 00 00 00"), Millis(0)}}};
    COMPARE_PLAN(plan.plan(), expected);
}

void TestFreeMerge::negativeNumbersTravelAsTwosComplement()
{
    // A negative position passes the size check, as -10 + 960 = 950 is below 1920. -32768 is the
    // lowest number that still fits.
    const FreeMergeReading reading
        = readFreeMerge(texts({u"1920"_s, u"1080"_s, u"-10"_s, u"960"_s, u"-32768"_s, u"1080"_s}));
    QVERIFY(reading.values);
    PlanBuilder plan(OpenPorts::only(PortRole::Bus), 0);
    sendFreeMerge(plan, kBlock, *reading.values);
    // -10 is sent as 65536 - 10 = 65526, or FF F6, and -32768 as 80 00.
    QCOMPARE(plan.plan().steps.at(0).bytes,
        hexBytes("E0 1B 07 02 60 00 00 01 01 02 02 FF F6 03 C0 80 00 04 38 07 80 04 38 00 00 00 00"));
}

void TestFreeMerge::nudges_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<link::Bytes>("frame");
    // In these rows the first byte after the block is 07 for plus and 08 for minus, while 5C to 5F
    // tells which of the four numbers is moved.
    QTest::newRow("H position -") << u"Free_HPositionMinus"_s
                                  << hexBytes("E0 10 07 02 5C 00 00 01 01 02 02 08 00 00 00 00");
    QTest::newRow("H position +") << u"Free_HPositionPlus"_s
                                  << hexBytes("E0 10 07 02 5C 00 00 01 01 02 02 07 00 00 00 00");
    // The direction is sent twice: in the first byte and again in the second. For V position the
    // repeat is in the third byte, for V size in the fourth.
    QTest::newRow("H size +") << u"Free_HSizePlus"_s << hexBytes("E0 10 07 02 5D 00 00 01 01 02 02 07 07 00 00 00");
    QTest::newRow("V position -") << u"Free_VPositionMinus"_s
                                  << hexBytes("E0 10 07 02 5E 00 00 01 01 02 02 08 00 08 00 00");
    QTest::newRow("V size +") << u"Free_VSizePlus"_s << hexBytes("E0 10 07 02 5F 00 00 01 01 02 02 07 00 00 07 00");
    QTest::newRow("V size -") << u"Free_VSizeMinus"_s << hexBytes("E0 10 07 02 5F 00 00 01 01 02 02 08 00 00 08 00");
}

void TestFreeMerge::nudges()
{
    QFETCH(QString, control);
    QFETCH(link::Bytes, frame);
    const auto nudges = freeMergeNudges();
    const auto nudge = std::find_if(
        nudges.begin(), nudges.end(), [&](const FreeMergeNudge& n) { return QLatin1String(n.control) == control; });
    // An unknown control name stops the test here, before the end iterator would be used as a
    // nudge.
    QVERIFY(nudge != nudges.end());
    PlanBuilder plan(OpenPorts::only(PortRole::Bus), 3);
    sendFreeMergeNudge(plan, kBlock, *nudge);
    COMPARE_PLAN(plan.plan(), (Plan{{PlanStep{PortRole::Bus, frame, Millis(0)}}}));
}

void TestFreeMerge::quickNudgesGoOutBackToBack()
{
    PlanBuilder plan(OpenPorts::only(PortRole::Bus), 3);
    sendFreeMergeNudge(plan, kBlock, freeMergeNudges()[3]);
    sendFreeMergeNudge(plan, kBlock, freeMergeNudges()[3]);
    QCOMPARE(plan.plan().commandCount(), 2);
    // Two presses give two commands with no pause between or after them, so repeated nudges do not
    // add up to a delay.
    QCOMPARE(plan.plan().totalPause(), Millis(0));
}

QTEST_GUILESS_MAIN(TestFreeMerge)
#include "test_freemerge.moc"
