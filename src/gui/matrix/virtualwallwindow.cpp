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
    return QColor::fromHsv((source * 47) % 360, 90, 200);
}

} // namespace

QStringList VirtualWallPainter::lines(int row, int column) const
{
    const matrix::VirtualWall& wall = m_session.virtualWall();
    const matrix::VirtualPanel& p = wall.panel(row, column);
    const int language = m_session.language();
    QStringList out;
    if (!p.on)
        return {virtualwalltexts::kOff.text(language)};
    const bool blockCorner = !p.block.empty() && p.block.top == row && p.block.left == column;
    if (p.block.empty() || blockCorner) {
        const QString name = files::sourceNameOf(p.source, m_session.productType());
        out << (name.isEmpty() ? QString::number(p.source) : name);
    }
    if (blockCorner)
        out << virtualwalltexts::kMerged.text(language)
                   .arg(p.block.bottom - p.block.top + 1)
                   .arg(p.block.right - p.block.left + 1);
    if (p.frozen)
        out << virtualwalltexts::kFrozen.text(language);
    if (p.showingId)
        out << QStringLiteral("ID %1").arg(wall.addressOf(row, column));
    const auto switcher = files::mergeSwitcherOf(p.source, m_session.productType());
    if (switcher != files::SourceSwitcher::None) {
        const auto family = switcher == files::SourceSwitcher::Av ? matrix::Family::Av
            : switcher == files::SourceSwitcher::Vga              ? matrix::Family::Vga
                                                                  : matrix::Family::Dvi;
        const int panel = link::panelNumber(row, column, wall.columns());
        if (const auto output = m_session.outputs().output(family, panel)) {
            if (const int input = wall.inputAt(family, *output))
                out << virtualwalltexts::kInput.text(language).arg(input);
        }
    }
    return out;
}

void VirtualWallPainter::paintCell(QPainter& painter, const QRect& cell, int row, int column) const
{
    const matrix::VirtualPanel& p = m_session.virtualWall().panel(row, column);
    painter.fillRect(cell, p.on ? sourceColour(p.source) : QColor(20, 20, 20));
    if (p.frozen) {
        painter.setPen(QPen(QColor(40, 110, 230), 3));
        painter.drawRect(cell.adjusted(2, 2, -2, -2));
    }
    painter.setPen(p.on ? Qt::black : Qt::gray);
    painter.drawText(cell.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, lines(row, column).join(u'\n'));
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
    m_grid->setCellPainter(&m_painter);
    layout->addWidget(m_grid, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("virtualWallStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    connect(&m_session, &session::Session::virtualWallChanged, this, &VirtualWallWindow::follow);
}

// The status line is in the language too, and the wall may have changed while hidden.
void VirtualWallWindow::applyLanguage(int language)
{
    setWindowTitle(virtualwalltexts::kCaption.text(language));
    m_grid->setAccessibleName(virtualwalltexts::kCaption.text(language));
    follow();
}

// Repaints are coalesced by Qt, so a long plan costs one paint per frame shown at most.
void VirtualWallWindow::follow()
{
    const matrix::VirtualWall& wall = m_session.virtualWall();
    m_grid->setGridSize(wall.rows(), wall.columns());
    m_grid->update();
    const int language = m_session.language();
    const auto& ignored = wall.ignored();
    if (!wall.received())
        m_status->setText(virtualwalltexts::kNothing.text(language));
    else if (ignored.empty())
        m_status->clear();
    else
        m_status->setText(
            virtualwalltexts::kIgnored.text(language).arg(ignored.size()).arg(QString::fromStdString(ignored.back())));
}

} // namespace tessara::gui
