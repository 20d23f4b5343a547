#pragma once

// A throw-away data directory with an optional settings file, so tests never touch the
// user's own files.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace tessara::test {

class TempDataDir {
public:
    TempDataDir() = default;
    explicit TempDataDir(const QByteArray& settingsText) { writeSettings(settingsText); }

    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString file(const QString& name) const { return m_dir.filePath(name); }

    // Writes MWS_Cfg.ini as given (bytes: GBK, CRLF, whatever the test needs).
    bool writeSettings(const QByteArray& text) const { return write(QStringLiteral("MWS_Cfg.ini"), text); }
    [[nodiscard]] QByteArray settingsText() const { return read(QStringLiteral("MWS_Cfg.ini")); }

    bool write(const QString& name, const QByteArray& bytes) const
    {
        QFile out(file(name));
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }
    [[nodiscard]] QByteArray read(const QString& name) const
    {
        QFile in(file(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace tessara::test
