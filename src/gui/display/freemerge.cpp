/*
 * Builds the irregular merge window and turns its input into commands for the selected panels.
 * Apply gathers the texts of the boxes, has display::readFreeMerge check them, and then either
 * shows a refusal or submits a plan to the session; a nudge button submits its plan directly,
 * without looking at the boxes. Controls are created with object names, and both the captions and
 * the refusal texts are found through those names, so the tables here and in freemergetexts must
 * agree.
 */
#include "gui/display/freemerge.h"

#include "gui/display/freemergetexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/named.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessara::gui {

namespace {

// The boxes in the order of display::FreeMergeBox, with their labels.
struct BoxNames {
    // Object name of the label and also its key in freemergetexts::kControls; refusalText and
    // applyLanguage search by it.
    const char* label;
    const char* box;
};
// A row's position is also its index in m_boxes, its grid row and its slot in the texts given to
// readFreeMerge, so moving a row alone would send one box's number as another's. The label numbers
// don't run in sequence: Label5 is at index 3, Label4 at index 4.
constexpr std::array<BoxNames, display::kFreeMergeBoxes> kBoxes{{
    {"Label1", "screen_lenth"},
    {"Label2", "screen_height"},
    {"Label3", "unit_h_positon"},
    {"Label5", "unit_h_size"},
    {"Label4", "unit_v_positon"},
    {"Label6", "unit_v_size"},
}};

// The labels of the fine adjustment rows, in the order of display::freeMergeNudges().
constexpr std::array<const char*, 4> kNudgeRows{"Label7", "Label8", "Label9", "Label10"};

// The refusal as the operator reads it; the range names the box by its label.
QString refusalText(const display::FreeMergeReading& reading, int language)
{
    using enum display::FreeMergeRefusal;
    switch (reading.refusal) {
    case OutOfRange: {
        const auto& rows = freemergetexts::kControls;
        const auto row = std::find_if(std::begin(rows), std::end(rows), [&](const ControlText& text) {
            return qstrcmp(text.control, kBoxes[std::size_t(reading.box)].label) == 0;
        });
        // The found row is used directly, so each label in kBoxes needs an entry in kControls. For
        // box index 3 the key is Label5, and the English message begins "Cell H Size is out of
        // range".
        return freemergetexts::kOutOfRange.text(language)
            .arg(row->text.text(language))
            .arg(display::kFreeMergeMin)
            .arg(display::kFreeMergeMax);
    }
    case NoLength:
        return freemergetexts::kNoLength.text(language);
    case NoHeight:
        return freemergetexts::kNoHeight.text(language);
    case NoHSize:
        return freemergetexts::kNoHSize.text(language);
    case NoVSize:
        return freemergetexts::kNoVSize.text(language);
    case CellWiderThanWall:
        return freemergetexts::kCellWider.text(language);
    case CellHigherThanWall:
        return freemergetexts::kCellHigher.text(language);
    }
    // Reached only by a refusal without a case above; the message is then empty.
    return {};
}

} // namespace

TForm_Free_Merge::TForm_Free_Merge(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("Form_Free_Merge"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The main grid stays usable while this window is open, so the selection can change between
    // two clicks; the handlers therefore ask for the region at each click.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildCell());
    layout->addWidget(buildFineAdjust());
    // Ties the window to its layout's size hint: it follows captions that grow or shrink with the
    // language, and the operator can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* TForm_Free_Merge::buildCell()
{
    auto* group = named<QGroupBox>("GroupBox6");
    auto* grid = new QGridLayout(group);
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        auto* label = named<QLabel>(kBoxes[i].label);
        m_boxes[i] = named<QLineEdit>(kBoxes[i].box);
        label->setBuddy(m_boxes[i]);
        grid->addWidget(label, int(i), 0);
        grid->addWidget(m_boxes[i], int(i), 1);
    }
    auto* apply = named<QPushButton>("Button1");
    // Push buttons in a dialog are auto-default, so without this Enter in one of the boxes would
    // press Apply and send the merge.
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &TForm_Free_Merge::Click_Free_Merge);
    grid->addWidget(apply, int(kBoxes.size()), 1, Qt::AlignRight);
    return group;
}

QWidget* TForm_Free_Merge::buildFineAdjust()
{
    auto* group = named<QGroupBox>("GroupBox1");
    auto* grid = new QGridLayout(group);
    const auto nudges = display::freeMergeNudges();
    for (std::size_t i = 0; i < nudges.size(); ++i) {
        // Two neighbouring nudges share a row, the even one bringing the label: i = 5 gives row 2,
        // column 2. With four names in kNudgeRows the table may hold at most eight nudges.
        const int row = int(i / 2);
        if (i % 2 == 0)
            grid->addWidget(named<QLabel>(kNudgeRows[std::size_t(row)]), row, 0);
        auto* button = named<QToolButton>(nudges[i].control);
        button->setText(nudges[i].step == display::kStepUp ? QStringLiteral("+") : QStringLiteral("-"));
        button->setFixedSize(32, 24);
        // The lambda keeps a pointer to the table entry, not a copy, so the entries must outlive
        // the window.
        connect(button, &QToolButton::clicked, this, [this, nudge = &nudges[i]] { Free_HSizePlusClick(*nudge); });
        grid->addWidget(button, row, 1 + int(i % 2));
    }
    return group;
}

// Captions, and accessible names that follow them.
void TForm_Free_Merge::applyLanguage(int language)
{
    setWindowTitle(freemergetexts::kCaption.text(language));
    applyTexts(this, freemergetexts::kControls, language);
    // Must run after applyTexts, because the accessible names are read back from the labels it has
    // just translated.
    for (std::size_t i = 0; i < kBoxes.size(); ++i)
        m_boxes[i]->setAccessibleName(findChild<QLabel*>(QString::fromLatin1(kBoxes[i].label))->text());
    const auto nudges = display::freeMergeNudges();
    for (std::size_t i = 0; i < nudges.size(); ++i) {
        const QString row = findChild<QLabel*>(QString::fromLatin1(kNudgeRows[i / 2]))->text();
        auto* button = findChild<QToolButton*>(QString::fromLatin1(nudges[i].control));
        // The sign alone tells a screen reader nothing, so the row's label goes in front: nudge 2
        // takes Label8 and becomes "H Size" followed by its sign.
        button->setAccessibleName(row + QLatin1Char(' ') + button->text());
    }
}

void TForm_Free_Merge::Click_Free_Merge()
{
    display::FreeMergeTexts texts;
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        texts[i] = m_boxes[i]->text();
    const display::FreeMergeReading reading = display::readFreeMerge(texts);
    // A reading without values carries the reason instead; nothing is sent and the boxes keep
    // their texts for correction.
    if (!reading.values) {
        const int language = m_session.language();
        MessageBox::information(this, freemergetexts::kWarning.text(language), refusalText(reading, language));
        return;
    }
    link::PlanBuilder plan = m_session.newPlan();
    display::sendFreeMerge(plan, m_session.selectionRegion(), *reading.values);
    m_session.submit(plan.take(), freemergetexts::kCauseApply.both());
}

// Serves each nudge button, whichever row it is in, and tells them apart only by the entry passed
// in. The boxes play no part, so a nudge works even while they are empty or out of range.
void TForm_Free_Merge::Free_HSizePlusClick(const display::FreeMergeNudge& nudge)
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendFreeMergeNudge(plan, m_session.selectionRegion(), nudge);
    m_session.submit(plan.take(), freemergetexts::kCauseNudge.both());
}

} // namespace tessara::gui
