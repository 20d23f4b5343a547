/*
 * Builds the colour correction window and sends its commands to the panels selected in its own
 * grid. The palette and step buttons are made from the tables in display, and each button keeps
 * hold of its table entry, so a click leads straight to the command to send. A click handler takes
 * a new plan, fills it for region() and submits it with a cause. The order in which the swatches
 * are created matters later, because the arrow keys work out rows and columns from it.
 */
#include "gui/display/coloradjust.h"

#include "gui/display/coloradjusttexts.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/named.h"

#include "core/display/palette.h"
#include "core/files/wallscene.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace tessara::gui {

namespace {

constexpr int kButtonSize = 22;
constexpr int kSwatchSize = 20;
// applyLanguage indexes kTints by palette row; a row without a tint name would read past the
// table, so a mismatch stops the build.
static_assert(std::size(coloradjusttexts::kTints) == display::kPaletteRows);

// Uses the swatch's shown colour, which is for the screen; what goes to the panels is left to
// sendSwatch.
QIcon swatchIcon(const display::Swatch& swatch)
{
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    pixmap.fill(QColor(swatch.shown[0], swatch.shown[1], swatch.shown[2]));
    return QIcon(pixmap);
}

} // namespace

// Each cell shows its panel number, large, in red, at its top-left corner.
class TColorAdjustForm::MirrorPainter : public CellPainter {
public:
    // Keeps references only, so the grid and the session must outlive the painter.
    MirrorPainter(const WallGridView& grid, const session::Session& session)
        : m_grid(grid)
        , m_session(session)
    {
    }
    [[nodiscard]] QStringList lines(int row, int column) const override
    {
        // Counted from the grid's present column count, so the numbers follow when FormShow gives
        // the grid another size.
        return {QString::number(link::panelNumber(row, column, m_grid.columnCount()))};
    }
    void paintCell(QPainter& painter, const QRect& cell, int row, int column) const override
    {
        QFont font = painter.font();
        font.setPointSize(30);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::red);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop, lines(row, column).constFirst());
    }
    [[nodiscard]] QString describe(int row, int column) const override
    {
        return coloradjusttexts::kPanel.text(m_session.language()).arg(lines(row, column).constFirst());
    }

private:
    const WallGridView& m_grid;
    const session::Session& m_session;
};

// The painter needs the grid, so the grid is made first. The grid is handed a bare pointer, while
// the form keeps ownership through m_painter.
TColorAdjustForm::TColorAdjustForm(session::Session& session, QWidget* parent)
    : SessionDialog(
        session, parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ColorAdjustForm"));
    setModal(true);
    m_grid = named<WallGridView>(QStringLiteral("DrawGrid_Color_Adjust"));
    m_painter = std::make_unique<MirrorPainter>(*m_grid, m_session);
    m_grid->setCellPainter(m_painter.get());
    // The selection shows pure blue, as the panels' number in red stands out on it.
    QPalette colours = m_grid->palette();
    colours.setColor(QPalette::Highlight, Qt::blue);
    m_grid->setPalette(colours);
    m_grid->setMinimumSize(593, 433);

    auto* lower = new QHBoxLayout;
    lower->addWidget(m_grid, 1);
    lower->addWidget(buildSteps(), 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildPalette());
    layout->addLayout(lower, 1);
    resize(1009, 701);
}

// Defined here because unique_ptr needs the complete MirrorPainter to delete it, and the header
// only declares that class.
TColorAdjustForm::~TColorAdjustForm() = default;

QWidget* TColorAdjustForm::buildPalette()
{
    auto* panel = named<QFrame>(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Mid);
    auto* grid = new QGridLayout(panel);
    grid->setSpacing(7);
    for (int p = 0; p < display::kPaletteRows; ++p) {
        for (int k = 0; k < display::kPaletteColumns; ++k) {
            // The click handler below keeps a reference to this entry, so swatch() must return one
            // that outlives the window, not a temporary.
            const display::Swatch& swatch = display::swatch(p, k);
            auto* button = named<QToolButton>(QString::fromStdString(swatch.control));
            button->setFixedSize(kButtonSize, kButtonSize);
            button->setIcon(swatchIcon(swatch));
            button->setIconSize({kSwatchSize, kSwatchSize});
            button->setToolTip(swatch.hint);
            button->setAutoRaise(true);
            // Lets eventFilter see the arrow keys before the button acts on them.
            button->installEventFilter(this);
            connect(button, &QToolButton::clicked, this, [this, &swatch] { paletteClick(swatch); });
            // Must be appended row by row: eventFilter takes the position in this list as row
            // times columns plus column.
            m_swatches.push_back(button);
            grid->addWidget(button, p, k);
        }
    }
    return panel;
}

// Lays out one label and two buttons for each pair of steps, in table order. For i = 8 the pair is
// 4, which gives row 1, column 3 and Label5 (G-OFFSET), with its buttons in columns 4 and 5.
// Reordering the steps would put them beside the wrong labels.
QWidget* TColorAdjustForm::buildSteps()
{
    auto* group = named<QGroupBox>(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    const auto steps = display::balanceSteps();
    // Pairs of "-" and "+": three gains in the left column, three offsets in the right.
    for (std::size_t i = 0; i < steps.size(); i += 2) {
        const int pair = int(i / 2);
        const int row = pair % 3;
        const int column = (pair / 3) * 3;
        auto* label = named<QLabel>(QStringLiteral("Label%1").arg(pair + 1));
        grid->addWidget(label, row, column);
        for (std::size_t j = i; j < i + 2; ++j) {
            auto* button = named<QToolButton>(QString::fromLatin1(steps[j].control));
            button->setText(steps[j].step == display::kStepUp ? QStringLiteral("+") : QStringLiteral("-"));
            button->setFixedSize(28, 24);
            // The pointer is used long after this function returns, so balanceSteps() must give a
            // view of a lasting table rather than a container by value.
            connect(button, &QToolButton::clicked, this, [this, step = &steps[j]] { ButtonOffsetRM1Click(*step); });
            grid->addWidget(button, row, column + 1 + int(j - i));
            m_stepButtons.emplace_back(button, label);
        }
    }
    auto* reset = named<QPushButton>(QStringLiteral("Button1"));
    // Push buttons in a dialog are auto-default, so Enter could otherwise trigger the reset.
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, &TColorAdjustForm::Button1Click);
    // Row 3 lies below the three rows of pairs, and the span of 6 covers both groups of three
    // columns.
    grid->addWidget(reset, 3, 0, 1, 6);
    return group;
}

// Moves the focus between swatches. With 32 columns (224 tints in 7 rows), index 70 is row 2,
// column 6, and Down leads to index 102. Other keys and other watched objects go on to QDialog.
bool TColorAdjustForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto at = std::find(m_swatches.begin(), m_swatches.end(), watched);
    if (at == m_swatches.end())
        return QDialog::eventFilter(watched, event);
    const int index = int(at - m_swatches.begin());
    int row = index / display::kPaletteColumns;
    int column = index % display::kPaletteColumns;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
        --column;
        break;
    case Qt::Key_Right:
        ++column;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    default:
        return QDialog::eventFilter(watched, event);
    }
    // At an edge the focus stays put instead of wrapping. The key is still consumed, so Qt's own
    // arrow handling does not move it elsewhere.
    row = std::clamp(row, 0, display::kPaletteRows - 1);
    column = std::clamp(column, 0, display::kPaletteColumns - 1);
    m_swatches[std::size_t(row * display::kPaletteColumns + column)]->setFocus(Qt::TabFocusReason);
    return true;
}

void TColorAdjustForm::applyLanguage(int language)
{
    setWindowTitle(coloradjusttexts::kCaption.text(language));
    // Has to come before the loop over m_stepButtons, which builds its names from the label texts
    // set here.
    applyTexts(this, coloradjusttexts::kControls, language);
    findChild<QFrame*>(QStringLiteral("Panel1"))->setAccessibleName(coloradjusttexts::kPalette.text(language));
    m_grid->setAccessibleName(commontexts::kWall.text(language));
    for (int p = 0; p < display::kPaletteRows; ++p) {
        const QString tint = coloradjusttexts::kTints[p].text(language);
        for (int k = 0; k < display::kPaletteColumns; ++k) {
            const display::Swatch& swatch = display::swatch(p, k);
            // In English, column 5 of the third row is called by its hint followed by ", Red 5".
            findChild<QToolButton*>(QString::fromStdString(swatch.control))
                ->setAccessibleName(QStringLiteral("%1, %2 %3").arg(swatch.hint, tint).arg(k));
        }
    }
    // Each "+" and "-" is named after its row: "R-GAIN +".
    for (const auto& [button, rowLabel] : m_stepButtons)
        button->setAccessibleName(rowLabel->text() + QLatin1Char(' ') + button->text());
}

// Panel numbers and region() both depend on this size matching the session's wall.
void TColorAdjustForm::FormShow()
{
    m_grid->setGridSize(m_session.wall().rows, m_session.wall().columns);
}

// Uses this window's own grid, so the main window's selection has no influence on the commands
// sent here.
link::Region TColorAdjustForm::region() const
{
    return files::regionOf(m_grid->selection(), m_session.wall());
}

// Sends one swatch to the selected panels and names its hint in the cause, so that the tints can
// be told apart in the command list.
void TColorAdjustForm::paletteClick(const display::Swatch& swatch)
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendSwatch(plan, region(), swatch);
    m_session.submit(plan.take(), coloradjusttexts::kCauseSwatch.both().arg(swatch.hint));
}

// All the step buttons share one cause text; the step itself is carried only by the command.
void TColorAdjustForm::ButtonOffsetRM1Click(const display::BalanceStep& step)
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendBalanceStep(plan, region(), step);
    m_session.submit(plan.take(), coloradjusttexts::kCauseBalanceStep.both());
}

// Acts at once, without a question, on the panels selected in this grid.
void TColorAdjustForm::Button1Click()
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendColourReset(plan, region());
    m_session.submit(plan.take(), coloradjusttexts::kCauseReset.both());
}

} // namespace tessara::gui
