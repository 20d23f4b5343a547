#include "gui/app/defaultlogo.h"

#include "core/files/atomicfile.h"
#include "core/files/datadir.h"
#include "core/files/settingsindex.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace tessara::gui {

namespace {
// Twice the size the logo is shown at, so that it stays sharp on a high-density screen.
constexpr QSize kLogoPixels{494, 252};

QByteArray renderedLogo()
{
    QSvgRenderer drawing(QStringLiteral(":/icons/logo.svg"));
    QImage image(kLogoPixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawing.render(&painter);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}
} // namespace

bool provideDefaultLogo(const files::DataDir& dataDir)
{
    const std::string_view name = files::entryOf(files::Setting::UserLogo).fallback;
    const QString path
        = QDir(dataDir.logoFolder()).filePath(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    // QFileInfo::exists() is false for a dangling link, which is still the user's.
    if (QFileInfo::exists(dataDir.settingsFile()) || QFileInfo(path).isSymLink() || QFileInfo::exists(path))
        return false;
    const QByteArray png = renderedLogo();
    return !png.isEmpty() && files::replaceFile(path, png);
}

} // namespace tessara::gui
