#pragma once

// The product selection window: which model of splicing box drives the wall. Confirming
// switches the source lists at once and stops the PC's power timer; closing it any other way
// changes nothing. Created once with the main window and shown modally.

#include "gui/widgets/sessiondialog.h"

class QComboBox;

namespace tessara::gui {

// The class and handler names follow the behaviour tables.
class TForm_Product_Select : public SessionDialog {
    Q_OBJECT
public:
    TForm_Product_Select(session::Session& session, QWidget* parent);

private:
    void applyLanguage(int language) override;
    void FormShow() override;
    void Button1Click();

    QComboBox* m_type = nullptr;
};

} // namespace tessara::gui
