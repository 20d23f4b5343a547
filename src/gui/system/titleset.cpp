/*
 * Edits and stores the program title, the company's web address and the logo picture. Controls are
 * built once, get their texts from applyLanguage(), and are refilled from the session's settings
 * by FormShow(). There is no common save step: the title, the address and the logo each have a
 * button that commits at once. The logo takes two steps joined by m_chosenPath: loading previews a
 * picture, and taking it copies the file and stores the name of the copy.
 */
#include "gui/system/titleset.h"

#include "gui/system/titlesettexts.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/named.h"

#include "core/system/titlelogo.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tessara::gui {

namespace {

using files::Setting;

// The line edit cuts longer text to this, loaded text included, so a stored title of 60 characters
// appears as its first 50 and goes back that way when stored.
constexpr int kTitleLength = 50;
constexpr QSize kPreviewSize{223, 143};

// A group with an edit and, when given, its button.
QGroupBox* editGroup(const char* name, QLineEdit* edit, QPushButton* button)
{
    auto* group = named<QGroupBox>(name);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(edit, 1);
    if (button != nullptr)
        layout->addWidget(button);
    return group;
}

} // namespace

TFormTitlSet::TFormTitlSet(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
    , m_choosePicture([this](QWidget* /*parent*/) { return choosePictureFile(); })
{
    setObjectName(QStringLiteral("FormTitlSet"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    buildControls();
}

void TFormTitlSet::buildControls()
{
    m_title = named<QLineEdit>("Edit_Soft_Title");
    m_title->setMaxLength(kTitleLength);
    auto* storeTitle = named<QPushButton>("Button1");
    m_company = named<QLineEdit>("Edit_User_Name");
    auto* companyGroup = editGroup("GroupBox2", m_company, nullptr);
    // The company name is for display here: no handler stores it, so its group is disabled.
    companyGroup->setEnabled(false);
    m_website = named<QLineEdit>("Edit_User_Web_Addr");
    auto* storeWebsite = named<QPushButton>("Button4");

    auto* logoGroup = named<QGroupBox>("GroupBox3");
    auto* logoLayout = new QGridLayout(logoGroup);
    m_preview = named<QLabel>("Image_logo_set");
    m_preview->setFixedSize(kPreviewSize);
    // The picture is stretched to fill the label without keeping its proportions, so a square logo
    // looks wider than high here.
    m_preview->setScaledContents(true);
    m_preview->setFrameShape(QFrame::StyledPanel);
    auto* load = named<QPushButton>("logo_load");
    auto* take = named<QPushButton>("logo_ok");
    logoLayout->addWidget(m_preview, 0, 0, 3, 1);
    logoLayout->addWidget(load, 0, 1);
    logoLayout->addWidget(take, 1, 1);

    auto* exit = named<QPushButton>("Button3");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editGroup("GroupBox1", m_title, storeTitle));
    layout->addWidget(companyGroup);
    layout->addWidget(editGroup("GroupBox4", m_website, storeWebsite));
    layout->addWidget(logoGroup);
    layout->addWidget(exit, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Push buttons in a dialog are auto-default, so Return in an edit would also press one of
    // them, besides running the handler connected below.
    for (QPushButton* button : {storeTitle, storeWebsite, load, take, exit})
        button->setAutoDefault(false);
    connect(m_title, &QLineEdit::returnPressed, this, &TFormTitlSet::Button1Click);
    connect(m_website, &QLineEdit::returnPressed, this, &TFormTitlSet::Button4Click);
    connect(storeTitle, &QPushButton::clicked, this, &TFormTitlSet::Button1Click);
    connect(storeWebsite, &QPushButton::clicked, this, &TFormTitlSet::Button4Click);
    connect(load, &QPushButton::clicked, this, &TFormTitlSet::logo_loadClick);
    connect(take, &QPushButton::clicked, this, &TFormTitlSet::logo_okClick);
    // Hiding keeps the object and with it m_chosenPath, so a picture loaded but not yet taken can
    // still be taken later.
    connect(exit, &QPushButton::clicked, this, &QWidget::hide);
}

// applyTexts() must run first, since the edits borrow the translated group titles as accessible
// names. findChild() gives null for an unknown name, so these three names have to agree with
// buildControls().
void TFormTitlSet::applyLanguage(int language)
{
    setWindowTitle(titlesettexts::kCaption.text(language));
    applyTexts(this, titlesettexts::kControls, language);
    for (auto [group, edit] :
        {std::pair{"GroupBox1", m_title}, std::pair{"GroupBox2", m_company}, std::pair{"GroupBox4", m_website}})
        edit->setAccessibleName(findChild<QGroupBox*>(QString::fromLatin1(group))->title());
    m_preview->setAccessibleName(titlesettexts::kPreview.text(language));
}

// Text typed but not stored is replaced by the stored values.
void TFormTitlSet::FormShow()
{
    const int language = m_session.language();
    const files::Settings& settings = m_session.settings();
    m_title->setText(settings.text(language == Chinese ? Setting::Title : Setting::TitleEnglish));
    // This window names an unnamed company after the program, as start-up does not.
    m_company->setText(
        settings.isDefault(Setting::Company) ? QStringLiteral("Tessara Control") : settings.text(Setting::Company));
    m_website->setText(settings.text(Setting::CompanyWebsite));
    const QString logo = system::logoPath(m_session.dataDir(), settings.text(Setting::UserLogo));
    // A picture chosen in this run stays in the preview, even after it has been taken. A missing
    // logo file leaves the preview as it was.
    if (m_chosenPath.isEmpty() && QFileInfo(logo).isFile())
        m_preview->setPixmap(QPixmap(logo));
    adjustSize();
}

// The desktop's Pictures folder when it has one, else home; never the working directory.
QString TFormTitlSet::pictureFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

// Builds the filter from the formats Qt can read, in the form "Pictures (*.jpg *.png)". Cancelling
// gives an empty path, which logo_loadClick() takes as no choice.
QString TFormTitlSet::choosePictureFile()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const int language = m_session.language();
    return QFileDialog::getOpenFileName(this, titlesettexts::kPictureDialog.text(language), pictureFolder(),
        QStringLiteral("%1 (%2)").arg(titlesettexts::kPictures.text(language), patterns.join(QLatin1Char(' '))));
}

// Both titles get the same text in one commit, so storing under one language also replaces the
// title of the other. titleStored goes out before the commit, so it does not depend on the result
// handed to checkWritten().
void TFormTitlSet::Button1Click()
{
    const QString title = m_title->text();
    Q_EMIT titleStored(title);
    m_session.checkWritten(
        m_session.settings().edit().set(Setting::Title, title).set(Setting::TitleEnglish, title).commit());
}

// Only an address a click on the logo will open is stored; an empty one clears it.
void TFormTitlSet::Button4Click()
{
    const QString address = m_website->text();
    // A refused address stays in the edit to be corrected, and the stored one is unchanged.
    if (!address.trimmed().isEmpty() && !system::isWebAddress(address)) {
        const int language = m_session.language();
        MessageBox::information(
            this, commontexts::kWarning.text(language), titlesettexts::kNotAWebAddress.text(language));
        return;
    }
    m_session.checkWritten(m_session.settings().edit().set(Setting::CompanyWebsite, address).commit());
}

// A file the picture loader cannot read is not taken as the choice.
void TFormTitlSet::logo_loadClick()
{
    const QString path = m_choosePicture(this);
    if (path.isEmpty())
        return;
    const QPixmap picture(path);
    if (picture.isNull())
        return;
    m_preview->setPixmap(picture);
    m_chosenPath = path;
}

// Does nothing until a picture has been loaded in this run. The setting gets the name copyLogo()
// returns, while logoTaken carries the path the user chose.
void TFormTitlSet::logo_okClick()
{
    if (m_chosenPath.isEmpty())
        return;
    const QString name = system::copyLogo(m_session.dataDir(), m_chosenPath);
    Q_EMIT logoTaken(m_chosenPath);
    m_session.checkWritten(m_session.settings().edit().set(Setting::UserLogo, name).commit());
}

} // namespace tessara::gui
