/*
 * Explains bytes sent to a switcher by searching for a catalogue model and values that would
 * produce them. decodeStep picks the pieces to examine, and switcherPiece passes each one to
 * matchSwitcher and words the result in both languages. matchSwitcher draws a short list of
 * candidate numbers from the bytes and tries the preferred models first, then the models that can
 * start with the first byte, and last the multi-output text form. The order of models and
 * candidates matters, because the first reading that fits wins.
 */
#include "core/matrix/switcherdecode.h"

#include "core/matrix/commands.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <numeric>

namespace tessara::matrix {

namespace {

// The values the bytes could carry, likeliest first: decimal numbers of one to three digits
// inside digit runs, then each byte as a number (counted from 1 or from 0) and as a character. Few enough that every
// model can be tried with each of them.
constexpr std::size_t kMaxCandidates = 20;
// Addresses are few and small: the likeliest values only.
constexpr std::size_t kMaxAddressCandidates = 6;
// A stray byte or two on the bus is read as garbage, not as a switcher command.
constexpr std::size_t kMinBusSwitcherBytes = 3;

// At most kMaxCandidates values, in order, without allocating.
class Candidates {
public:
    explicit Candidates(std::span<const std::uint8_t> bytes);
    [[nodiscard]] std::span<const int> all() const { return std::span(m_values).first(m_count); }
    [[nodiscard]] std::span<const int> addresses() const
    {
        // Takes the front of the same list, so the order in which the constructor adds values also
        // decides which addresses are tried.
        return all().first(std::min(m_count, kMaxAddressCandidates));
    }

private:
    void add(int value)
    {
        // Duplicates are skipped so they use up no room, and once the list is full later values
        // are dropped. The earlier a value is added, the surer it is of a place.
        if (m_count < kMaxCandidates && !std::ranges::count(all(), value))
            m_values[m_count++] = value;
    }
    std::array<int, kMaxCandidates> m_values{};
    std::size_t m_count = 0;
};

// For the bytes "12V" the list becomes 0, 1, 2, 12 from the fixed values and the digit runs, then
// 38 from 'V' less 0x30, then the plain byte values 49, 50 and 86. The repeated 1 and 2 are
// skipped.
Candidates::Candidates(std::span<const std::uint8_t> bytes)
{
    add(0);
    add(1);
    const auto isDigit = [](std::uint8_t b) { return b >= '0' && b <= '9'; };
    for (std::size_t width = 1; width <= 3; ++width) {
        // Written as a sum because bytes.size() - width would wrap round for input shorter than
        // the window.
        for (std::size_t at = 0; at + width <= bytes.size(); ++at) {
            const auto window = bytes.subspan(at, width);
            if (std::ranges::all_of(window, isDigit))
                add(std::accumulate(
                    window.begin(), window.end(), 0, [](int v, std::uint8_t b) { return v * 10 + b - '0'; }));
        }
    }
    for (const auto b : bytes) {
        if (b < 0x30) {
            add(b);
            add(b + 1); // counted from 0
        }
    }
    for (const auto b : bytes) {
        if (b >= 0x30 && b < 0x80)
            add(b - 0x30);
    }
    for (const auto b : bytes)
        add(b);
}

// "12V3,4,5.": the multi-output command.
std::optional<SwitcherMatch> matchMultiOutput(std::span<const std::uint8_t> bytes, std::optional<Family> family)
{
    // Reading the last byte needs at least one; matchSwitcher has already returned on empty input.
    if (bytes.back() != '.')
        return std::nullopt;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    const QStringList parts = text.chopped(1).split(QLatin1Char('V'));
    // Exactly one 'V' is accepted. "12V3,4,5." splits into "12" and "3,4,5", giving input 12 and
    // outputs 3, 4 and 5.
    if (parts.size() != 2)
        return std::nullopt;
    bool ok = false;
    SwitcherMatch match;
    match.input = parts[0].toInt(&ok);
    if (!ok || match.input < 1)
        return std::nullopt;
    // Splitting keeps empty parts, and an empty part is no number, so "12V." and "12V3,,5." are
    // both refused.
    for (const QString& output : parts[1].split(QLatin1Char(','))) {
        match.outputs.push_back(output.toInt(&ok));
        if (!ok)
            return std::nullopt;
    }
    for (const Model& model : allModels()) {
        if (model.multiOutput && (!family || model.family == *family)) {
            match.family = model.family;
            match.typeNumbers.push_back(model.typeNumber);
        }
    }
    if (match.typeNumbers.empty())
        return std::nullopt;
    return match;
}

std::string describe(const SwitcherMatch& match, link::TextLanguage language)
{
    std::string outputs;
    for (const int o : match.outputs)
        outputs += (outputs.empty() ? "" : ",") + std::to_string(o);
    std::string models;
    for (const int type : match.typeNumbers) {
        // Tested before a name is added, so the text can pass 60 characters by one name, but a
        // long list of equivalent models is cut off there.
        if (models.size() > 60) {
            models += " ...";
            break;
        }
        const auto model = modelOf(type);
        models += (models.empty() ? "" : " / ") + (model ? std::string(model->name) : std::to_string(type));
    }
    const std::string input = std::to_string(match.input);
    const std::string address = std::to_string(match.address);
    if (language == link::TextLanguage::Chinese)
        return "输入 " + input + " 到输出 " + outputs + "，地址 " + address + "（" + models + "）";
    return "input " + input + " to output " + outputs + ", address " + address + " (" + models + ")";
}

link::Decoded switcherPiece(
    std::span<const std::uint8_t> bytes, std::optional<Family> family, std::span<const int> preferred)
{
    link::Decoded d;
    d.bytes.assign(bytes.begin(), bytes.end());
    const auto match = matchSwitcher(bytes, family, preferred);
    // Without a family nothing shows that the bytes were meant for a switcher, so they stay raw.
    // With a family the port itself settles that, and the piece is reported as a switcher command
    // even when no model fits.
    if (!match && !family) {
        link::nameRaw(d);
        return d;
    }
    d.kind = link::DecodedKind::Switcher;
    const std::string familyText(familyName(match ? match->family : *family));
    d.name = familyText + " switcher";
    d.chineseName = familyText + "矩阵";
    if (match) {
        d.meaning = describe(*match, link::TextLanguage::English);
        d.chineseMeaning = describe(*match, link::TextLanguage::Chinese);
        d.switcherFamily = indexOf(match->family);
        d.input = match->input;
        d.outputs = match->outputs;
    } else {
        d.meaning = "no model of the catalogue sends these bytes";
        d.chineseMeaning = "型号表中没有发送这些字节的型号";
    }
    return d;
}

} // namespace

namespace {

// The models whose commands can start with each byte, in type-number order.
const std::array<std::vector<int>, 256>& modelsByFirstByte()
{
    // Built on the first call and kept, so the whole catalogue is not asked for its first bytes at
    // each decode. A model that can start with several bytes appears in several lists.
    static const std::array<std::vector<int>, 256> index = [] {
        std::array<std::vector<int>, 256> byFirst;
        for (const Model& model : allModels()) {
            const auto first = commandFirstBytes(model.typeNumber);
            for (std::size_t b = 0; b < byFirst.size(); ++b) {
                if (first.test(b))
                    byFirst[b].push_back(model.typeNumber);
            }
        }
        return byFirst;
    }();
    return index;
}

// The first address, input and output among the candidates, in their order, for which the
// model sends these bytes. A value settled early that the bytes rule out is not tried further.
std::optional<ReadValues> firstReading(int type, std::span<const std::uint8_t> bytes, const Candidates& values)
{
    ReadValues read;
    // Rejects a model before any value is tried. The loops below could otherwise need up to 6 x 20
    // x 20 = 2400 full tests for one model, so each further test with a partly settled command
    // cuts off a whole inner loop.
    if (!commandMayBe(type, read, Settled::Nothing, bytes))
        return std::nullopt;
    for (const int address : values.addresses()) {
        read.address = address;
        if (!commandMayBe(type, read, Settled::Address, bytes))
            continue;
        for (const int input : values.all()) {
            read.input = input;
            // 0 is among the candidates because it can be an address or an output, but it is not
            // accepted as an input here.
            if (input < 1 || !commandMayBe(type, read, Settled::AddressAndInput, bytes))
                continue;
            for (const int output : values.all()) {
                read.output = output;
                if (commandMayBe(type, read, Settled::All, bytes))
                    return read;
            }
        }
    }
    return std::nullopt;
}

// The first model that sends the bytes gives their meaning; the models after it that send the
// same bytes for the same values are named with it.
std::optional<SwitcherMatch> matchAmong(std::span<const std::uint8_t> bytes, std::optional<Family> family,
    std::span<const int> typeNumbers, const Candidates& values)
{
    std::optional<SwitcherMatch> found;
    for (const int type : typeNumbers) {
        const auto model = modelOf(type);
        if (!model || (family && model->family != *family))
            continue;
        // The full search runs until one model fits. From then on a model costs a single test with
        // the values already found, so one that sends the same bytes for other values is not
        // listed.
        if (!found) {
            if (const auto reading = firstReading(type, bytes, values))
                found = SwitcherMatch{model->family, {type}, reading->input, {reading->output}, reading->address};
            continue;
        }
        const ReadValues same{found->address, found->input, found->outputs.front()};
        // The count check keeps a type number that occurs twice in the given list, as preferred
        // may have it, from being named twice.
        if (!std::ranges::count(found->typeNumbers, type) && commandMayBe(type, same, Settled::All, bytes))
            found->typeNumbers.push_back(type);
    }
    return found;
}

} // namespace

std::optional<SwitcherMatch> matchSwitcher(
    std::span<const std::uint8_t> bytes, std::optional<Family> family, std::span<const int> preferred)
{
    // Needed before front() here and back() in matchMultiOutput, neither of which may be used on
    // an empty span.
    if (bytes.empty())
        return std::nullopt;
    const Candidates values(bytes);
    // A fit here ends the search, so the result names preferred models alone even if others send
    // the same bytes. This lets the caller settle commands that several models share.
    if (auto match = matchAmong(bytes, family, preferred, values))
        return match;
    if (auto match = matchAmong(bytes, family, modelsByFirstByte()[bytes.front()], values))
        return match;
    return matchMultiOutput(bytes, family);
}

std::optional<Family> familyOfPort(link::PortRole role)
{
    switch (role) {
    case link::PortRole::AvMatrix:
        return Family::Av;
    case link::PortRole::VgaMatrix:
        return Family::Vga;
    case link::PortRole::HdmiMatrix:
        return Family::Dvi;
    case link::PortRole::Bus:
        break;
    }
    return std::nullopt;
}

std::vector<link::Decoded> decodeStep(
    link::PortRole role, std::span<const std::uint8_t> bytes, std::span<const int> preferred)
{
    // A port with a family carries switcher commands alone, so its bytes are taken whole as one
    // piece and not split by the bus decoder.
    if (const auto family = familyOfPort(role))
        return {switcherPiece(bytes, family, preferred)};
    std::vector<link::Decoded> pieces = link::decodeBus(bytes);
    for (auto& piece : pieces) {
        // Pieces the bus decoder recognised are left as they are. switcherPiece copies the bytes
        // into its own result before the assignment replaces piece, so the view of piece.bytes is
        // still valid while it is read. If no model fits, the piece comes back named as raw.
        if (piece.kind == link::DecodedKind::Raw && piece.bytes.size() >= kMinBusSwitcherBytes)
            piece = switcherPiece(piece.bytes, std::nullopt, preferred);
    }
    return pieces;
}

} // namespace tessara::matrix
