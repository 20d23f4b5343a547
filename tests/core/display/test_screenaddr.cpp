// Panel addresses: which addresses are taken, the address frame, and showing the addresses.

#include "core/display/screenaddr.h"

#include "support/hexbytes.h"
#include "support/planmatcher.h"

#include <QTest>

using namespace tessara;
using namespace Qt::StringLiterals;
using namespace tessara::display;
using link::OpenPorts;
using link::Plan;
using link::PlanBuilder;
using link::PlanStep;
using link::PortRole;
using test::hexBytes;

// Checks which typed texts count as a panel address, and the exact plans for giving an address and
// for showing the addresses. Each plan test fills a PlanBuilder with only the bus open and
// compares the whole plan, so the port, the bytes, the pause and the number of steps must all
// agree.
class TestScreenAddr : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addresses_data();
    void addresses();
    void addressFrameGoesToBoxOne();
    void showAddressesToTheBlock();
};

void TestScreenAddr::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("address"); // -1: refused
    QTest::newRow("12") << u"12"_s << 12;
    QTest::newRow("1") << u"1"_s << 1;
    QTest::newRow("255") << u"255"_s << 255;
    QTest::newRow("blanks") << u" 7 "_s << 7;
    // One byte cannot carry 256: it would arrive as address 0.
    QTest::newRow("256") << u"256"_s << -1;
    // 257 would arrive as address 1 if cut to a byte, and so would rename the wrong panel.
    QTest::newRow("257") << u"257"_s << -1;
    QTest::newRow("0") << u"0"_s << -1;
    QTest::newRow("negative") << u"-3"_s << -1;
    QTest::newRow("empty") << u""_s << -1;
    QTest::newRow("letters") << u"1a"_s << -1;
}

void TestScreenAddr::addresses()
{
    QFETCH(QString, text);
    QFETCH(int, address);
    const std::optional<std::uint8_t> read = readAddress(text);
    // -1 stands for a refusal, as no byte can hold it.
    QCOMPARE(read ? int(*read) : -1, address);
}

void TestScreenAddr::addressFrameGoesToBoxOne()
{
    PlanBuilder plan(OpenPorts::only(PortRole::Bus), 0);
    // Address 12 appears in the frame as 0C, and 0x1234 follows it as 12 34, high byte first.
    sendAddress(plan, 12, 0x1234);
    COMPARE_PLAN(
        plan.plan(), (Plan{{PlanStep{PortRole::Bus, hexBytes("E0 09 06 83 01 0C 12 34 3A"), link::panelPause(0)}}}));
}

void TestScreenAddr::showAddressesToTheBlock()
{
    PlanBuilder plan(OpenPorts::only(PortRole::Bus), 1);
    // The six region values come out in this order after the code 82, as 00 00 01 01 04 04.
    sendShowAddresses(plan, link::Region{0, 0, 1, 1, 4, 4});
    COMPARE_PLAN(plan.plan(),
        (Plan{{PlanStep{
            PortRole::Bus, hexBytes("E0 10 07 02 82 00 00 01 01 04 04 00 00 00 00 00"), link::regionPause(1)}}}));
}

QTEST_GUILESS_MAIN(TestScreenAddr)
#include "test_screenaddr.moc"
