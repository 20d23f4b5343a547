/*
 * Builds a non-modal form whose two buttons each fill a fresh plan and submit it to the session,
 * together with a cause text in both languages. The address is checked only when it is about to be
 * sent, while a changed code goes straight to the settings and is read back when the form is next
 * built. The object names set in the constructor are the keys by which applyLanguage finds the
 * widgets again, so they have to stay in step with the text table.
 */
#include "gui/display/screenaddr.h"

#include "gui/display/screenaddrtexts.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/named.h"

#include "core/display/screenaddr.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tessara::gui {

namespace {

using files::Setting;

} // namespace

TFormScreenAddr::TFormScreenAddr(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("FormScreenAddr"));
    setModal(false);
    m_address = named<QLineEdit>("EditNo");
    m_code = named<QSpinBox>("addressCode");
    // 0 stands for a code not entered yet; the boxes take 1 ... 65535.
    m_code->setRange(0, display::kMaxAddressCode);
    // Set before storeAddressCode is connected, so loading the stored code does not write it back.
    m_code->setValue(m_session.settings().integer(Setting::ScreenAddrCode));
    // Typing 123 then stores 123 once when the entry is finished, not 1, 12 and 123.
    m_code->setKeyboardTracking(false);
    auto* addressLabel = named<QLabel>("Label36");
    addressLabel->setBuddy(m_address);
    auto* codeLabel = named<QLabel>("addressCodeLabel");
    codeLabel->setBuddy(m_code);
    auto* change = named<QPushButton>("ButtonNo");
    auto* show = named<QPushButton>("Button5");
    // Enter in one of the boxes would otherwise click an auto-default button and send commands.
    for (QPushButton* button : {change, show})
        button->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(addressLabel, 0, 0);
    grid->addWidget(m_address, 0, 1);
    grid->addWidget(change, 0, 2);
    grid->addWidget(codeLabel, 1, 0);
    grid->addWidget(m_code, 1, 1);
    grid->addWidget(show, 2, 0, 1, 3);
    resize(342, 211);

    connect(change, &QPushButton::clicked, this, &TFormScreenAddr::ButtonNoClick);
    connect(show, &QPushButton::clicked, this, &TFormScreenAddr::Button5Click);
    connect(m_code, &QSpinBox::valueChanged, this, &TFormScreenAddr::storeAddressCode);
}

void TFormScreenAddr::applyLanguage(int language)
{
    setWindowTitle(screenaddrtexts::kCaption.text(language));
    applyTexts(this, screenaddrtexts::kControls, language);
    m_code->setSpecialValueText(screenaddrtexts::kNoCodeYet.text(language));
    // Follows applyTexts, because the accessible names are copied from the labels' new captions.
    for (const char* name : {"Label36", "addressCodeLabel"}) {
        const auto* label = findChild<QLabel*>(QString::fromLatin1(name));
        label->buddy()->setAccessibleName(label->text());
    }
}

void TFormScreenAddr::ButtonNoClick()
{
    const int language = m_session.language();
    m_code->interpretText(); // a code typed but not yet confirmed counts
    const std::optional<std::uint8_t> address = display::readAddress(m_address->text());
    // The address is checked first, so with both entries wrong only its message appears. Past the
    // refusal, address holds a value and the code is not 0, which the dereference below relies on.
    const TextPair* refusal = !address ? &screenaddrtexts::kAddressRange
        : m_code->value() == 0         ? &screenaddrtexts::kNoCode
                                       : nullptr;
    if (refusal) {
        MessageBox::information(this, commontexts::kWarning.text(language), refusal->text(language));
        return;
    }
    link::PlanBuilder plan = m_session.newPlan();
    display::sendAddress(plan, *address, std::uint16_t(m_code->value()));
    m_session.submit(plan.take(), screenaddrtexts::kCauseAddress.both());
}

void TFormScreenAddr::Button5Click()
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendShowAddresses(plan, m_session.selectionRegion());
    m_session.submit(plan.take(), screenaddrtexts::kCauseShowIds.both());
}

void TFormScreenAddr::storeAddressCode(int code)
{
    m_session.store(Setting::ScreenAddrCode, code);
}

} // namespace tessara::gui
