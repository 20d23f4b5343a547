#pragma once

// The screen address window: gives the box on the bus a new address, with the address code
// the boxes expect alongside it (kept in the settings file), and makes the panels selected
// in the main grid show their addresses. Created once with the main window and shown without
// blocking it; the address box keeps its text between openings.

#include "gui/widgets/sessiondialog.h"

class QLineEdit;
class QSpinBox;

namespace tessara::gui {

// The class and handler names follow the behaviour tables.
class TFormScreenAddr : public SessionDialog {
    Q_OBJECT
public:
    TFormScreenAddr(session::Session& session, QWidget* parent);

private:
    void applyLanguage(int language) override;
    void ButtonNoClick();
    void Button5Click();
    void storeAddressCode(int code);

    QLineEdit* m_address = nullptr;
    QSpinBox* m_code = nullptr;
};

} // namespace tessara::gui
