#pragma once

// The about box: the program's name and version, as --version prints it, with its emblem.
// Created once with the main window and shown without blocking it, on top, centred on it.

#include "gui/widgets/sessiondialog.h"

namespace tessara::gui {

// The class and handler names follow the behaviour tables.
class TFormAbout : public SessionDialog {
    Q_OBJECT
public:
    TFormAbout(session::Session& session, QWidget* parent);

    // "Tessara Control System V" and the version of this build.
    static QString versionText();

private:
    void applyLanguage(int language) override;
};

} // namespace tessara::gui
