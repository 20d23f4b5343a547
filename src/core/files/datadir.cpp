/*
 * Chooses the program's data folder and derives the paths of its files and subfolders from it.
 * resolve settles the folder, and the path methods only join names to it without touching the
 * disk. The two methods at the end check and tidy up around the settings file and the scene store,
 * not the subfolders.
 */
#include "core/files/datadir.h"

#include "core/files/atomicfile.h"
#include "core/link/logging.h"

#include <QDir>
#include <QFileInfo>

namespace tessara::files {

namespace {
const QString kSettingsFileName = QStringLiteral("MWS_Cfg.ini");
const QString kSceneStoreName = QStringLiteral("tessara.senses");
} // namespace

DataDir::DataDir(QString path)
    : m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
{
}

DataDir DataDir::resolve(const QString& explicitPath, const QString& programFolder)
{
    // An explicit path wins even if nothing exists there yet.
    if (!explicitPath.isEmpty())
        return DataDir(explicitPath);
    if (!programFolder.isEmpty() && QFileInfo(QDir(programFolder).filePath(kSettingsFileName)).isFile())
        return DataDir(programFolder);
    // An unset variable gives an empty string, which is not absolute either and so leads to the
    // home folder.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(configHome)) // the XDG rules ignore a relative value
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return DataDir(configHome + QStringLiteral("/tessara"));
}

QString DataDir::settingsFile() const
{
    return QDir(m_path).filePath(kSettingsFileName);
}

QString DataDir::sceneStore() const
{
    return QDir(m_path).filePath(kSceneStoreName);
}

QString DataDir::logoFolder() const
{
    return QDir(m_path).filePath(QStringLiteral("UserLogo"));
}

QString DataDir::rollFolder() const
{
    return QDir(m_path).filePath(QStringLiteral("roll"));
}

QStringList DataDir::writeProblems() const
{
    QStringList problems;
    for (const QString& file : {settingsFile(), sceneStore()}) {
        const QString why = whyNotWritable(file);
        if (!why.isEmpty() && !problems.contains(why))
            problems << why; // a read-only folder is said once
    }
    return problems;
}

QStringList DataDir::removeStaleTemporaries(const QDateTime& before) const
{
    QStringList removed;
    // The files:: prefix is needed because this method hides the free function of the same name.
    for (const QString& file : {settingsFile(), sceneStore()})
        removed << files::removeStaleTemporaries(file, before);
    for (const QString& path : removed)
        qCInfo(lcFiles).noquote() << "removed" << path << "left by a save that did not finish";
    return removed;
}

} // namespace tessara::files
