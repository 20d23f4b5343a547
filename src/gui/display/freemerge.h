#pragma once

// The irregular merge window: the size of the whole wall picture and the place and size of
// one cell in it, sent to the panels selected in the main grid, and the nudges of that
// cell. Created once with the main window, shown without blocking it, on top and centred on
// it; the boxes keep their texts while it is hidden.

#include "core/display/freemerge.h"
#include "gui/widgets/sessiondialog.h"

#include <array>

class QLineEdit;

namespace tessara::gui {

// The class and handler names follow the behaviour tables.
class TForm_Free_Merge : public SessionDialog {
    Q_OBJECT
public:
    TForm_Free_Merge(session::Session& session, QWidget* parent);

private:
    QWidget* buildCell();
    QWidget* buildFineAdjust();
    void applyLanguage(int language) override;
    void Click_Free_Merge();
    void Free_HSizePlusClick(const display::FreeMergeNudge& nudge);

    std::array<QLineEdit*, display::kFreeMergeBoxes> m_boxes{};
};

} // namespace tessara::gui
