#pragma once

// The base of every window besides the main one: it is built with the session, sets its
// texts in the session's language each time it is shown and at once when the language
// changes while it is open, and opens centred on its parent the first time. It is never
// narrower than its caption needs in the title bar.

#include "core/session/session.h"

#include <QDialog>

class QLayout;
class QSpacerItem;

namespace tessara::gui {

// Moves the window so that its frame is centred on its parent's (or left where it is without one).
void centreOnParent(QWidget& window);
// The width a title bar needs to show the caption whole beside its icon and buttons.
int captionWidth(const QWidget& window);
// A blank of that width across a grid or in a column of controls, so that the layout is never
// narrower; nothing (and nothing added) for another kind of layout.
QSpacerItem* reserveWidth(QLayout& layout, int width);

class SessionDialog : public QDialog {
    Q_OBJECT
public:
    SessionDialog(session::Session& session, QWidget* parent, Qt::WindowFlags flags = {});

protected:
    // Every text of the window in this language: its caption, its controls' texts and
    // accessible names. Called before each show and on each language change while shown, so
    // it changes texts only, never what the operator has entered or chosen.
    virtual void applyLanguage(int language) = 0;
    // What the window takes from the session each time it opens, after its texts. The name is
    // the show handler's in the behaviour tables.
    virtual void FormShow() { }

    void showEvent(QShowEvent* event) override;

    session::Session& m_session;

private:
    // Keeps the layout at least as wide as the caption.
    void fitCaption();

    bool m_placed = false;
    QSpacerItem* m_captionRoom = nullptr;
};

} // namespace tessara::gui
