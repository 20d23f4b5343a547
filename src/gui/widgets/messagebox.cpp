/*
 * Puts up message boxes or, while auto-answering, notes their text in s_shown and answers from
 * s_answer and s_text without creating a window. The blocking functions run exec() with a Waiting
 * alive, which keeps s_open above zero for isOpen(). notice() and ask() return with their box
 * still up, so they leave s_open alone and let the box delete itself.
 */
#include "gui/widgets/messagebox.h"

#include "gui/widgets/sessiondialog.h"

#include <QLayout>

#include <QInputDialog>

namespace tessara::gui {

bool MessageBox::s_auto = false;
bool MessageBox::s_answer = true;
QString MessageBox::s_text;
QStringList MessageBox::s_shown;
// A count and not a flag, because a box's event loop can open a second one: closing that takes it
// from 2 to 1, and isOpen() stays true.
std::atomic<int> MessageBox::s_open = 0;

namespace {
// Counts the boxes that wait for an answer, for as long as it lives.
class Waiting {
public:
    explicit Waiting(std::atomic<int>& open)
        : m_open(open)
    {
        ++m_open;
    }
    ~Waiting() { --m_open; }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

private:
    std::atomic<int>& m_open;
};

// A short text would make the box narrower than its caption, which the title bar then cuts.
void fitCaption(QDialog& box)
{
    if (QLayout* layout = box.layout()) {
        // The reserved room lies inside the margins, so they come off: a caption of 300 with
        // margins of 11 on both sides needs 278.
        const QMargins margins = layout->contentsMargins();
        reserveWidth(*layout, captionWidth(box) - margins.left() - margins.right());
    }
}
} // namespace

void MessageBox::information(QWidget* parent, const QString& caption, const QString& text)
{
    if (s_auto) {
        s_shown << text;
        return;
    }
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    fitCaption(box);
    // Must live across exec(); its destructor lowers the count on the way out.
    const Waiting waiting(s_open);
    box.exec();
}

void MessageBox::plain(QWidget* parent, const QString& caption, const QString& text)
{
    if (s_auto) {
        s_shown << text;
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    fitCaption(box);
    const Waiting waiting(s_open);
    box.exec();
}

void MessageBox::notice(QWidget* parent, const QString& caption, const QString& text)
{
    if (s_auto) {
        s_shown << text;
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool MessageBox::confirm(QWidget* parent, const QString& caption, const QString& text)
{
    if (s_auto) {
        s_shown << text;
        return s_answer;
    }
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    fitCaption(box);
    const Waiting waiting(s_open);
    return box.exec() == QMessageBox::Ok;
}

void MessageBox::ask(
    QWidget* parent, const QString& caption, const QString& text, const std::function<void(bool)>& answered)
{
    if (s_auto) {
        s_shown << text;
        // Here the callback runs before ask() returns, with a real box after it; callers must cope
        // with both orders.
        answered(s_answer);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    fitCaption(*box);
    // The box is also the connection's context, so a box destroyed unanswered, say with its
    // parent, calls nothing. An end other than Yes counts as no.
    QObject::connect(box, &QMessageBox::finished, box,
        [box, answered](int) { answered(box->clickedButton() == box->button(QMessageBox::Yes)); });
    box->open();
}

QString MessageBox::askText(QWidget* parent, const QString& caption, const QString& prompt)
{
    if (s_auto) {
        s_shown << prompt;
        return s_text;
    }
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    fitCaption(dialog);
    const Waiting waiting(s_open);
    // Cancelling and accepting an empty line give the same result.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void MessageBox::setAutoAnswer(bool enabled, bool answer, const QString& text)
{
    s_auto = enabled;
    s_answer = answer;
    s_text = text;
    // Texts recorded under the former setting are dropped, so takeShown() starts afresh.
    s_shown.clear();
}

QStringList MessageBox::takeShown()
{
    QStringList shown;
    shown.swap(s_shown);
    return shown;
}

} // namespace tessara::gui
