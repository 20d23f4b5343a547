/*
 * Lays out one button per entry of the remote key table and sends the entry's code when it is
 * clicked. The constructor builds the grid and sets the designed size; applyLanguage then captions
 * the keys and lets fitKeys widen the window if needed. A click becomes a plan for the current
 * selection, which the session receives with its cause.
 */
#include "gui/system/remotecontrol.h"

#include "gui/system/remotetexts.h"

#include "core/system/remotekeys.h"

#include <QGridLayout>
#include <QStyle>

#include <QPushButton>
#include <algorithm>

namespace tessara::gui {

namespace {
constexpr QSize kClientSize{238, 428};
} // namespace

TFormIR::TFormIR(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("FormIR"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    buildControls();
    setFixedSize(kClientSize);
}

// The designed size, wider when a key's caption in the language would not fit its key; never
// narrower again, so that a change of language does not move the keys under the pointer.
void TFormIR::fitKeys()
{
    int widest = 0;
    for (const QPushButton* button : findChildren<QPushButton*>()) {
        // The close button spans all columns, so its caption does not limit the width of a single
        // key.
        if (button->objectName() != QLatin1String("btnClose"))
            widest = std::max(widest, button->fontMetrics().horizontalAdvance(button->text()));
    }
    const auto* grid = static_cast<QGridLayout*>(layout());
    const QMargins margins = grid->contentsMargins();
    // A widest caption of 60 pixels with a button margin of 8 asks for keys of 60 + 2 * 8 = 76
    // pixels; the width then adds the gaps between columns and the outer margins.
    const int key = widest + 2 * style()->pixelMetric(QStyle::PM_ButtonMargin);
    const int width = system::kRemoteColumns * key + (system::kRemoteColumns - 1) * grid->horizontalSpacing()
        + margins.left() + margins.right();
    // The height of 0 leaves the present height alone, and expandedTo takes the larger width, so
    // the window can only grow.
    setFixedSize(size().expandedTo(QSize(width, 0)));
}

void TFormIR::buildControls()
{
    auto* layout = new QGridLayout(this);
    int slot = 0;
    for (const system::RemoteKey& key : system::remoteKeys()) {
        auto* button = new QPushButton;
        button->setObjectName(QString::fromLatin1(key.control.data(), static_cast<qsizetype>(key.control.size())));
        button->setEnabled(key.enabled);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &QPushButton::clicked, this, [this, code = key.code] { ButtonKeyClick(code); });
        layout->addWidget(button, slot / system::kRemoteColumns, slot % system::kRemoteColumns);
        ++slot;
    }
    auto* close = new QPushButton;
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    // Slot now equals the number of keys. With 3 columns, 11 keys would end in row 3 and put this
    // button in row 4; 12 keys would put it in row 5, leaving an empty row between.
    layout->addWidget(close, slot / system::kRemoteColumns + 1, 0, 1, system::kRemoteColumns);
}

void TFormIR::applyLanguage(int language)
{
    setWindowTitle(remotetexts::kCaption.text(language));
    applyTexts(this, remotetexts::controls(), language);
    // The key's caption is its name; a screen reader hears "Ok", not "button".
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAccessibleName(button->text());
    // Measures the captions just set, so it must come after applyTexts.
    fitKeys();
}

void TFormIR::ButtonKeyClick(std::uint8_t code)
{
    link::PlanBuilder plan = m_session.newPlan();
    system::sendRemoteKey(plan, m_session.selectionRegion(), code);
    m_session.submit(plan.take(), remotetexts::kCauseKey.both());
}

} // namespace tessara::gui
