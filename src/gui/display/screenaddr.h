#pragma once

// The screen address window: gives the box on the bus a new address, with the address code
// the boxes expect alongside it (kept in the settings file), and makes the panels selected
// in the main grid show their addresses. Created once with the main window and shown without
// blocking it; the address box keeps its text between openings.

#include "core/session/session.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

namespace tessara::gui {

class TFormScreenAddr : public QDialog {
    Q_OBJECT
public:
    TFormScreenAddr(session::Session& session, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void ButtonNoClick();
    void Button5Click();
    void EditAddrCodeChange(int code);

    session::Session& m_session;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_code = nullptr;
};

} // namespace tessara::gui
