#include "core/matrix/switcherdecode.h"

#include "core/matrix/commands.h"

#include <QString>
#include <QStringList>

#include <algorithm>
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

std::vector<int> candidates(std::span<const std::uint8_t> bytes)
{
    std::vector<int> values{0, 1};
    const auto add = [&values](int v) {
        if (values.size() < kMaxCandidates && !std::ranges::count(values, v))
            values.push_back(v);
    };
    const auto isDigit = [](std::uint8_t b) { return b >= '0' && b <= '9'; };
    for (std::size_t width = 1; width <= 3; ++width) {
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
    return values;
}

// "12V3,4,5.": the multi-output command.
std::optional<SwitcherMatch> matchMultiOutput(std::span<const std::uint8_t> bytes, std::optional<Family> family)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    if (!text.endsWith(QLatin1Char('.')))
        return std::nullopt;
    const QStringList parts = text.chopped(1).split(QLatin1Char('V'));
    if (parts.size() != 2)
        return std::nullopt;
    bool ok = false;
    SwitcherMatch match;
    match.input = parts[0].toInt(&ok);
    if (!ok || match.input < 1)
        return std::nullopt;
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

bool sameMeaning(const SwitcherMatch& a, int input, int output, int address)
{
    return a.input == input && a.outputs.front() == output && a.address == address;
}

std::string describe(const SwitcherMatch& match)
{
    std::string outputs;
    for (const int o : match.outputs)
        outputs += (outputs.empty() ? "" : ",") + std::to_string(o);
    std::string models;
    for (const int type : match.typeNumbers) {
        if (models.size() > 60) {
            models += " ...";
            break;
        }
        const auto model = modelOf(type);
        models += (models.empty() ? "" : " / ") + (model ? std::string(model->name) : std::to_string(type));
    }
    return "input " + std::to_string(match.input) + " to output " + outputs + ", address "
        + std::to_string(match.address) + " (" + models + ")";
}

link::Decoded switcherPiece(
    std::span<const std::uint8_t> bytes, std::optional<Family> family, std::span<const int> preferred)
{
    link::Decoded d;
    d.bytes.assign(bytes.begin(), bytes.end());
    const auto match = matchSwitcher(bytes, family, preferred);
    if (!match && !family) {
        d.name = "Raw bytes";
        d.meaning = std::to_string(bytes.size()) + " bytes that are no frame";
        return d;
    }
    d.kind = link::DecodedKind::Switcher;
    d.name = std::string(familyName(match ? match->family : *family)) + " switcher";
    d.meaning = match ? describe(*match) : std::string("no model of the catalogue sends these bytes");
    if (match) {
        d.switcherFamily = indexOf(match->family);
        d.input = match->input;
        d.outputs = match->outputs;
    }
    return d;
}

} // namespace

namespace {

std::optional<SwitcherMatch> matchAmong(
    std::span<const std::uint8_t> bytes, std::optional<Family> family, const auto& typeNumbers)
{
    const std::vector<int> values = candidates(bytes);
    const link::Bytes wanted(bytes.begin(), bytes.end());
    std::optional<SwitcherMatch> found;
    for (const int type : typeNumbers) {
        const auto model = modelOf(type);
        if (!model || (family && model->family != *family))
            continue;
        for (const int address : std::span(values).first(std::min(values.size(), kMaxAddressCandidates))) {
            const Addresses boxes{address, address, address};
            for (const int input : values) {
                for (const int output : values) {
                    if (input < 1 || switchCommand(type, boxes, std::uint16_t(input), output).bytes != wanted)
                        continue;
                    if (!found)
                        found = SwitcherMatch{model->family, {}, input, {output}, address};
                    if (sameMeaning(*found, input, output, address) && !std::ranges::count(found->typeNumbers, type))
                        found->typeNumbers.push_back(type);
                }
            }
        }
    }
    return found;
}

} // namespace

std::optional<SwitcherMatch> matchSwitcher(
    std::span<const std::uint8_t> bytes, std::optional<Family> family, std::span<const int> preferred)
{
    if (bytes.empty())
        return std::nullopt;
    if (auto match = matchAmong(bytes, family, preferred))
        return match;
    std::vector<int> all;
    for (const Model& model : allModels())
        all.push_back(model.typeNumber);
    if (auto match = matchAmong(bytes, family, all))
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
    if (const auto family = familyOfPort(role))
        return {switcherPiece(bytes, family, preferred)};
    std::vector<link::Decoded> pieces = link::decodeBus(bytes);
    for (auto& piece : pieces) {
        if (piece.kind == link::DecodedKind::Raw && piece.bytes.size() >= kMinBusSwitcherBytes)
            piece = switcherPiece(piece.bytes, std::nullopt, preferred);
    }
    return pieces;
}

} // namespace tessara::matrix
