// The output table: its defaults, its lookups and its place in the settings file.

#include "core/matrix/outputsettings.h"
#include "support/tempdatadir.h"

#include <QTest>

using namespace tessara;
using namespace tessara::matrix;
using tessara::test::TempDataDir;

// Checks the output table, which gives an output number for a signal family and a panel from 1 to
// 100, first in memory and then through the settings file. The in-memory tests pin the default of
// 1, the accepted ranges and the one-to-one fill. The file tests write or prepare a settings file
// in a temporary directory, load it through files::Settings and compare what loadOutputTable
// returns. Settings must be loaded before a table is read from them or saved into them.
class TestOutputTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFreshTableFeedsEveryPanelFromOutputOne();
    void onlyPanelsOneToHundredHaveEntries();
    void oneToOneChangesOneFamily();
    void savedPanelByPanelAndReadBack();
    void readingEntries_data();
    void readingEntries();
};

void TestOutputTable::aFreshTableFeedsEveryPanelFromOutputOne()
{
    const MatrixOutputTable table;
    for (const Family family : kFamilies) {
        for (int panel = 1; panel <= 100; ++panel)
            QCOMPARE(table.output(family, panel), std::optional<int>(1));
    }
    // No settings text is given here, so load() must succeed without any stored entry, and the
    // table read from it must equal a default-constructed one.
    TempDataDir noFile;
    files::Settings settings(noFile.file(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(settings.load());
    QCOMPARE(loadOutputTable(settings), table);
}

void TestOutputTable::onlyPanelsOneToHundredHaveEntries()
{
    MatrixOutputTable table;
    QCOMPARE(table.output(Family::Vga, 0), std::nullopt);
    QCOMPARE(table.output(Family::Vga, 101), std::nullopt);
    // A refused write returns false. The four cases sit just outside the limits: panels 101 and 0,
    // and outputs -1 and 32768, one more than a signed 16-bit number holds.
    QVERIFY(!table.setOutput(Family::Vga, 101, 5));
    QVERIFY(!table.setOutput(Family::Vga, 0, 5));
    QVERIFY(!table.setOutput(Family::Vga, 7, -1));
    QVERIFY(!table.setOutput(Family::Vga, 7, 32768));
    // Comparing the whole table shows that the refused writes changed no entry, not even one of
    // another panel.
    QCOMPARE(table, MatrixOutputTable());
    QVERIFY(table.setOutput(Family::Vga, 7, 12));
    // Output 0 is a legal value, unlike panel 0, and panel 100 is the last one with an entry.
    QVERIFY(table.setOutput(Family::Dvi, 100, 0));
    QCOMPARE(table.output(Family::Vga, 7), std::optional<int>(12));
    // Writing panel 7 for VGA must leave panel 7 of AV at its default, as the families keep
    // separate columns.
    QCOMPARE(table.output(Family::Av, 7), std::optional<int>(1));
    QCOMPARE(table.output(Family::Dvi, 100), std::optional<int>(0));
}

void TestOutputTable::oneToOneChangesOneFamily()
{
    MatrixOutputTable table;
    // One-to-one means that panel n takes output n, so panel 100 ends at output 100, in the named
    // family alone.
    table.setOneToOne(Family::Vga);
    for (int panel = 1; panel <= 100; ++panel) {
        QCOMPARE(table.output(Family::Vga, panel), std::optional<int>(panel));
        QCOMPARE(table.output(Family::Av, panel), std::optional<int>(1));
        QCOMPARE(table.output(Family::Dvi, panel), std::optional<int>(1));
    }
}

void TestOutputTable::savedPanelByPanelAndReadBack()
{
    TempDataDir dir("[Normal]\r\nPort=4\r\n");
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(settings.load());
    MatrixOutputTable table;
    for (const Family family : kFamilies) {
        // The formula gives neighbouring panels and families different values within 0 to 501, so
        // a swapped key would show. AV panel 1 gives 7, DVI panel 1 gives 7 + 2 * 101 = 209, and
        // DVI panel 100 gives 902 % 502 = 400.
        for (int panel = 1; panel <= 100; ++panel)
            table.setOutput(family, panel, (panel * 7 + indexOf(family) * 101) % 502);
    }
    table.setOutput(Family::Vga, 1, 12);
    QVERIFY(saveOutputTable(settings, table));

    // Splitting at the line feed leaves the carriage return on every line, which is why the
    // expected lines below end in \r.
    const QList<QByteArray> lines = dir.settingsText().split('\n');
    const qsizetype section = lines.indexOf("[Matrix out]\r");
    // indexOf gives -1 for a missing section, and 0 would mean that it was put ahead of [Normal].
    QVERIFY(section > 0);
    // The keys go panel by panel, with AV, VGA and DVI of one panel before the next panel. The
    // fourth line is therefore AV of panel 2, 2 * 7 = 14.
    QCOMPARE(lines.at(section + 1), QByteArray("Matrix_AV_Output1=7\r"));
    QCOMPARE(lines.at(section + 2), QByteArray("Matrix_VGA_Output1=12\r"));
    QCOMPARE(lines.at(section + 3), QByteArray("Matrix_DVI_Output1=209\r"));
    QCOMPARE(lines.at(section + 4), QByteArray("Matrix_AV_Output2=14\r"));
    QVERIFY(dir.settingsText().startsWith("[Normal]\r\nPort=4\r\n")); // the rest of the file is kept

    // A second Settings object reads the file from disk, so the comparison cannot pass on values
    // still held by the first.
    files::Settings fresh(dir.file(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(fresh.load());
    QCOMPARE(loadOutputTable(fresh), table);
}

void TestOutputTable::readingEntries_data()
{
    QTest::addColumn<QByteArray>("line");
    // The family travels as an int, and readingEntries casts it back to the enum.
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("output");
    QTest::newRow("a value") << QByteArray("Matrix_VGA_Output7=12") << int(Family::Vga) << 7 << 12;
    QTest::newRow("keys match without case") << QByteArray("MATRIX_dvi_output100=3") << int(Family::Dvi) << 100 << 3;
    QTest::newRow("output 0 is kept") << QByteArray("Matrix_AV_Output1=0") << int(Family::Av) << 1 << 0;
    QTest::newRow("the empty item's 501 is kept") << QByteArray("Matrix_AV_Output2=501") << int(Family::Av) << 2 << 501;
    QTest::newRow("negative gives the default") << QByteArray("Matrix_AV_Output3=-4") << int(Family::Av) << 3 << 1;
    // Cut down to 16 bits, 70000 would become 4464 and look valid, so the range has to be tested
    // on the full number.
    QTest::newRow("beyond 16 bits gives the default")
        << QByteArray("Matrix_AV_Output3=70000") << int(Family::Av) << 3 << 1;
    QTest::newRow("not a number gives the default") << QByteArray("Matrix_AV_Output3=x") << int(Family::Av) << 3 << 1;
    // The row looks at panel 100, the last entry, which must keep its default and not take the 9
    // meant for panel 101.
    QTest::newRow("panel 101 is not read") << QByteArray("Matrix_AV_Output101=9") << int(Family::Av) << 100 << 1;
    QTest::newRow("the first of duplicate keys wins")
        << QByteArray("Matrix_VGA_Output1=5\r\nmatrix_vga_output1=9") << int(Family::Vga) << 1 << 5;
}

void TestOutputTable::readingEntries()
{
    QFETCH(QByteArray, line);
    QFETCH(int, family);
    QFETCH(int, panel);
    QFETCH(int, output);
    // The unknown key after the tested line must not disturb the reading. A row may hold two lines
    // itself, as the one for duplicate keys does.
    TempDataDir dir("[Matrix out]\r\n" + line + "\r\nUnknown=5\r\n");
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(settings.load());
    QCOMPARE(loadOutputTable(settings).output(static_cast<Family>(family), panel), std::optional<int>(output));
}

QTEST_GUILESS_MAIN(TestOutputTable)
#include "test_outputtable.moc"
