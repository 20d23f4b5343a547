#include "gui/widgets/sessiondialog.h"

#include "gui/widgets/accessibility.h"
#include "gui/widgets/texttable.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStyle>

namespace tessara::gui {

void centreOnParent(QWidget& window)
{
    const QWidget* parent = window.parentWidget();
    if (parent == nullptr)
        return;
    window.move(parent->frameGeometry().center() - QRect(QPoint(), window.frameGeometry().size()).center());
}

int captionWidth(const QWidget& window)
{
    // The window manager draws the caption in about the application's type; its icon and its
    // three buttons take about a title bar's height each.
    const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QFontMetrics(QApplication::font()).horizontalAdvance(window.windowTitle()) + 5 * bar;
}

QSpacerItem* reserveWidth(QLayout& layout, int width)
{
    auto* room = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (auto* grid = qobject_cast<QGridLayout*>(&layout)) {
        grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (auto* box = qobject_cast<QBoxLayout*>(&layout);
               box && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
        box->addItem(room);
    } else {
        delete room;
        return nullptr;
    }
    return room;
}

SessionDialog::SessionDialog(session::Session& session, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_session(session)
{
    installAccessibility();
    connect(&m_session, &session::Session::languageChanged, this, [this](int language) {
        if (isVisible()) {
            applyLanguage(language);
            fitCaption();
            nameControlParts(*this, language);
        }
    });
}

void SessionDialog::fitCaption()
{
    QLayout* top = layout();
    if (top == nullptr)
        return;
    const int needed = captionWidth(*this) - top->contentsMargins().left() - top->contentsMargins().right();
    if (m_captionRoom != nullptr) {
        m_captionRoom->changeSize(needed, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        top->invalidate();
    } else {
        m_captionRoom = reserveWidth(*top, needed);
    }
    if (m_captionRoom == nullptr) // a row of controls: the window's least width instead
        setMinimumWidth(captionWidth(*this));
    if (width() < captionWidth(*this))
        resize(captionWidth(*this), height());
}

// A spontaneous show is the window system's (a window restored from the task bar): the
// window is already up to date.
void SessionDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        applyLanguage(m_session.language());
        fitCaption();
        FormShow();
        nameControlParts(*this, m_session.language());
        if (!m_placed) {
            m_placed = true;
            centreOnParent(*this);
        }
    }
    QDialog::showEvent(event);
}

} // namespace tessara::gui
