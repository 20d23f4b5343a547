#pragma once

// The colour correction window: a grid that mirrors the wall, with a selection of its own,
// and for the panels selected there a palette of 224 tints (one command a click), the twelve
// white balance steps and a reset. Created once with the main window and opened modally;
// the grid takes the wall's size at every opening and keeps its selection between openings.

#include "core/link/frames.h"
#include "gui/widgets/sessiondialog.h"
#include "gui/widgets/wallgridview.h"

#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QToolButton;

namespace tessara::display {
struct Swatch;
struct BalanceStep;
} // namespace tessara::display

namespace tessara::gui {

// The class and handler names follow the behaviour tables.
class TColorAdjustForm : public SessionDialog {
    Q_OBJECT
public:
    TColorAdjustForm(session::Session& session, QWidget* parent);
    ~TColorAdjustForm() override;

protected:
    // The arrow keys move between the swatches as they stand in the palette.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class MirrorPainter;

    QWidget* buildPalette();
    QWidget* buildSteps();
    void applyLanguage(int language) override;
    void FormShow() override;
    [[nodiscard]] link::Region region() const;
    void paletteClick(const display::Swatch& swatch);
    void ButtonOffsetRM1Click(const display::BalanceStep& step);
    void Button1Click();

    std::unique_ptr<MirrorPainter> m_painter;
    WallGridView* m_grid = nullptr;
    std::vector<QToolButton*> m_swatches;                        // row by row
    std::vector<std::pair<QToolButton*, QLabel*>> m_stepButtons; // with the label of its row
};

} // namespace tessara::gui
