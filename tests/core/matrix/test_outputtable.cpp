// The output table: its defaults, its lookups and its settings-file entries.

#include "core/matrix/outputtable.h"

#include <QTest>

using namespace tessara::matrix;

class TestOutputTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFreshTableFeedsEveryPanelFromOutputOne();
    void onlyPanelsOneToHundredHaveEntries();
    void oneToOneChangesOneFamily();
    void entriesAreWrittenPanelByPanel();
    void entriesRoundTrip();
    void readingEntries_data();
    void readingEntries();
    void theFirstOfDuplicateKeysWins();
};

void TestOutputTable::aFreshTableFeedsEveryPanelFromOutputOne()
{
    const MatrixOutputTable table;
    for (const Family family : kFamilies) {
        for (int panel = 1; panel <= 100; ++panel)
            QCOMPARE(table.output(family, panel), std::optional<int>(1));
    }
    QCOMPARE(MatrixOutputTable::fromEntries({}), table);
}

void TestOutputTable::onlyPanelsOneToHundredHaveEntries()
{
    MatrixOutputTable table;
    QCOMPARE(table.output(Family::Vga, 0), std::nullopt);
    QCOMPARE(table.output(Family::Vga, 101), std::nullopt);
    QVERIFY(!table.setOutput(Family::Vga, 101, 5));
    QVERIFY(!table.setOutput(Family::Vga, 0, 5));
    QVERIFY(!table.setOutput(Family::Vga, 7, -1));
    QVERIFY(!table.setOutput(Family::Vga, 7, 32768));
    QCOMPARE(table, MatrixOutputTable());
    QVERIFY(table.setOutput(Family::Vga, 7, 12));
    QVERIFY(table.setOutput(Family::Dvi, 100, 0));
    QCOMPARE(table.output(Family::Vga, 7), std::optional<int>(12));
    QCOMPARE(table.output(Family::Av, 7), std::optional<int>(1));
    QCOMPARE(table.output(Family::Dvi, 100), std::optional<int>(0));
}

void TestOutputTable::oneToOneChangesOneFamily()
{
    MatrixOutputTable table;
    table.setOneToOne(Family::Vga);
    for (int panel = 1; panel <= 100; ++panel) {
        QCOMPARE(table.output(Family::Vga, panel), std::optional<int>(panel));
        QCOMPARE(table.output(Family::Av, panel), std::optional<int>(1));
        QCOMPARE(table.output(Family::Dvi, panel), std::optional<int>(1));
    }
}

void TestOutputTable::entriesAreWrittenPanelByPanel()
{
    MatrixOutputTable table;
    table.setOutput(Family::Vga, 1, 12);
    table.setOutput(Family::Dvi, 100, 501);
    const auto entries = table.toEntries();
    QCOMPARE(entries.size(), std::size_t(300));
    using Entry = std::pair<std::string, int>;
    QCOMPARE(entries[0], Entry("Matrix_AV_Output1", 1));
    QCOMPARE(entries[1], Entry("Matrix_VGA_Output1", 12));
    QCOMPARE(entries[2], Entry("Matrix_DVI_Output1", 1));
    QCOMPARE(entries[3], Entry("Matrix_AV_Output2", 1));
    QCOMPARE(entries[299], Entry("Matrix_DVI_Output100", 501));
    QCOMPARE(std::string(MatrixOutputTable::kSection), std::string("Matrix out"));
}

void TestOutputTable::entriesRoundTrip()
{
    MatrixOutputTable table;
    for (const Family family : kFamilies) {
        for (int panel = 1; panel <= 100; ++panel)
            table.setOutput(family, panel, (panel * 7 + indexOf(family) * 101) % 502);
    }
    QCOMPARE(MatrixOutputTable::fromEntries(table.toEntries()), table);
}

void TestOutputTable::readingEntries_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("output");
    QTest::newRow("a value") << QStringLiteral("Matrix_VGA_Output7") << 12 << int(Family::Vga) << 7 << 12;
    QTest::newRow("keys match without case") << QStringLiteral("MATRIX_dvi_output100") << 3 << int(Family::Dvi) << 100 << 3;
    QTest::newRow("output 0 is kept") << QStringLiteral("Matrix_AV_Output1") << 0 << int(Family::Av) << 1 << 0;
    QTest::newRow("the empty item's 501 is kept") << QStringLiteral("Matrix_AV_Output2") << 501 << int(Family::Av) << 2 << 501;
    QTest::newRow("negative gives the default") << QStringLiteral("Matrix_AV_Output3") << -4 << int(Family::Av) << 3 << 1;
    QTest::newRow("beyond 16 bits gives the default") << QStringLiteral("Matrix_AV_Output3") << 70000 << int(Family::Av) << 3 << 1;
    QTest::newRow("panel 101 is not read") << QStringLiteral("Matrix_AV_Output101") << 9 << int(Family::Av) << 100 << 1;
}

void TestOutputTable::readingEntries()
{
    QFETCH(QString, key);
    QFETCH(int, stored);
    QFETCH(int, family);
    QFETCH(int, panel);
    QFETCH(int, output);
    const auto table = MatrixOutputTable::fromEntries({{key.toStdString(), stored}, {"Unknown", 5}});
    QCOMPARE(table.output(static_cast<Family>(family), panel), std::optional<int>(output));
}

void TestOutputTable::theFirstOfDuplicateKeysWins()
{
    const auto table = MatrixOutputTable::fromEntries({{"Matrix_VGA_Output1", 5}, {"matrix_vga_output1", 9}});
    QCOMPARE(table.output(Family::Vga, 1), std::optional<int>(5));
}

QTEST_GUILESS_MAIN(TestOutputTable)
#include "test_outputtable.moc"
