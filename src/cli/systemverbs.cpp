// tessara-ctl set-password: sets the administrator password, which the program itself can
// only change when one is set already. set-token: the token that control over TCP asks for.

#include "cli/clicommon.h"
#include "cli/secretinput.h"

#include "core/files/settings.h"
#include "core/system/adminpassword.h"

namespace tessara::cli {

namespace {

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
    files::Settings settings(data.settingsFile());
    if (!settings.load()) {
        printError(QStringLiteral("tessara-ctl set-password: cannot read ") + settings.error());
        return ExitPortError;
    }
    if (!system::storeAdminPassword(settings, password)) {
        printError(QStringLiteral("tessara-ctl set-password: cannot write ") + settings.error());
        return ExitPortError;
    }
    printLine(QStringLiteral("administrator password set in ") + settings.filePath());
    return ExitOk;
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
    files::Settings settings(data.settingsFile());
    if (!settings.load()) {
        printError(QStringLiteral("tessara-ctl set-token: cannot read ") + settings.error());
        return ExitPortError;
    }
    const QString hash = system::hashPassword(token);
    if (hash.isEmpty() || !settings.edit().set(files::Setting::ControlToken, hash).commit()) {
        printError(QStringLiteral("tessara-ctl set-token: cannot write ") + settings.error());
        return ExitPortError;
    }
    printLine(
        QStringLiteral("control token set in %1; the program takes it at its next start").arg(settings.filePath()));
    return ExitOk;
}

} // namespace

std::vector<Verb> systemVerbs()
{
    return {{QStringLiteral("set-password"), QStringLiteral("set-password [--data-dir DIR]"), runSetPassword},
        {QStringLiteral("set-token"), QStringLiteral("set-token [--data-dir DIR]"), runSetToken}};
}

} // namespace tessara::cli
