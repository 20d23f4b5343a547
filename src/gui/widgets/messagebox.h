#pragma once

// Every message the program shows goes through here, so that tests can answer modal boxes:
// with setAutoAnswer() a box is not shown but recorded and answered at once.

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace tessara::gui {

class MessageBox {
public:
    // An information box with an OK button.
    static void information(QWidget* parent, const QString& caption, const QString& text);
    // The same without an icon.
    static void plain(QWidget* parent, const QString& caption, const QString& text);
    // A warning no one asked for (a failed save, a port that went away): shown without a modal
    // loop and without holding the window, so that the event loop and remote requests go on.
    // It does not count for isOpen().
    static void notice(QWidget* parent, const QString& caption, const QString& text);
    // OK and Cancel; true for OK.
    static bool confirm(QWidget* parent, const QString& caption, const QString& text);

    // Yes and No without blocking: answered(true) for Yes once the box is closed, or at once
    // while auto-answering. For questions at start-up, which must not hold the program up.
    static void ask(
        QWidget* parent, const QString& caption, const QString& text, const std::function<void(bool)>& answered);

    // A line of text; empty when cancelled.
    static QString askText(QWidget* parent, const QString& caption, const QString& prompt);

    // True while a box the operator's action opened waits for its answer (its own event loop
    // runs meanwhile); safe to ask from any thread.
    static bool isOpen() { return s_open > 0; }

    // Test seam: record instead of showing, answering confirmations with `answer` and text
    // questions with `text`.
    static void setAutoAnswer(bool enabled, bool answer = true, const QString& text = {});
    // The texts shown since the last call (only while auto-answering).
    static QStringList takeShown();

private:
    static bool s_auto;
    static bool s_answer;
    static QString s_text;
    static QStringList s_shown;
    static std::atomic<int> s_open;
};

} // namespace tessara::gui
