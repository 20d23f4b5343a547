/*
 * Shows the known product models in a combo box and passes the chosen one to the core. The
 * constructor creates unlabelled controls, applyLanguage captions them by object name, and
 * FormShow selects the session's current type. The position in the list is the product type number
 * throughout, so no model name is ever parsed back.
 */
#include "gui/system/productselect.h"

#include "gui/system/producttexts.h"

#include "core/system/productselect.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessara::gui {

TForm_Product_Select::TForm_Product_Select(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("Form_Product_Select"));
    setModal(true);
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("Label1"));
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("Combo_Product_Type"));
    // Items keep the order of kProductModels because FormShow and Button1Click use the index as
    // the type; sorting or filtering this list would select the wrong model.
    for (const std::string_view model : system::kProductModels)
        m_type->addItem(QString::fromLatin1(model.data(), static_cast<qsizetype>(model.size())));
    label->setBuddy(m_type);
    auto* ok = new QPushButton;
    ok->setObjectName(QStringLiteral("Button1"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_type, 0, 1);
    layout->addWidget(ok, 1, 1, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &TForm_Product_Select::Button1Click);
}

void TForm_Product_Select::applyLanguage(int language)
{
    setWindowTitle(producttexts::kCaption.text(language));
    applyTexts(this, producttexts::kControls, language);
    // Copies the label's text, so it has to follow applyTexts or the box would keep the previous
    // language's name.
    m_type->setAccessibleName(findChild<QLabel*>(QStringLiteral("Label1"))->text());
    auto* ok = findChild<QPushButton*>(QStringLiteral("Button1"));
    ok->setAccessibleName(ok->text());
}

void TForm_Product_Select::FormShow()
{
    m_type->setCurrentIndex(m_session.productType());
}

void TForm_Product_Select::Button1Click()
{
    system::chooseProduct(m_session, m_type->currentIndex());
    accept();
}

} // namespace tessara::gui
