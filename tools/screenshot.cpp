// Renders the real main window, as a fresh start shows it, into a PNG for the documentation.
// Usage: tessara-screenshot OUTPUT.png [--chinese]

#include "core/session/session.h"
#include "gui/app/unitmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {
// Stands in for the operator's own logo picture.
QImage companyLogo()
{
    QImage image(247, 126, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 247, 126);
    gradient.setColorAt(0, QColor(0x1f, 0x3a, 0x5f));
    gradient.setColorAt(1, QColor(0x3b, 0x6e, 0xa5));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), 28, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("TESSARA"));
    return image;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: tessara-screenshot OUTPUT.png [--chinese]\n";
        return 2;
    }
    QTemporaryDir dataDir;
    QFile settings(dataDir.filePath(QStringLiteral("MWS_Cfg.ini")));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    // A first start, with a logo in place.
    settings.write("[Normal]\r\nLanguage_Select=");
    settings.write(args.contains(QStringLiteral("--chinese")) ? "0" : "1");
    settings.write("\r\n");
    settings.close();
    QDir(dataDir.path()).mkpath(QStringLiteral("UserLogo"));
    if (!companyLogo().save(dataDir.filePath(QStringLiteral("UserLogo/12345")), "PNG"))
        return 1;

    tessara::session::Session session(dataDir.path());

    tessara::gui::TFormMain window(session);
    window.show();
    QTimer::singleShot(300, &app, [&] {
        const bool saved = window.grab().save(args.at(1));
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
