#include "gui/system/aboutbox.h"

#include "gui/system/abouttexts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tessara::gui {

namespace {
constexpr QSize kClientSize{428, 102};
constexpr int kEmblemSize = 64;
} // namespace

TFormAbout::TFormAbout(session::Session& session, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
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

void TFormAbout::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFormAbout::FormShow()
{
    const int language = m_session.language();
    setWindowTitle(abouttexts::kCaption.text(language));
    applyTexts(this, abouttexts::controls(), language);
    auto* close = findChild<QPushButton*>(QStringLiteral("ButtonClose"));
    close->setAccessibleName(close->text());
    findChild<QLabel*>(QStringLiteral("Image1"))->setAccessibleName(abouttexts::kEmblem.text(language));
    move((parentWidget() ? parentWidget()->frameGeometry() : geometry()).center()
        - QRect(QPoint(), frameGeometry().size()).center());
}

} // namespace tessara::gui
