// The three model lists, their type numbers and families, and the label names.

#include "core/matrix/catalogue.h"
#include "core/matrix/commands.h"

#include <QTest>

#include <set>

using namespace tessara::matrix;

// Checks the catalogue's lookups against fixed values and against one another: family and position
// to model, type number to model and to family, and the label and merge helpers. Table-driven
// slots compare sampled entries in detail. Plain slots sweep allModels(), so an entry outside the
// samples must still have a number of its own, agree with its lookups and keep the ordinary merge
// values unless it is one of five named exceptions. The tests share no state and do not depend on
// their order.
class TestCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs the slots by name: it runs the one ending in _data first, then calls its
    // partner once for each row. Renaming one of a pair without the other breaks that link.
    void listsHoldTheirModelsInOrder_data();
    void listsHoldTheirModelsInOrder();
    void typeNumbersNameOneEntryEach();
    void familyFollowsTheNumberAlone_data();
    void familyFollowsTheNumberAlone();
    void typeNumberOfAChoice();
    void labelFamily_data();
    void labelFamily();
    void mergeQuirksAreColumnsOfTheModel_data();
    void mergeQuirksAreColumnsOfTheModel();
    void onlyTheQuirkyModelsDiffer();
};

// The rows pin how positions turn into type numbers: VGA numbers equal the position, AV numbers
// are 49 + position (35 gives 84) and HDMI/DVI numbers are 91 + position (31 gives 122). Inserting
// a model in the middle of a list would shift the later numbers and fail here.
void TestCatalogue::listsHoldTheirModelsInOrder_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("typeNumber");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    // Family goes into the table as an int because the column was declared int; Qt Test requires
    // each streamed value to have its column's type.
    const auto row = [](const char* tag, Family f, int position, int type, const char* name, const char* label) {
        QTest::newRow(tag) << int(f) << position << type << QString::fromLatin1(name) << QString::fromLatin1(label);
    };
    row("VGA first", Family::Vga, 0, 0, "SAMPLEX_VGA", "SAMPLEX_VGA");
    row("VGA 22, label without the backtick", Family::Vga, 22, 22, "VGA_MATRIX_1`", "VGA_MATRIX_1");
    row("VGA 31", Family::Vga, 31, 31, "CBD-VGA808HN", "CBD-VGA808HN");
    row("VGA 38, label TOPRRON", Family::Vga, 38, 38, "TOPTRON_RGB", "TOPRRON_RGB");
    row("VGA 39", Family::Vga, 39, 39, "AVZHIXIN", "AVZHIXIN");
    row("VGA last", Family::Vga, 47, 47, "QM15_VGA", "QM15_VGA");
    row("AV first, label SAMPLEX", Family::Av, 0, 49, "SAMPLEX_AV", "SAMPLEX");
    row("AV 11", Family::Av, 11, 60, "9600_AV", "9600_AV");
    row("AV 22, label TIANDY_AV", Family::Av, 22, 71, "AKT_AV", "TIANDY_AV");
    row("AV 23", Family::Av, 23, 72, "TIANDY_AV", "TIANDY_AV");
    row("AV 35", Family::Av, 35, 84, "AVZHIXIN", "AVZHIXIN");
    row("AV last", Family::Av, 40, 89, "QM16_AV", "QM16_AV");
    row("HDMI/DVI first", Family::Dvi, 0, 91, "TYPE_NULL", "TYPE_NULL");
    row("HDMI/DVI 5", Family::Dvi, 5, 96, "CK_DVI", "CK_DVI");
    row("HDMI/DVI 31", Family::Dvi, 31, 122, "HDMI_ZY1", "HDMI_ZY1");
    row("HDMI/DVI 35", Family::Dvi, 35, 126, "SUNVIEW_HDMI", "SUNVIEW_HDMI");
    row("HDMI/DVI 46", Family::Dvi, 46, 137, "QM17_HDMI", "QM17_HDMI");
    row("HDMI/DVI last", Family::Dvi, 52, 143, "QM20_HDMI", "QM20_HDMI");
}

void TestCatalogue::listsHoldTheirModelsInOrder()
{
    QFETCH(int, family);
    QFETCH(int, position);
    QFETCH(int, typeNumber);
    QFETCH(QString, name);
    QFETCH(QString, label);
    const auto model = modelAt(static_cast<Family>(family), position);
    // Stops the row here when no model is found, before the lines below dereference the optional.
    QVERIFY(model);
    QCOMPARE(model->typeNumber, typeNumber);
    // The length is passed along with the pointer, so the comparison does not rely on a
    // terminating zero.
    QCOMPARE(QString::fromLatin1(model->name.data(), qsizetype(model->name.size())), name);
    QCOMPARE(QString::fromLatin1(model->label.data(), qsizetype(model->label.size())), label);
    // Closes the loop: the number found by position must lead back to the same position.
    QCOMPARE(modelOf(typeNumber)->position, position);
}

// The list sizes must add up to the whole catalogue, 48 + 41 + 53 = 142, and looking up an entry
// by its own number must return that entry's name and family.
void TestCatalogue::typeNumbersNameOneEntryEach()
{
    QCOMPARE(modelList(Family::Vga).size(), std::size_t(48));
    QCOMPARE(modelList(Family::Av).size(), std::size_t(41));
    QCOMPARE(modelList(Family::Dvi).size(), std::size_t(53));
    QCOMPARE(allModels().size(), std::size_t(142));
    std::set<int> numbers;
    for (const Model& model : allModels()) {
        numbers.insert(model.typeNumber);
        QCOMPARE(modelOf(model.typeNumber)->name, model.name);
        QCOMPARE(familyOf(model.typeNumber), model.family);
    }
    // A set drops duplicates, so 142 distinct numbers from 142 entries means no number is used
    // twice.
    QCOMPARE(numbers.size(), std::size_t(142));
    // 48 and 90 are the gaps between the lists (0 to 47, 49 to 89, 91 to 143), 144 is one past the
    // end, and 255 is the terminator, which is not a model.
    for (const int unused : {48, 90, 144, 255, -1})
        QVERIFY(!modelOf(unused));
    // AV positions run from 0 to 40, so 41 is the first one past the end.
    QVERIFY(!modelAt(Family::Av, 41));
    QVERIFY(!modelAt(Family::Vga, -1));
}

// familyOf() gives an answer even for numbers without a model. The rows sit on the borders: 47 is
// still VGA, the gap 48 already counts as AV, and the gap 90 as HDMI/DVI.
void TestCatalogue::familyFollowsTheNumberAlone_data()
{
    QTest::addColumn<int>("typeNumber");
    QTest::addColumn<int>("family");
    QTest::newRow("0") << 0 << int(Family::Vga);
    QTest::newRow("47") << 47 << int(Family::Vga);
    QTest::newRow("48") << 48 << int(Family::Av);
    QTest::newRow("89") << 89 << int(Family::Av);
    QTest::newRow("90") << 90 << int(Family::Dvi);
    QTest::newRow("143") << 143 << int(Family::Dvi);
    QTest::newRow("255, the terminator") << 255 << int(Family::Dvi);
}

void TestCatalogue::familyFollowsTheNumberAlone()
{
    QFETCH(int, typeNumber);
    QFETCH(int, family);
    QCOMPARE(int(familyOf(typeNumber)), family);
}

// The reverse of modelOf(): a family and a list position give the type number, or nothing when the
// position lies outside the list. The HDMI/DVI list ends at 52, so 53 yields nothing.
void TestCatalogue::typeNumberOfAChoice()
{
    QCOMPARE(typeNumberOf(Family::Vga, 0), std::optional<int>(0));
    QCOMPARE(typeNumberOf(Family::Vga, 47), std::optional<int>(47));
    QCOMPARE(typeNumberOf(Family::Av, 0), std::optional<int>(49));
    QCOMPARE(typeNumberOf(Family::Dvi, 52), std::optional<int>(143));
    // Typed text leaves no item chosen: no model, not the terminator or a stray number.
    QCOMPARE(typeNumberOf(Family::Vga, -1), std::nullopt);
    QCOMPARE(typeNumberOf(Family::Av, -1), std::nullopt);
    QCOMPARE(typeNumberOf(Family::Dvi, 53), std::nullopt);
}

// The same signal position means different families depending on the product type: position 0 is
// VGA for product 0 but AV for product 1. Combinations without a family, such as product 1 with
// position 5, must give an empty result.
void TestCatalogue::labelFamily_data()
{
    QTest::addColumn<int>("signalPosition");
    QTest::addColumn<int>("productType");
    QTest::addColumn<int>("family"); // -1: the label stays as it is
    QTest::newRow("product 0, position 0") << 0 << 0 << int(Family::Vga);
    QTest::newRow("product 0, position 1") << 1 << 0 << int(Family::Dvi);
    QTest::newRow("product 0, position 5") << 5 << 0 << int(Family::Dvi);
    QTest::newRow("product 1, position 0") << 0 << 1 << int(Family::Av);
    QTest::newRow("product 1, position 1") << 1 << 1 << int(Family::Av);
    QTest::newRow("product 1, position 2") << 2 << 1 << int(Family::Vga);
    QTest::newRow("product 2, position 3") << 3 << 2 << int(Family::Dvi);
    QTest::newRow("product 2, position 4") << 4 << 2 << int(Family::Dvi);
    QTest::newRow("product 1, position 5") << 5 << 1 << -1;
    QTest::newRow("product 3") << 0 << 3 << -1;
}

void TestCatalogue::labelFamily()
{
    QFETCH(int, signalPosition);
    QFETCH(int, productType);
    QFETCH(int, family);
    // The full qualification is needed because this slot has the same name and would hide the free
    // function inside the class.
    const auto found = tessara::matrix::labelFamily(signalPosition, productType);
    QCOMPARE(found ? int(*found) : -1, family);
}

void TestCatalogue::mergeQuirksAreColumnsOfTheModel_data()
{
    QTest::addColumn<int>("typeNumber");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rule");
    QTest::addColumn<bool>("multiOutput");
    // The model name doubles as the row's tag, so a failure report names the model directly.
    const auto row = [](int type, const char* name, MergeRule rule, bool multi) {
        QTest::newRow(name) << type << QString::fromLatin1(name) << int(rule) << multi;
    };
    row(24, "ANLIY_VGA", MergeRule::AllOutputsAtOnce, false);
    // The two columns are independent: this model merges panel by panel yet has a multi-output
    // command, while type 24 has a special rule and no such command.
    row(44, "SUNVIEW_VGA", MergeRule::PerPanel, true);
    row(83, "AB1_AV", MergeRule::SelectThenRoute, false);
    row(96, "CK_DVI", MergeRule::OneMultiCommand, true);
    row(126, "SUNVIEW_HDMI", MergeRule::TerminatorFirst, true);
    // This row and the next are ordinary models, listed to show the default pair of values.
    row(3, "GEN_VGA0808", MergeRule::PerPanel, false);
    row(95, "JC_DVI", MergeRule::PerPanel, false);
}

void TestCatalogue::mergeQuirksAreColumnsOfTheModel()
{
    QFETCH(int, typeNumber);
    QFETCH(QString, name);
    QFETCH(int, rule);
    QFETCH(bool, multiOutput);
    const auto model = modelOf(typeNumber);
    QVERIFY(model);
    QCOMPARE(QString::fromLatin1(model->name.data(), qsizetype(model->name.size())), name);
    QCOMPARE(int(model->mergeRule), rule);
    // The lookup by number must agree with the model's own column, here and for the multi-output
    // flag below.
    QCOMPARE(int(mergeRuleOf(typeNumber)), rule);
    QCOMPARE(model->multiOutput, multiOutput);
    QCOMPARE(hasMultiOutputCommand(typeNumber), multiOutput);
}

// Complements the table above by scanning the whole catalogue: a quirk set by accident on one of
// the other 137 models would show up as an extra number in the set.
void TestCatalogue::onlyTheQuirkyModelsDiffer()
{
    std::set<int> differing;
    for (const Model& model : allModels()) {
        if (model.mergeRule != MergeRule::PerPanel || model.multiOutput)
            differing.insert(model.typeNumber);
    }
    // The outer parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    QCOMPARE(differing, (std::set<int>{24, 44, 83, 96, 126}));
    QCOMPARE(mergeRuleOf(kTerminatorType), MergeRule::PerPanel); // no model: the ordinary merge
    QVERIFY(!hasMultiOutputCommand(kTerminatorType));
}

// Generates a main() that needs no display. The moc include after it is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
