#pragma once

// The virtual remote: the keys of the boxes' infrared remote control, each sending its code
// to the panels selected in the main window's grid. Quick presses queue one behind the other.
// Created once with the main window and shown without blocking it, on top, centred on it.

#include "core/session/session.h"

#include <QDialog>

#include <cstdint>

namespace tessara::gui {

class TFormIR : public QDialog {
    Q_OBJECT
public:
    TFormIR(session::Session& session, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void FormShow();
    void ButtonKeyClick(std::uint8_t code);

    session::Session& m_session;
};

} // namespace tessara::gui
