#pragma once

// The base of every window besides the main one: it is built with the session, sets its
// texts in the session's language each time it is shown and at once when the language
// changes while it is open, and opens centred on its parent the first time. It is never
// narrower than its caption needs in the title bar.
//
// A window keeps its size when a text changes, so that nothing moves under the pointer: it
// opens as large as its texts need in either language, and a label whose text later needs
// more room than it has (a long name, a path) is drawn shortened with "…", its whole text in
// its tooltip, instead of widening the window.

#include "core/session/session.h"

#include <QDialog>

#include <array>
#include <map>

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

    // The control's accessible name in both languages, as applyLanguage() last gave it in each
    // (both are applied before the first show): for a cause named after the control clicked.
    [[nodiscard]] session::Cause nameInBoth(const QWidget& control) const;

    session::Session& m_session;

private:
    // Keeps the layout at least as wide as the caption in either language.
    void fitCaption();
    // Before the first show: the size the texts need in both languages, and the labels held at
    // their widths in both, so that neither a change of language nor a longer text moves them.
    void fitBothLanguages();
    // Texts, caption room and the names of the controls, in this language.
    void applyAll(int language);
    void rememberNames(int language);

    bool m_placed = false;
    int m_captionNeeded = 0; // the wider caption of the two languages
    QSpacerItem* m_captionRoom = nullptr;
    std::map<const QWidget*, std::array<QString, 2>> m_names; // by language
};

} // namespace tessara::gui
