/*
 * Edits which matrix output belongs to each panel of the wall, on a working copy of the session's
 * output table. FormShow loads the copy, and a painter holding references to the copy and to the
 * family box draws from them directly. An activated cell or the one-to-one button changes the copy
 * and then asks the grid to repaint. Button2Click hands the copy back to the session and then
 * writes it to the settings. The selection dialog is made once and run again for each cell being
 * edited.
 */
#include "gui/matrix/outputmapping.h"

#include "gui/matrix/dialogparts.h"
#include "gui/matrix/outputtexts.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"

#include "core/link/frames.h"
#include "core/matrix/outputsettings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessara::gui {

namespace {

constexpr int kOutputCount = 500;
constexpr QSize kGridSize{560, 420};

// A selected cell blue with its text yellow, the complement.
void paintSelectionBlue(QWidget& grid)
{
    // QWidget::palette() gives a const reference, so the colours are changed in a copy and take
    // effect through setPalette.
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Highlight, Qt::blue);
    palette.setColor(QPalette::HighlightedText, Qt::yellow);
    grid.setPalette(palette);
}

// Keeps references instead of values, so edits to the copy and a new family choice show at the
// next repaint without telling the painter. The session, the table and the combo box must
// therefore outlive it.
class OutputCellPainter : public CellPainter {
public:
    OutputCellPainter(const session::Session& session, const matrix::MatrixOutputTable& copy, const QComboBox& family)
        : m_session(session)
        , m_copy(copy)
        , m_family(family)
    {
    }
    [[nodiscard]] std::optional<int> output(int row, int column) const
    {
        // The item index is the enum value, so the order of the family box's items must match
        // matrix::Family. With no item chosen the index is -1, which max turns into 0, the first
        // item.
        const auto family = static_cast<matrix::Family>(std::max(0, m_family.currentIndex()));
        return m_copy.output(family, link::panelNumber(row, column, m_session.wall().columns));
    }
    [[nodiscard]] QStringList lines(int row, int column) const override
    {
        // The list has exactly one entry even for a panel without an output, which shows "-";
        // paintCell relies on this when it takes front().
        const std::optional<int> shown = output(row, column);
        return {shown ? QString::number(*shown) : QStringLiteral("-")};
    }
    void paintCell(QPainter& painter, const QRect& cell, int row, int column) const override
    {
        QFont font = painter.font();
        font.setPointSize(10);
        painter.setFont(font);
        // Only the left edge moves: in a cell 100 pixels wide the text starts at pixel 5 and has
        // 95 left.
        painter.drawText(cell.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, lines(row, column).front());
    }
    [[nodiscard]] QString describe(int row, int column) const override
    {
        const int language = m_session.language();
        const int panel = link::panelNumber(row, column, m_session.wall().columns);
        const std::optional<int> shown = output(row, column);
        // Chained arg calls fill the lowest marker first, so the panel must come before the
        // output.
        return shown ? outputtexts::kCell.text(language).arg(panel).arg(*shown)
                     : outputtexts::kCellWithoutEntry.text(language).arg(panel);
    }

private:
    const session::Session& m_session;
    const matrix::MatrixOutputTable& m_copy;
    const QComboBox& m_family;
};

} // namespace

TFormMatrixOutSelct::TFormMatrixOutSelct(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("FormMatrixOutSelct"));
    m_outputs = named<QComboBox>("ComboBox1");
    // Item index is output minus 1: "Output 1" sits at 0 and "Output 500" at 499. choose() depends
    // on this order to turn an index back into an output.
    for (int output = 1; output <= kOutputCount; ++output)
        m_outputs->addItem(QStringLiteral("Output %1").arg(output));
    m_outputs->addItem(QString()); // stores the output after the last, as the Windows version does
    dialogparts::layOutChoiceDialog(*this, m_outputs);
}

int TFormMatrixOutSelct::choose(int shown)
{
    // shown is only the result for a dialog that was not accepted; it does not preselect an item.
    // Picking "Output 7" gives index 6 and returns 7, and the blank last item, index 500, returns
    // 501.
    if (exec() != QDialog::Accepted)
        return shown;
    return m_outputs->currentIndex() + 1; // no item chosen gives 0
}

void TFormMatrixOutSelct::applyLanguage(int language)
{
    setWindowTitle(outputtexts::kSelectCaption.text(language));
    applyTexts(this, outputtexts::kSelectControls, language);
    m_outputs->setAccessibleName(outputtexts::kOutputChoice.text(language));
}

void TFormMatrixOutSelct::FormShow()
{
    adjustSize();
}

TFormMatrixSet::TFormMatrixSet(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("FormMatrixSet"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    // Must run before the next two lines, which use the family box and the grid it creates.
    buildControls();
    m_painter = std::make_unique<OutputCellPainter>(m_session, m_copy, *m_family);
    m_grid->setCellPainter(m_painter.get());
    // Owned by this window as its Qt parent, so it needs no delete.
    m_select = new TFormMatrixOutSelct(session, this);
}

TFormMatrixSet::~TFormMatrixSet()
{
    // Members are destroyed before the QWidget base deletes its children, so the grid outlives
    // m_painter for a moment. Detaching first keeps it from holding a dangling pointer.
    m_grid->setCellPainter(nullptr);
}

void TFormMatrixSet::buildControls()
{
    m_family = named<QComboBox>("ComboBox_Input");
    // The order is significant, as the index is cast to matrix::Family.
    m_family->addItems({QStringLiteral("AV"), QStringLiteral("VGA"), QStringLiteral("DVI")});
    m_grid = named<WallGridView>("DrawGrid_Matrix_Out");
    m_grid->setFixedSize(kGridSize);
    paintSelectionBlue(*m_grid);
    auto* oneToOne = named<QPushButton>("Button1");
    auto* save = named<QPushButton>("Button2");
    auto* exit = named<QPushButton>("Button3");

    auto* diagram = named<QGroupBox>("GroupBox1");
    auto* diagramLayout = new QGridLayout(diagram);
    diagramLayout->addWidget(named<QLabel>("Label1"), 0, 0);
    diagramLayout->addWidget(m_family, 0, 1);
    diagramLayout->addWidget(named<QLabel>("Label2"), 0, 2);
    diagramLayout->addWidget(oneToOne, 0, 3);
    diagramLayout->addWidget(m_grid, 1, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(diagram);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QPushButton* button : {oneToOne, save, exit})
        button->setAutoDefault(false); // Return belongs to the grid: it edits the focused cell
    // A repaint is enough, since the painter reads the box for each cell. QWidget::update is
    // overloaded, and qOverload<> picks the one without arguments.
    connect(m_family, &QComboBox::currentIndexChanged, m_grid, qOverload<>(&QWidget::update));
    connect(m_grid, &WallGridView::cellActivated, this, &TFormMatrixSet::Db_Matrix_Out);
    connect(oneToOne, &QPushButton::clicked, this, &TFormMatrixSet::Button1Click);
    connect(save, &QPushButton::clicked, this, &TFormMatrixSet::Button2Click);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject); // the edits are dropped
}

void TFormMatrixSet::applyLanguage(int language)
{
    setWindowTitle(outputtexts::kCaption.text(language));
    applyTexts(this, outputtexts::kControls, language);
    m_family->setAccessibleName(outputtexts::kFamilyChoice.text(language));
    m_grid->setAccessibleName(commontexts::kWall.text(language));
}

void TFormMatrixSet::FormShow()
{
    // Overwrites edits left from an earlier showing, as reject itself does not touch the copy.
    // Assigning in place keeps the painter's reference valid.
    m_copy = m_session.outputs();
    m_grid->setGridSize(m_session.wall().rows, m_session.wall().columns);
    m_grid->update();
    adjustSize();
}

matrix::Family TFormMatrixSet::family() const
{
    return static_cast<matrix::Family>(std::max(0, m_family->currentIndex()));
}

bool TFormMatrixSet::mayEdit()
{
    if (!m_session.rollPollingRunning())
        return true;
    const int language = m_session.language();
    MessageBox::information(
        this, outputtexts::kCaptionOfMessages.text(language), commontexts::kStopRollPolling.text(language));
    return false;
}

void TFormMatrixSet::Db_Matrix_Out(int row, int column)
{
    if (!mayEdit())
        return;
    const int panel = link::panelNumber(row, column, m_session.wall().columns);
    // Checked before the selection dialog opens, so no choice is asked for a panel that cannot
    // store one.
    if (!m_copy.output(family(), panel)) {
        const int language = m_session.language();
        MessageBox::information(
            this, outputtexts::kCaptionOfMessages.text(language), outputtexts::kNoEntry.text(language).arg(panel));
        return;
    }
    // Leaving the dialog by "Exit" maps the panel to the output with its own number.
    m_copy.setOutput(family(), panel, m_select->choose(panel));
    m_grid->update();
}

void TFormMatrixSet::Button1Click()
{
    if (!mayEdit())
        return;
    m_copy.setOneToOne(family());
    m_grid->update();
}

void TFormMatrixSet::Button2Click()
{
    // The session takes the table before the write, so it stays in use there even when storing
    // fails. The success message appears only after checkWritten returns true, and the window
    // stays open either way.
    m_session.setOutputs(m_copy);
    if (!m_session.checkWritten(matrix::saveOutputTable(m_session.settings(), m_copy)))
        return;
    const int language = m_session.language();
    MessageBox::information(this, outputtexts::kCaptionOfMessages.text(language), outputtexts::kSaved.text(language));
}

} // namespace tessara::gui
