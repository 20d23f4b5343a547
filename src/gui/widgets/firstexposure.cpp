#include "gui/widgets/firstexposure.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace tessara::gui {

FirstExposure::FirstExposure(QObject* parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool FirstExposure::eventFilter(QObject* watched, QEvent* event)
{
    const auto* window = qobject_cast<const QWindow*>(watched);
    if (!m_seen && event->type() == QEvent::Expose && window != nullptr && window->isExposed()) {
        m_seen = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // A zero timer fires from the event loop, once the window's first paint is through.
        QTimer::singleShot(0, this, &FirstExposure::ready);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessara::gui
