/*
 * Paints the simulated wall as a grid of cells with a status line beneath it. The painter keeps no
 * wall data of its own: whenever it paints it reads panels, sources and routing from the session,
 * so a repaint is enough to show a change. The window owns the painter and lends it to the grid.
 * Wall changes, port changes and a language change all end in follow(), which sizes the grid, asks
 * for a repaint and rewrites the status line.
 */
#include "gui/matrix/virtualwallwindow.h"

#include "gui/matrix/virtualwalltexts.h"

#include "core/files/sources.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessara::gui {

namespace {

// A colour per source code, so that the blocks tell apart at a glance.
QColor sourceColour(std::uint8_t source)
{
    // 47 shares no factor with 360, so the 256 possible codes all get different hues, and
    // neighbouring codes lie far apart: 7 gives 329, 8 gives 376 % 360 = 16.
    return QColor::fromHsv((source * 47) % 360, 90, 200);
}

} // namespace

// Code 0 means that no source was given. A code without a name for this product type is shown by
// its number, so the operator can still tell it from the others.
QString VirtualWallPainter::sourceName(std::uint8_t source) const
{
    const int language = m_session.language();
    if (source == 0)
        return virtualwalltexts::kNoSource.text(language);
    const QString name = files::sourceNameOf(source, m_session.productType());
    return name.isEmpty() ? virtualwalltexts::kSourceCode.text(language).arg(source) : name;
}

QStringList VirtualWallPainter::lines(int row, int column) const
{
    const matrix::VirtualWall& wall = m_session.virtualWall();
    const matrix::VirtualPanel& p = wall.panel(row, column);
    const int language = m_session.language();
    if (!p.on)
        return {virtualwalltexts::kOff.text(language)};
    QStringList out{sourceName(p.source)};
    // The block's bounds are inclusive, hence the + 1: rows 0 to 1 and columns 2 to 4 give 2 and
    // 3, rows first.
    if (!p.block.empty())
        out << virtualwalltexts::kMerged.text(language)
                   .arg(p.block.bottom - p.block.top + 1)
                   .arg(p.block.right - p.block.left + 1);
    if (p.frozen)
        out << virtualwalltexts::kFrozen.text(language);
    if (p.showingId)
        out << QStringLiteral("ID %1").arg(wall.addressOf(row, column));
    const auto switcher = files::mergeSwitcherOf(p.source, m_session.productType());
    if (switcher != files::SourceSwitcher::None) {
        // Every switcher other than Av and Vga ends up as Dvi here, so a new kind needs its own
        // case.
        const auto family = switcher == files::SourceSwitcher::Av ? matrix::Family::Av
            : switcher == files::SourceSwitcher::Vga              ? matrix::Family::Vga
                                                                  : matrix::Family::Dvi;
        const int panel = link::panelNumber(row, column, wall.columns());
        // The input is found in two steps, panel to matrix output and output to input. A panel
        // without an output, or an output whose input is 0, gets no input line.
        if (const auto output = m_session.outputs().output(family, panel)) {
            if (const int input = wall.inputAt(family, *output))
                out << virtualwalltexts::kInput.text(language).arg(input);
        }
    }
    return out;
}

// A merged block is one picture: each of its cells also fills the gaps towards the block's
// other cells, and its last cell (painted after the others) writes one label across it.
void VirtualWallPainter::paintCell(QPainter& painter, const QRect& cell, int row, int column) const
{
    const matrix::VirtualPanel& p = m_session.virtualWall().panel(row, column);
    const bool inBlock = p.on && !p.block.empty();
    const int gap = WallGridView::kGap;
    QRect area = cell;
    // Growing only to the right and down covers each inner gap once; the block's last column and
    // row do not grow, so the gap around the block stays visible.
    if (inBlock)
        area.adjust(0, 0, column < p.block.right ? gap : 0, row < p.block.bottom ? gap : 0);
    painter.fillRect(area, p.on ? sourceColour(p.source) : QColor(20, 20, 20));
    // Text drawn by an earlier cell would be covered by the fill of a later one, so all but the
    // bottom right cell stop here.
    if (inBlock && (row != p.block.bottom || column != p.block.right))
        return;
    QRect picture = cell;
    if (inBlock) {
        const QPoint step(cell.width() + gap, cell.height() + gap);
        // Only the top left corner moves, back to the block's first cell, while the bottom right
        // stays. With cells 100 wide, a gap of 4 and two columns to go back, the left edge moves
        // by 208.
        picture.setTopLeft(cell.topLeft() - QPoint((column - p.block.left) * step.x(), (row - p.block.top) * step.y()));
    }
    if (p.frozen) {
        painter.setPen(QPen(QColor(40, 110, 230), 3));
        painter.drawRect(picture.adjusted(2, 2, -2, -2));
    }
    const QStringList label = inBlock ? lines(p.block.top, p.block.left) : lines(row, column);
    painter.setPen(p.on ? Qt::black : Qt::gray);
    painter.drawText(picture.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, label.join(u'\n'));
}

VirtualWallWindow::VirtualWallWindow(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
    , m_painter(session)
{
    setObjectName(QStringLiteral("VirtualWallWindow"));
    resize(720, 540);
    auto* layout = new QVBoxLayout(this);
    m_grid = new WallGridView(this);
    m_grid->setObjectName(QStringLiteral("virtualWallGrid"));
    // The painter is a member of this window, so the grid gets only its address and must not
    // delete it.
    m_grid->setCellPainter(&m_painter);
    layout->addWidget(m_grid, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("virtualWallStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    connect(&m_session, &session::Session::virtualWallChanged, this, &VirtualWallWindow::follow);
    connect(&m_session, &session::Session::portsChanged, this, &VirtualWallWindow::follow);
}

// The status line is in the language too, and the wall may have changed while hidden.
void VirtualWallWindow::applyLanguage(int language)
{
    setWindowTitle(virtualwalltexts::kCaption.text(language));
    m_grid->setAccessibleName(virtualwalltexts::kCaption.text(language));
    follow();
}

bool VirtualWallWindow::portOpen() const
{
    for (const link::PortRole role :
        {link::PortRole::Bus, link::PortRole::AvMatrix, link::PortRole::VgaMatrix, link::PortRole::HdmiMatrix}) {
        if (m_session.port(role).isVirtual())
            return true;
    }
    return false;
}

// Repaints are coalesced by Qt, so a long plan costs one paint per frame shown at most.
void VirtualWallWindow::follow()
{
    const matrix::VirtualWall& wall = m_session.virtualWall();
    // The wall's size may have changed along with its content, so the grid is sized anew before
    // the repaint is asked for.
    m_grid->setGridSize(wall.rows(), wall.columns());
    m_grid->update();
    const int language = m_session.language();
    const auto& ignored = wall.ignored();
    if (!wall.received())
        m_status->setText((portOpen() ? virtualwalltexts::kWaiting : virtualwalltexts::kNothing).text(language));
    else if (ignored.empty())
        m_status->clear();
    else {
        // The link texts have a language type of their own; any language but Chinese gets the
        // English text.
        const auto textLanguage
            = language == session::Chinese ? link::TextLanguage::Chinese : link::TextLanguage::English;
        const QString last = QString::fromStdString(ignored.back().text(textLanguage));
        // The count goes in before the free text, so a percent marker inside that text is not
        // taken for a place to fill.
        m_status->setText(virtualwalltexts::kIgnored.text(language).arg(ignored.size()).arg(last));
    }
}

} // namespace tessara::gui
