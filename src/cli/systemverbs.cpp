// tessara-ctl set-password: sets the administrator password, which the program itself can
// only change when one is set already. set-token: the token that control over TCP asks for.
// Each leaves a row in the audit log naming the key it changed.

#include "cli/clicommon.h"
#include "cli/secretinput.h"

#include "core/files/settings.h"
#include "core/system/adminpassword.h"
#include "core/users/userstore.h"

#include <functional>

namespace tessara::cli {

namespace {

// Loads the settings, makes the change (which answers what to print, or nothing when its write
// failed) and writes the audit row of each write of the file: the keys, never the secret. A log
// that is required ([Audit] Required=1) and cannot be written refuses the change first.
int changeSettings(
    const QString& verb, const files::DataDir& data, const std::function<QString(files::Settings&)>& change)
{
    files::Settings settings(data.settingsFile());
    if (!settings.load()) {
        printError(QStringLiteral("tessara-ctl %1: cannot read %2").arg(verb, settings.error()));
        return ExitPortError;
    }
    users::UserStore store(data, settings);
    users::AuditLog& audit = store.audit();
    if (audit.refusesUnlogged()) {
        printError(QStringLiteral("tessara-ctl %1: refused: the audit log is required ([Audit] Required=1) and "
                                  "cannot be written: %2")
                       .arg(verb, audit.error()));
        return ExitPortError;
    }
    settings.setWriteObserver([&](const files::SettingsWrite& write) {
        users::AuditRow row = users::settingsRow(write);
        row.user = users::desktopUser();
        row.channel = users::Channel::CommandLine;
        if (!audit.append(row))
            printError(QStringLiteral("tessara-ctl %1: not in the audit log: %2").arg(verb, audit.error()));
    });
    const QString done = change(settings);
    settings.setWriteObserver({});
    if (done.isEmpty()) {
        printError(QStringLiteral("tessara-ctl %1: cannot write %2").arg(verb, settings.error()));
        return ExitPortError;
    }
    printLine(done);
    return ExitOk;
}

int runSetPassword(const QStringList& arguments)
{
    QCommandLineParser parser;
    addDataDirOption(parser);
    parseOrThrow(parser, QStringLiteral("set-password"), arguments);
    positionals(parser, 0, QStringLiteral("no arguments"));
    const files::DataDir data = dataDirOrThrow(parser);
    const QString password = secretOrThrow("New administrator password: ", QStringLiteral("password"));
    if (!system::isValidPassword(password)) {
        throw UsageError(
            QStringLiteral("the password must be six bytes long: six letters or digits, or three Chinese characters"));
    }
    return changeSettings(QStringLiteral("set-password"), data, [&password](files::Settings& settings) {
        if (!system::storeAdminPassword(settings, password))
            return QString();
        return QStringLiteral("administrator password set in ") + settings.filePath();
    });
}

// Long enough that guessing it over the network is hopeless; kept as a salted hash only.
constexpr qsizetype kMinTokenLength = 16;

int runSetToken(const QStringList& arguments)
{
    QCommandLineParser parser;
    addDataDirOption(parser);
    parseOrThrow(parser, QStringLiteral("set-token"), arguments);
    positionals(parser, 0, QStringLiteral("no arguments"));
    const files::DataDir data = dataDirOrThrow(parser);
    const QString token = secretOrThrow("New control token: ", QStringLiteral("token"));
    if (token.size() < kMinTokenLength || token.trimmed() != token)
        throw UsageError(QStringLiteral("the token must be at least %1 characters, without spaces at its ends")
                             .arg(kMinTokenLength));
    return changeSettings(QStringLiteral("set-token"), data, [&token](files::Settings& settings) {
        const QString hash = system::hashPassword(token);
        if (hash.isEmpty() || !settings.edit().set(files::Setting::ControlToken, hash).commit())
            return QString();
        return QStringLiteral("control token set in %1; the program takes it at its next start")
            .arg(settings.filePath());
    });
}

} // namespace

std::vector<Verb> systemVerbs()
{
    return {{QStringLiteral("set-password"), QStringLiteral("set-password [--data-dir DIR]"), runSetPassword},
        {QStringLiteral("set-token"), QStringLiteral("set-token [--data-dir DIR]"), runSetToken}};
}

} // namespace tessara::cli
