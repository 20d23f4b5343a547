#pragma once

// The about box: the program's name and version, as --version prints it, with its emblem.
// Created once with the main window and shown without blocking it, on top, centred on it.

#include "core/session/session.h"

#include <QDialog>

namespace tessara::gui {

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    TFormAbout(session::Session& session, QWidget* parent);

    // "Tessara Control System V" and the version of this build.
    static QString versionText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    session::Session& m_session;
};

} // namespace tessara::gui
