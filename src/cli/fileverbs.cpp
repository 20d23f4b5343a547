// tessara-ctl settings, scenes, scene: the program's files as they stand in the data directory.

#include "cli/clicommon.h"

#include "core/files/settings.h"
#include "core/files/sources.h"
#include "core/scenes/scenestore.h"
#include "core/session/storedstate.h"

#include <QStringBuilder>

namespace tessara::cli {

namespace {

// The reason is printed here, so a caller that gets nothing only has to return its exit code.
std::optional<files::Settings> settingsOf(const files::DataDir& data)
{
    files::Settings settings(data.settingsFile());
    if (settings.load())
        return settings;
    printError(QStringLiteral("cannot read ") + settings.error());
    return std::nullopt;
}

QString valueText(const files::Settings& settings, const files::SettingKey& key)
{
    const files::SettingEntry& entry = files::entryOf(key.setting);
    // Tested before the type, so a secret's value never reaches the output, only whether one is
    // set.
    if (entry.secret)
        return settings.isDefault(key) ? QStringLiteral("(none)") : QStringLiteral("(set)");
    // The quotes make an empty text and spaces at its ends visible.
    if (entry.type == files::SettingType::Text)
        return u'"' % settings.text(key) % u'"';
    // Every type other than Text is read as an integer.
    return QString::number(settings.integer(key));
}

int runSettings(const QStringList& arguments)
{
    QCommandLineParser parser;
    addDataDirOption(parser);
    parseOrThrow(parser, QStringLiteral("settings"), arguments);
    positionals(parser, 0, QStringLiteral("no arguments"));
    const std::optional<files::Settings> settings = settingsOf(dataDirOrThrow(parser));
    if (!settings)
        return ExitPortError;
    // Built in one piece per line: this runs for every key of the index.
    for (const files::SettingKey& key : files::everyKey()) {
        const std::optional<files::KeyName> name = files::keyName(key);
        // Both arms of the conditional must be of one type, hence the empty QStringView. A secret
        // that was never set ends in "(none) (default)".
        printLine(u'[' % QLatin1StringView(name->section) % u"] " % QLatin1StringView(name->key) % u" = "
            % valueText(*settings, key) % (settings->isDefault(key) ? QStringView(u" (default)") : QStringView()));
    }
    return ExitOk;
}

// One zero is enough: 5 × 0 counts as never written. This is narrower than files::isEmpty, which
// also takes in sizes that no wall has.
bool neverWritten(const files::WallScene& scene)
{
    return scene.rows == 0 || scene.columns == 0;
}

// "empty", "R × C", or for a size no wall has, that size and how it is treated.
QString sizeText(const files::WallScene& scene)
{
    if (neverWritten(scene))
        return QStringLiteral("empty");
    const QString size = QStringLiteral("%1 × %2").arg(scene.rows).arg(scene.columns);
    // The zero sizes are gone by now, so an empty scene here is one with a damaged size. The size
    // is still shown, to tell it from a slot nobody used.
    return files::isEmpty(scene) ? size + QStringLiteral(" (damaged: treated as empty)") : size;
}

// Nothing when the store exists but cannot be read or is refused; a store that does not
// exist holds only empty slots.
std::optional<std::vector<scenes::SceneSlot>> allSlots(const files::DataDir& data)
{
    // Read once, and every slot is cut from these same bytes, so the list shows one state of the
    // file.
    const files::ReadResult store = scenes::readSceneStore(data);
    if (!store) {
        printError(QStringLiteral("cannot read ") + store.error);
        return std::nullopt;
    }
    std::vector<scenes::SceneSlot> slots;
    // Slots count from 1 and the vector from 0: slot n is at n - 1. value_or keeps that true by
    // adding a default slot where none comes back, so the result has kSlotCount entries whatever
    // the store's length.
    for (int n = 1; n <= scenes::kSlotCount; ++n)
        slots.push_back(scenes::slotInStore(store.bytes, n).value_or(scenes::SceneSlot{}));
    return slots;
}

int runScenes(const QStringList& arguments)
{
    QCommandLineParser parser;
    addDataDirOption(parser);
    parseOrThrow(parser, QStringLiteral("scenes"), arguments);
    positionals(parser, 0, QStringLiteral("no arguments"));
    const std::optional<std::vector<scenes::SceneSlot>> slots = allSlots(dataDirOrThrow(parser));
    if (!slots)
        return ExitPortError;
    for (std::size_t i = 0; i < slots->size(); ++i) {
        const files::WallScene& scene = (*slots)[i].scene;
        // A slot that was never written shows no name; a damaged one keeps its name beside the
        // size. The name and size go into one arg() call, so a "%2" inside a name stays as it is.
        printLine(QStringLiteral("%1  ").arg(i + 1, 2)
            + (neverWritten(scene) ? sizeText(scene)
                                   : QStringLiteral("\"%1\"  %2").arg(files::sceneName(scene), sizeText(scene))));
    }
    return ExitOk;
}

// Walks the scene by its own rows and columns, so call it only when files::isEmpty is false: a
// damaged size would ask for cells that no wall has.
void printCells(const files::WallScene& scene, int productType)
{
    for (int row = 0; row < scene.rows; ++row) {
        for (int column = 0; column < scene.columns; ++column) {
            const files::WallCell& cell = scene.cell(row, column);
            // The same source code can have another name on another product type. The code is
            // printed too, since a name may be missing.
            const QString name = files::sourceNameOf(cell.sourceCode, productType);
            // Panels count from 1 along each row: with 3 columns, row 1 and column 2 (from 0) give
            // 1 * 3 + 2 + 1 = panel 6.
            printLine(QStringLiteral("panel %1 (row %2, column %3): source %4 %5, matrix input %6")
                          .arg(row * scene.columns + column + 1)
                          .arg(row + 1)
                          .arg(column + 1)
                          .arg(cell.sourceCode)
                          .arg(name.isEmpty() ? QStringLiteral("(no name)") : name)
                          .arg(cell.matrixInput));
        }
    }
}

// Any byte other than 0 counts as on, not just 1.
QString onOff(std::uint8_t byte)
{
    return byte != 0 ? QStringLiteral("on") : QStringLiteral("off");
}

// The values are picked by family index, so the printed order does not depend on how the array is
// laid out.
QString perFamily(const std::array<std::uint8_t, scenes::MatrixFamilyCount>& values)
{
    return QStringLiteral("AV %1, VGA %2, DVI %3")
        .arg(values[scenes::AvMatrix])
        .arg(values[scenes::VgaMatrix])
        .arg(values[scenes::DviMatrix]);
}

// Shows one slot in full, an empty one included: only the panel lines depend on its size.
int runScene(const QStringList& arguments)
{
    QCommandLineParser parser;
    addDataDirOption(parser);
    parseOrThrow(parser, QStringLiteral("scene"), arguments);
    // The range check is what keeps n - 1 inside the slots further down.
    const int n = static_cast<int>(
        numberOrThrow(positionals(parser, 1, QStringLiteral("N"))[0], 1, scenes::kSlotCount, QStringLiteral("N")));
    const files::DataDir data = dataDirOrThrow(parser);
    const std::optional<files::Settings> settings = settingsOf(data);
    // The store is not tried once the settings have failed. One test then covers both failures,
    // and only one error is printed.
    const std::optional<std::vector<scenes::SceneSlot>> slots = settings ? allSlots(data) : std::nullopt;
    if (!slots)
        return ExitPortError;
    const scenes::SceneSlot& slot = (*slots)[static_cast<std::size_t>(n - 1)];
    printLine(QStringLiteral("slot %1%2")
                  .arg(n)
                  .arg(n == scenes::kLastStateSlot ? QStringLiteral(" (last state)") : QString()));
    printLine(QStringLiteral("name: \"%1\"").arg(files::sceneName(slot.scene)));
    printLine(QStringLiteral("size: ") + sizeText(slot.scene));
    // The settings are needed only here, for the product type that the source names depend on.
    if (!files::isEmpty(slot.scene))
        printCells(slot.scene, session::readStoredState(*settings).productType);
    // The matrix values are kept beside the scene, so they are printed even when the slot has no
    // wall size.
    const scenes::SceneMatrixLink& link = slot.link;
    printLine(QStringLiteral("matrix input: %1").arg(link.matrixInput));
    printLine(QStringLiteral("matrix linkage: ") + onOff(link.linkageOn));
    printLine(QStringLiteral("mixed matrix: ") + onOff(link.mixedOn));
    printLine(QStringLiteral("delay index: %1").arg(link.delayIndex));
    printLine(QStringLiteral("matrix types: ") + perFamily(link.typeNumbers));
    printLine(QStringLiteral("matrix addresses: ") + perFamily(link.ids));
    return ExitOk;
}

} // namespace

std::vector<Verb> fileVerbs()
{
    return {
        {QStringLiteral("settings"), QStringLiteral("settings [--data-dir DIR]"), runSettings},
        {QStringLiteral("scenes"), QStringLiteral("scenes [--data-dir DIR]"), runScenes},
        {QStringLiteral("scene"), QStringLiteral("scene N [--data-dir DIR]"), runScene},
    };
}

} // namespace tessara::cli
