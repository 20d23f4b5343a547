#include "gui/widgets/sessiondialog.h"

#include "gui/widgets/accessibility.h"
#include "gui/widgets/texttable.h"

#include <QShowEvent>

namespace tessara::gui {

void centreOnParent(QWidget& window)
{
    const QWidget* parent = window.parentWidget();
    if (parent == nullptr)
        return;
    window.move(parent->frameGeometry().center() - QRect(QPoint(), window.frameGeometry().size()).center());
}

SessionDialog::SessionDialog(session::Session& session, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_session(session)
{
    installAccessibility();
    connect(&m_session, &session::Session::languageChanged, this, [this](int language) {
        if (isVisible()) {
            applyLanguage(language);
            nameControlParts(*this, language);
        }
    });
}

// A spontaneous show is the window system's (a window restored from the task bar): the
// window is already up to date.
void SessionDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        applyLanguage(m_session.language());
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
