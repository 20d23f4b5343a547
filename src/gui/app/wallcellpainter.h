#pragma once

// What a panel's cell in the main window's wall grid shows: its number, its source and, while
// matrix linkage is on, its matrix input; whether the program last powered it off or froze it
// (dimmed, framed in blue, and said in words); a cell whose command never reached the wall (stopped,
// or its port closed or stalled) is marked, with the reason in its tooltip. The texts are fitted to the cell, so that a
// 16 × 16 wall still shows readable numbers instead of slivers of text.

#include "core/link/plan.h"
#include "gui/widgets/texttable.h"
#include "gui/widgets/wallgridview.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tessara::files {
struct WallScene;
}
namespace tessara::matrix {
class VirtualWall;
}

namespace tessara::gui {

// What the painter reads of the window at every paint.
struct WallCellFacts {
    const files::WallScene* scene = nullptr;
    int productType = 0;
    bool linkageOn = false;
    int language = English;
    // Why the last command for a cell did not reach the wall; nothing when it did.
    std::function<std::optional<link::NotSent>(int row, int column)> notSent;
    // What the program last sent each panel (powered, frozen); nothing: not shown.
    const matrix::VirtualWall* sent = nullptr;
};

// The mark's text: "Not sent: stopped", "Not sent: port closed", "Not sent: port stalled".
[[nodiscard]] QString notSentText(link::NotSent why, int language);

// The smallest type a cell uses; below it a text is left out rather than shrunk.
inline constexpr int kLegiblePointSize = 7;

// One text as a cell shows it: its type, and the rectangle it is drawn in (top left).
struct PlacedText {
    QString text;
    QFont font;
    QRect rect;
};

// Which of a panel's texts (number, source, matrix input) a cell shows, and how. In order of
// preference: all of them at their designed sizes; all in smaller type, down to the legible
// size; the number and the source's first word; the number alone; nothing, in a cell too
// small for even that. Every text returned fits its cell whole.
[[nodiscard]] std::vector<PlacedText> fitCellTexts(const QStringList& texts, const QRect& cell, const QFont& base);

class WallCellPainter : public CellPainter {
public:
    explicit WallCellPainter(std::function<WallCellFacts()> facts);

    [[nodiscard]] QStringList lines(int row, int column) const override;
    void paintCell(QPainter& painter, const QRect& cell, int row, int column) const override;
    // The panel, what it shows, the merged block it was laid into and, for a cell whose command
    // did not reach the wall, why.
    [[nodiscard]] QString describe(int row, int column) const override;

private:
    std::function<WallCellFacts()> m_facts;
};

} // namespace tessara::gui
