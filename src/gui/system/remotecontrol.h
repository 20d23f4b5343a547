#pragma once

// The virtual remote: the keys of the boxes' infrared remote control, each sending its code
// to the panels selected in the main window's grid. Quick presses queue one behind the other.
// Created once with the main window and shown without blocking it, on top, centred on it.

#include "gui/widgets/sessiondialog.h"

#include <cstdint>

namespace tessara::gui {

// The class and handler names follow the behaviour tables.
class TFormIR : public SessionDialog {
    Q_OBJECT
public:
    TFormIR(session::Session& session, QWidget* parent);

private:
    void buildControls();
    void applyLanguage(int language) override;
    void fitKeys();
    void ButtonKeyClick(std::uint8_t code);
};

} // namespace tessara::gui
