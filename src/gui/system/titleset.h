#pragma once

// The title and logo window: the main window's title, the company's web address, and the
// logo picture, which is copied into the logo folder and shown at once. Created once with the
// main window and shown without blocking it; it stays on top and opens centred on its parent.
// The main window follows titleStored and logoTaken.

#include "gui/widgets/sessiondialog.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessara::gui {

// The class and handler names follow the behaviour tables.
class TFormTitlSet : public SessionDialog {
    Q_OBJECT
public:
    TFormTitlSet(session::Session& session, QWidget* parent);

    // Asks for a picture file; the file dialog unless a test puts its own answer here.
    using PictureChooser = std::function<QString(QWidget* parent)>;
    void setPictureChooser(PictureChooser chooser) { m_choosePicture = std::move(chooser); }
    // Where the file dialog starts: the desktop's Pictures folder, else home.
    [[nodiscard]] static QString pictureFolder();

Q_SIGNALS:
    void titleStored(const QString& title);
    // The picture at path is the logo from now on.
    void logoTaken(const QString& path);

private:
    void buildControls();
    void applyLanguage(int language) override;
    void FormShow() override;
    [[nodiscard]] QString choosePictureFile();

    void Button1Click();
    void Button4Click();
    void logo_loadClick();
    void logo_okClick();

    PictureChooser m_choosePicture;
    QString m_chosenPath; // empty until a picture is chosen in this run
    QLineEdit* m_title = nullptr;
    QLineEdit* m_company = nullptr;
    QLineEdit* m_website = nullptr;
    QLabel* m_preview = nullptr;
};

} // namespace tessara::gui
