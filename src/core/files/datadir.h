#pragma once

// The data directory: the one folder every file of the program is read from and written to,
// so nothing depends on the process's current directory.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tessara::files {

class DataDir {
public:
    explicit DataDir(QString path);

    // explicitPath (--data-dir) when given; else programFolder when it holds MWS_Cfg.ini (a
    // portable copy, as Windows users keep it); else $XDG_CONFIG_HOME/tessara, or
    // ~/.config/tessara when that variable is unset or not an absolute path. Creates nothing:
    // the first write makes the folder.
    static DataDir resolve(const QString& explicitPath, const QString& programFolder);

    [[nodiscard]] const QString& path() const { return m_path; }
    [[nodiscard]] QString settingsFile() const; // MWS_Cfg.ini
    [[nodiscard]] QString sceneStore() const;   // tessara.senses
    [[nodiscard]] QString logoFolder() const;   // UserLogo
    [[nodiscard]] QString rollFolder() const;   // roll

    // Why the settings file or the scene store could not be saved here (a read-only folder,
    // file or file system, or something there that is not a regular file), one line each,
    // or an empty list when both can be. For the start-up note and the exit report.
    [[nodiscard]] QStringList writeProblems() const;

    // Removes the temporary files that saves of the settings file and the scene store killed
    // before they finished left here, those last changed before `before` (the program's start),
    // and logs each. Returns the paths removed.
    QStringList removeStaleTemporaries(const QDateTime& before) const;

private:
    QString m_path;
};

} // namespace tessara::files
