#pragma once

// The product selection window: which model of splicing box drives the wall. Confirming
// switches the source lists at once and stops the PC's power timer; closing it any other way
// changes nothing. Created once with the main window and shown modally.

#include "core/session/session.h"

#include <QDialog>

class QComboBox;

namespace tessara::gui {

class TForm_Product_Select : public QDialog {
    Q_OBJECT
public:
    TForm_Product_Select(session::Session& session, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Button1Click();

    session::Session& m_session;
    QComboBox* m_type = nullptr;
};

} // namespace tessara::gui
