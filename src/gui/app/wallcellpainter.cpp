/*
 * Draws the contents of one wall grid cell and puts the same facts into words. lines() turns the
 * facts into text rows; paintCell() lays the marks for unsent, powered-off and frozen panels and
 * then draws the rows where fitCellTexts() places them, while describe() extends the rows into one
 * line of text. The painter holds only a callback, so each call works with the facts of that
 * moment.
 */
#include "gui/app/wallcellpainter.h"

#include "gui/app/maintexts.h"

#include "core/files/sources.h"
#include "core/files/wallscene.h"
#include "core/link/frames.h"
#include "core/matrix/virtualwall.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <optional>
#include <utility>

namespace tessara::gui {

namespace {
constexpr int kNotSentFrame = 2;
constexpr int kFrozenFrame = 3;

// The designed look: the number in 10 points, the other texts in 11, 16 pixels apart.
constexpr int kNumberPointSize = 10;
constexpr int kTextPointSize = 11;
constexpr int kDesignedPitch = 16;
constexpr int kSideMargin = 2;

// The texts placed one under the other, or nothing when one of them does not fit.
std::vector<PlacedText> placed(const QStringList& texts, const QRect& area, const QFont& base,
    const std::function<int(int line)>& pointSize, std::optional<int> pitch)
{
    std::vector<PlacedText> result;
    // With a pitch of 16, a font with an ascent of 12 moves on by 16 and one with an ascent of 19
    // by 19. Without a pitch each line takes its font's full height.
    int top = area.top();
    for (int i = 0; i < texts.size(); ++i) {
        QFont font = base;
        font.setPointSize(pointSize(i));
        const QFontMetrics metrics(font);
        const QRect rect(area.left(), top, area.width(), metrics.height());
        // One text too wide or too low empties the whole result, so no caller gets a part of the
        // list. bottom() is top + height - 1: in an area 40 high from 0, a line at 24 with height
        // 16 ends at 39 and still fits.
        if (metrics.horizontalAdvance(texts.at(i)) > rect.width() || rect.bottom() > area.bottom())
            return {};
        result.push_back({texts.at(i), font, rect});
        // A type taller than the designed pitch (CJK fonts) keeps its capitals apart.
        top += pitch ? std::max(*pitch, metrics.ascent()) : metrics.height();
    }
    return result;
}

} // namespace

// Falls back in steps from the designed look. An empty result for texts that are not empty means
// that not even the number fits at a legible size; the cell then shows its marks alone.
std::vector<PlacedText> fitCellTexts(const QStringList& texts, const QRect& cell, const QFont& base)
{
    const QRect area = cell.adjusted(kSideMargin, 0, -kSideMargin, 0);
    auto designed = placed(
        texts, area, base, [](int line) { return line == 0 ? kNumberPointSize : kTextPointSize; }, kDesignedPitch);
    // placed() returns an empty list both for no fit and for no texts. The second test tells them
    // apart and keeps first() below from running on an empty list.
    if (!designed.empty() || texts.isEmpty())
        return designed;
    QStringList brief{texts.first()};
    // Only the first word of the source name stays: "DVI 1" becomes "DVI".
    if (texts.size() > 1 && !texts.at(1).isEmpty())
        brief << texts.at(1).section(QLatin1Char(' '), 0, 0);
    // The content is the outer loop, so the full texts at the smallest size win over shortened
    // ones in larger type.
    for (const QStringList& shown : {texts, brief, QStringList{texts.first()}}) {
        for (int size = kTextPointSize - 1; size >= kLegiblePointSize; --size) {
            auto smaller = placed(
                shown, area, base, [size](int) { return size; }, std::nullopt);
            if (!smaller.empty())
                return smaller;
        }
    }
    return {};
}

WallCellPainter::WallCellPainter(std::function<WallCellFacts()> facts)
    : m_facts(std::move(facts))
{
}

// The number is at index 0 and the source name at index 1, even when that name is empty.
// fitCellTexts() and describe() rely on these places; the later rows appear only when they apply.
QStringList WallCellPainter::lines(int row, int column) const
{
    const WallCellFacts facts = m_facts();
    const files::WallCell& panel = facts.scene->cell(row, column);
    QStringList texts{QString::number(link::panelNumber(row, column, facts.scene->columns)),
        files::sourceNameOf(panel.sourceCode, facts.productType)};
    if (facts.linkageOn)
        texts << maintexts::kMatrixIn.text(facts.language) + QString::number(panel.matrixInput);
    if (facts.sent) {
        const matrix::VirtualPanel& sent = facts.sent->panel(row, column);
        if (!sent.on)
            texts << maintexts::kPoweredOff.text(facts.language);
        if (sent.frozen)
            texts << maintexts::kFrozen.text(facts.language);
    }
    return texts;
}

void WallCellPainter::paintCell(QPainter& painter, const QRect& cell, int row, int column) const
{
    const WallCellFacts facts = m_facts();
    if (facts.notSent && facts.notSent(row, column)) {
        // Hatched in red inside a dashed red frame: this cell shows what the wall never got.
        painter.fillRect(cell, QBrush(QColor(200, 0, 0, 90), Qt::BDiagPattern));
        QPen frame(QColor(200, 0, 0), kNotSentFrame, Qt::DashLine);
        // The pen is put back, as the texts below would otherwise be drawn in red.
        painter.save();
        painter.setPen(frame);
        // In a cell 100 wide from 0 the outline runs from 1 to 98, and the pen, 2 wide and centred
        // on it, covers 0 to 99.
        painter.drawRect(cell.adjusted(1, 1, -2, -2));
        painter.restore();
    }
    if (facts.sent) {
        const matrix::VirtualPanel& sent = facts.sent->panel(row, column);
        if (!sent.on)
            painter.fillRect(cell, QColor(0, 0, 0, 110)); // dimmed: the panel was powered off
        if (sent.frozen) {
            painter.save();
            painter.setPen(QPen(QColor(40, 110, 230), kFrozenFrame));
            // Set further in than the red frame, so that an unsent, frozen cell shows both.
            painter.drawRect(cell.adjusted(kFrozenFrame, kFrozenFrame, -kFrozenFrame, -kFrozenFrame));
            painter.restore();
        }
    }
    // The texts come last, so the dimming does not cover them. The painter's font is read once,
    // before the loop changes it.
    for (const PlacedText& text : fitCellTexts(lines(row, column), cell, painter.font())) {
        painter.setFont(text.font);
        painter.drawText(text.rect, Qt::AlignLeft | Qt::AlignTop, text.text);
    }
}

QString WallCellPainter::describe(int row, int column) const
{
    const WallCellFacts facts = m_facts();
    QStringList texts = lines(row, column);
    texts.front().prepend(maintexts::kPanel.text(facts.language));
    if (texts.at(1).isEmpty()) // said, so that the tooltip never ends in a bare comma
        texts[1] = maintexts::kNoSource.text(facts.language);
    if (facts.sent) {
        const link::CellBlock& block = facts.sent->panel(row, column).block;
        if (!block.empty() && !block.isSingleCell()) {
            const int columns = facts.scene->columns;
            // Both ends of a block belong to it, hence the + 1: rows 0 to 1 and columns 1 to 2
            // make 2 by 2.
            texts << maintexts::kMergedBlock.text(facts.language)
                         .arg(link::panelNumber(block.top, block.left, columns))
                         .arg(link::panelNumber(block.bottom, block.right, columns))
                         .arg(block.bottom - block.top + 1)
                         .arg(block.right - block.left + 1);
        }
    }
    // The callback may be empty, as in paintCell(); that counts as nothing unsent.
    if (const auto why = facts.notSent ? facts.notSent(row, column) : std::nullopt)
        texts << notSentText(*why, facts.language);
    return texts.join(QStringLiteral(", "));
}

QString notSentText(link::NotSent why, int language)
{
    // Without a default, a compiler can warn when a new reason has no text here.
    switch (why) {
    case link::NotSent::Stopped:
        return maintexts::kNotSentStopped.text(language);
    case link::NotSent::PortClosed:
        return maintexts::kNotSentPortClosed.text(language);
    case link::NotSent::PortStalled:
        return maintexts::kNotSentPortStalled.text(language);
    case link::NotSent::Unlogged:
        return maintexts::kNotSentUnlogged.text(language);
    }
    return {};
}

} // namespace tessara::gui
