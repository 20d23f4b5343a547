/*
 * Builds a small fixed-size, non-modal window with an emblem, the version line and a close button,
 * which hides the window and leaves it ready to be shown again. The constructor gives the children
 * object names, and applyLanguage finds them again by those names, so a renamed child must be
 * renamed there and in the text table too.
 */
#include "gui/system/aboutbox.h"

#include "gui/system/abouttexts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessara::gui {

namespace {
constexpr QSize kClientSize{428, 102};
constexpr int kEmblemSize = 64;
} // namespace

TFormAbout::TFormAbout(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    auto* emblem = new QLabel;
    emblem->setObjectName(QStringLiteral("Image1"));
    emblem->setPixmap(QIcon(QStringLiteral(":/icons/emblem.svg")).pixmap(kEmblemSize, kEmblemSize));
    auto* version = new QLabel(versionText());
    version->setObjectName(QStringLiteral("LabelVersion"));
    auto* close = new QPushButton;
    close->setObjectName(QStringLiteral("ButtonClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    auto* right = new QVBoxLayout;
    right->addWidget(version);
    right->addWidget(close, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(emblem);
    layout->addLayout(right, 1);
    setFixedSize(kClientSize);
}

QString TFormAbout::versionText()
{
    return QStringLiteral("Tessara Control System V") + QStringLiteral(TESSARA_VERSION);
}

void TFormAbout::applyLanguage(int language)
{
    setWindowTitle(abouttexts::kCaption.text(language));
    applyTexts(this, abouttexts::kControls, language);
    // Read only after applyTexts has set the caption, so that the accessible name is in the new
    // language. The lookups are used unchecked and rely on the constructor's names.
    auto* close = findChild<QPushButton*>(QStringLiteral("ButtonClose"));
    close->setAccessibleName(close->text());
    findChild<QLabel*>(QStringLiteral("Image1"))->setAccessibleName(abouttexts::kEmblem.text(language));
}

} // namespace tessara::gui
