/*
 * Turns the six typed texts into checked numbers, and numbers or nudges into command frames.
 * readFreeMerge converts each text first and only then compares the numbers with each other, so an
 * out-of-range box is reported before a cell that does not fit. The send functions check nothing
 * themselves, so the values given to sendFreeMerge should come from a reading that has them.
 */
#include "core/display/freemerge.h"

#include <QRegularExpression>

namespace tessara::display {

namespace {

// A whole number of any length: its value, or nothing when it lies outside 16 bits. Other
// text counts as 0.
std::optional<int> boxValue(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!number.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // The pattern has already matched, so a failed conversion means more digits than 64 bits hold;
    // that is out of range, not 0.
    if (!ok || value < kFreeMergeMin || value > kFreeMergeMax)
        return std::nullopt;
    return int(value);
}

std::optional<FreeMergeRefusal> firstRefusal(const FreeMergeValues& v)
{
    using enum FreeMergeRefusal;
    if (v.length == 0)
        return NoLength;
    if (v.height == 0)
        return NoHeight;
    if (v.hSize == 0)
        return NoHSize;
    if (v.vSize == 0)
        return NoVSize;
    // The first test matters when the position is negative: length 1000, size 1200 and position
    // -500 add up to 700, yet the cell is wider than the wall.
    if (v.length < v.hSize || v.hPosition + v.hSize > v.length)
        return CellWiderThanWall;
    if (v.height < v.vSize || v.vPosition + v.vSize > v.height)
        return CellHigherThanWall;
    return std::nullopt;
}

// High byte first; -2 becomes 0xFFFE and is stored as FF, FE.
void putValue(std::array<std::uint8_t, 15>& data, std::size_t at, int value)
{
    const auto bits = std::uint16_t(value);
    data[at] = std::uint8_t(bits >> 8);
    data[at + 1] = std::uint8_t(bits & 0xFF);
}

constexpr FreeMergeNudge kNudges[] = {
    {"Free_HPositionMinus", link::code::IrregularHPosition, 0, kStepDown},
    {"Free_HPositionPlus", link::code::IrregularHPosition, 0, kStepUp},
    {"Free_HSizeMinus", link::code::IrregularHSize, 1, kStepDown},
    {"Free_HSizePlus", link::code::IrregularHSize, 1, kStepUp},
    {"Free_VPositionMinus", link::code::IrregularVPosition, 2, kStepDown},
    {"Free_VPositionPlus", link::code::IrregularVPosition, 2, kStepUp},
    {"Free_VSizeMinus", link::code::IrregularVSize, 3, kStepDown},
    {"Free_VSizePlus", link::code::IrregularVSize, 3, kStepUp},
};

} // namespace

FreeMergeReading readFreeMerge(const FreeMergeTexts& texts)
{
    std::array<int, kFreeMergeBoxes> numbers{};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::optional<int> value = boxValue(texts[i]);
        if (!value)
            return {std::nullopt, FreeMergeRefusal::OutOfRange, FreeMergeBox(i)};
        numbers[i] = *value;
    }
    // Filled by position, so FreeMergeBox and FreeMergeValues must keep the same order.
    const FreeMergeValues values{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
    if (const std::optional<FreeMergeRefusal> refusal = firstRefusal(values))
        return {std::nullopt, *refusal, FreeMergeBox::Length};
    // On success the refusal and box are only fillers; test values before reading them.
    return {values, FreeMergeRefusal::OutOfRange, FreeMergeBox::Length};
}

void sendFreeMerge(link::PlanBuilder& plan, const link::Region& region, const FreeMergeValues& values)
{
    // Six values fill bytes 0 to 11, and the last three stay 0. The wall's length and height go
    // last here, though they come first among the boxes.
    std::array<std::uint8_t, 15> data{};
    putValue(data, 0, values.hPosition);
    putValue(data, 2, values.hSize);
    putValue(data, 4, values.vPosition);
    putValue(data, 6, values.vSize);
    putValue(data, 8, values.length);
    putValue(data, 10, values.height);
    plan.SendCommand(kCodeFreeMerge, region, data);
}

std::span<const FreeMergeNudge> freeMergeNudges()
{
    return kNudges;
}

void sendFreeMergeNudge(link::PlanBuilder& plan, const link::Region& region, const FreeMergeNudge& nudge)
{
    std::array<std::uint8_t, 5> data{};
    // For H position stepByte is 0 and both writes hit the same byte; for V size the step lands in
    // bytes 3 and 0.
    data[std::size_t(nudge.stepByte)] = nudge.step;
    data[0] = nudge.step;
    plan.SendCommand(nudge.code, region, data);
}

} // namespace tessara::display
