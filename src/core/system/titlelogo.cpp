/*
 * Decides which logo address may be opened, keeps logo pictures inside one folder and starts the
 * rolling-text program. Every logo path is built through logoFileName(), so copying and later
 * lookup agree on the name. The token is checked for its form by rollingTextToken() before a
 * caller passes it to startRollingText().
 */
#include "core/system/titlelogo.h"

#include "core/link/logging.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace tessara::system {

bool isWebAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QString logoFileName(const QString& setting)
{
    // lastIndexOf() gives -1 for a missing separator, so "a.bmp" starts at -1 + 1 = 0 and stays
    // whole; in "C:\pics\a.bmp" the last backslash is at 7 and the name starts at 8.
    const QString name
        = setting.mid(std::max(setting.lastIndexOf(QLatin1Char('/')), setting.lastIndexOf(QLatin1Char('\\'))) + 1);
    return name == QLatin1String(".") || name == QLatin1String("..") ? QString() : name;
}

QString logoPath(const files::DataDir& dataDir, const QString& setting)
{
    return QDir(dataDir.logoFolder()).filePath(logoFileName(setting));
}

QString copyLogo(const files::DataDir& dataDir, const QString& picturePath)
{
    const QString name = logoFileName(picturePath);
    const QDir folder(dataDir.logoFolder());
    const QString target = folder.filePath(name);
    // The folder is made first because QFile::copy() creates none. A file already there stays,
    // even if its picture differs.
    if (!QFileInfo::exists(target) && !(folder.mkpath(QStringLiteral(".")) && QFile::copy(picturePath, target)))
        qCDebug(lcSystem) << "logo not copied to" << target;
    return name;
}

QString rollingTextProgram(const files::DataDir& dataDir)
{
    return QDir(dataDir.rollFolder()).filePath(QStringLiteral("roll"));
}

QString rollingTextToken(const files::Settings& settings)
{
    static const QRegularExpression form(QStringLiteral("^[a-z]{4}[0-9]{4}$"));
    const QString token = settings.text(files::Setting::RollTextToken);
    if (form.match(token).hasMatch())
        return token;
    qCDebug(lcSystem) << "rolling-text token setting is not four letters and four digits; using the default";
    // The fallback is a string_view, so its length is passed along.
    const std::string_view fallback = files::entryOf(files::Setting::RollTextToken).fallback;
    return QString::fromUtf8(fallback.data(), static_cast<qsizetype>(fallback.size()));
}

bool startRollingText(const files::DataDir& dataDir, const QString& token)
{
    const QString program = rollingTextProgram(dataDir);
    if (!QFileInfo(program).isExecutable())
        return false;
    return QProcess::startDetached(program, {token});
}

} // namespace tessara::system
