#pragma once

// Every message the program shows goes through here, so that tests can answer modal boxes:
// with setAutoAnswer() a box is not shown but recorded and answered at once.

#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace tessara::gui {

class MessageBox {
public:
    // An information box with an OK button.
    static void information(QWidget* parent, const QString& caption, const QString& text);
    // OK and Cancel; true for OK.
    static bool confirm(QWidget* parent, const QString& caption, const QString& text);

    // Test seam: record instead of showing, answering confirmations with `answer`.
    static void setAutoAnswer(bool enabled, bool answer = true);
    // The texts shown since the last call (only while auto-answering).
    static QStringList takeShown();

private:
    static bool s_auto;
    static bool s_answer;
    static QStringList s_shown;
};

} // namespace tessara::gui
