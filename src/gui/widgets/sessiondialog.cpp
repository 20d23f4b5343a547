#include "gui/widgets/sessiondialog.h"

#include "gui/widgets/accessibility.h"
#include "gui/widgets/texttable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStyle>
#include <QStylePainter>
#include <QTabWidget>

#include <map>
#include <vector>

namespace tessara::gui {

namespace {

// The tooltip a shortened text put on its control: taken away when the text fits again, and
// never put over a tooltip of the control's own.
const char* const kElidedTip = "tessaraElidedTip";

void showWholeTextInTip(QWidget& control, const QString& text, bool shortened)
{
    const bool ours = control.property(kElidedTip).toBool();
    if (shortened && (ours || control.toolTip().isEmpty())) {
        control.setToolTip(text);
        control.setProperty(kElidedTip, true);
    } else if (!shortened && ours) {
        control.setToolTip(QString());
        control.setProperty(kElidedTip, false);
    }
}

// A label of one line of plain text, drawn without a frame: what can be shortened safely.
bool isPlainLine(const QLabel& label)
{
    return !label.wordWrap() && label.frameShape() == QFrame::NoFrame && label.pixmap().isNull()
        && !label.text().contains(QLatin1Char('\n')) && !Qt::mightBeRichText(label.text());
}

// Draws a label's text shortened to its room when it needs more; false when it fits (the label
// draws itself).
bool paintShortenedLabel(QLabel& label)
{
    const QString text = label.text();
    if (text.isEmpty() || !isPlainLine(label))
        return false;
    const int mnemonic = label.buddy() ? Qt::TextShowMnemonic : 0;
    const QRect room = label.contentsRect().marginsRemoved(QMargins(label.margin(), 0, label.margin(), 0));
    const QFontMetrics metrics(label.font());
    const bool shortened = metrics.size(mnemonic, text).width() > room.width();
    showWholeTextInTip(label, mnemonic ? QString(text).remove(QLatin1Char('&')) : text, shortened);
    if (!shortened)
        return false;
    QPainter painter(&label);
    const auto align = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
    label.style()->drawItemText(&painter, room, int(align) | mnemonic, label.palette(), label.isEnabled(),
        metrics.elidedText(text, Qt::ElideRight, room.width(), mnemonic), label.foregroundRole());
    return true;
}

// A choice whose current text needs more room than its field: drawn as the choice draws itself,
// with the text shortened.
bool paintShortenedChoice(QComboBox& box)
{
    if (box.isEditable() || box.currentText().isEmpty())
        return false;
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.frame = box.hasFrame();
    option.currentIcon = box.itemIcon(box.currentIndex());
    option.iconSize = box.iconSize();
    option.subControls = QStyle::SC_All;
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    const QFontMetrics metrics(box.font());
    const int room = field.width() - (option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4) - 2;
    const bool shortened = metrics.horizontalAdvance(box.currentText()) > room;
    showWholeTextInTip(box, box.currentText(), shortened);
    if (!shortened)
        return false;
    option.currentText = metrics.elidedText(box.currentText(), Qt::ElideRight, room);
    QStylePainter painter(&box);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    return true;
}

// Watches the paints of a window's labels and choices and shortens what does not fit.
class TextShortener : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (auto* label = qobject_cast<QLabel*>(watched))
            return paintShortenedLabel(*label);
        if (auto* box = qobject_cast<QComboBox*>(watched))
            return paintShortenedChoice(*box);
        return false;
    }
};

// The least width a layout gives the widget, shown or hidden: its own least width, else what its
// text needs as its size policy reads it.
int leastWidth(const QWidget& widget)
{
    if (widget.minimumWidth() > 0)
        return widget.minimumWidth();
    const QSizePolicy::Policy policy = widget.sizePolicy().horizontalPolicy();
    if (policy == QSizePolicy::Ignored)
        return 0;
    const int least = widget.minimumSizeHint().width();
    return (policy & QSizePolicy::ShrinkFlag) ? least : std::max(least, widget.sizeHint().width());
}

// Holds the widget at least this large, in each direction the window left free.
void holdAtLeast(QWidget& widget, const QSize& least)
{
    if (least.width() > 0 && widget.minimumWidth() == 0 && widget.maximumWidth() == QWIDGETSIZE_MAX)
        widget.setMinimumWidth(least.width());
    if (least.height() > 0 && widget.minimumHeight() == 0 && widget.maximumHeight() == QWIDGETSIZE_MAX)
        widget.setMinimumHeight(least.height());
}

} // namespace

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
        if (isVisible())
            applyAll(language);
    });
}

void SessionDialog::applyAll(int language)
{
    applyLanguage(language);
    fitCaption();
    nameControlParts(*this, language);
    rememberNames(language);
}

void SessionDialog::rememberNames(int language)
{
    const std::size_t slot = language == Chinese ? 0 : 1;
    for (const QWidget* control : findChildren<QWidget*>())
        m_names[control][slot] = control->accessibleName();
}

session::Cause SessionDialog::nameInBoth(const QWidget& control) const
{
    const auto found = m_names.find(&control);
    if (found == m_names.end() || found->second[0].isEmpty() || found->second[1].isEmpty())
        return control.accessibleName();
    return {found->second[0], found->second[1]};
}

void SessionDialog::fitCaption()
{
    m_captionNeeded = std::max(m_captionNeeded, captionWidth(*this));
    QLayout* top = layout();
    if (top == nullptr)
        return;
    const int needed = m_captionNeeded - top->contentsMargins().left() - top->contentsMargins().right();
    if (m_captionRoom != nullptr) {
        m_captionRoom->changeSize(needed, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        top->invalidate();
    } else {
        m_captionRoom = reserveWidth(*top, needed);
    }
    if (m_captionRoom == nullptr) // a row of controls: the window's least width instead
        setMinimumWidth(m_captionNeeded);
    if (width() < m_captionNeeded)
        resize(m_captionNeeded, height());
}

void SessionDialog::fitBothLanguages()
{
    struct Room {
        QSize wanted;  // the larger size hint of the two languages
        int least = 0; // the larger least width
        bool text = false;
    };
    std::map<QWidget*, Room> rooms;
    const auto textControls = [this] {
        QList<QWidget*> controls;
        for (QWidget* widget : findChildren<QWidget*>()) {
            if (widget->window() == this
                && (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)
                    || qobject_cast<QGroupBox*>(widget) || qobject_cast<QComboBox*>(widget)
                    || qobject_cast<QTabWidget*>(widget)))
                controls << widget;
        }
        return controls;
    }();
    // Choices that measure their items once would keep the first language's measure.
    std::vector<QComboBox*> measuredOnce;
    for (QComboBox* box : findChildren<QComboBox*>()) {
        if (box->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow) {
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            measuredOnce.push_back(box);
        }
    }
    QSize needed = size();
    const int shown = m_session.language();
    for (const int language : {int(shown == Chinese ? English : Chinese), shown}) {
        applyAll(language);
        if (layout() != nullptr)
            layout()->activate();
        needed = needed.expandedTo(sizeHint());
        for (QWidget* control : textControls) {
            Room& room = rooms[control];
            const auto* label = qobject_cast<QLabel*>(control);
            room = {room.wanted.expandedTo(control->sizeHint()), std::max(room.least, leastWidth(*control)),
                room.text || (label && !label->text().isEmpty())};
        }
    }
    for (QComboBox* box : measuredOnce)
        box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    // A window whose layout sets its size to what its controls want (it grows when a part of it
    // is shown) holds its labels at the widths they wanted.
    const bool followsTheControls = layout() != nullptr && layout()->sizeConstraint() == QLayout::SetFixedSize;
    auto* shortener = new TextShortener(this);
    for (QWidget* control : textControls) {
        const Room& room = rooms[control];
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->installEventFilter(shortener);
            if (label->wordWrap())
                continue;
            // Narrower than a longer text wants: it is shortened instead. Not 0, which would
            // mean "as wide as the text".
            holdAtLeast(*label, QSize(std::max(room.least, 1), room.wanted.height()));
            if (followsTheControls && room.text && label->maximumWidth() == QWIDGETSIZE_MAX)
                label->setMaximumWidth(std::max(room.wanted.width(), label->minimumWidth()));
        } else {
            holdAtLeast(*control, room.wanted);
            if (qobject_cast<QComboBox*>(control))
                control->installEventFilter(shortener);
        }
    }
    // The held controls' layouts settle now, so that the window opens at its size (and centred).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (layout() != nullptr) {
        layout()->invalidate();
        layout()->activate();
    }
    if (maximumSize() != minimumSize()) // a window of a fixed size sizes itself
        resize(needed.boundedTo(maximumSize()));
}

// A spontaneous show is the window system's (a window restored from the task bar): the
// window is already up to date.
void SessionDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        if (!m_placed)
            fitBothLanguages();
        const int language = m_session.language();
        applyLanguage(language);
        fitCaption();
        FormShow();
        nameControlParts(*this, language);
        rememberNames(language);
        if (!m_placed) {
            m_placed = true;
            centreOnParent(*this);
        }
    }
    QDialog::showEvent(event);
}

} // namespace tessara::gui
