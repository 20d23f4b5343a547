// tessara-ctl set-password: sets the administrator password, which the program itself can
// only change when one is set already. set-token: the token that control over TCP asks for.

#include "cli/clicommon.h"

#include "core/files/settings.h"
#include "core/system/adminpassword.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace tessara::cli {

namespace {

// Far more than any password of six bytes; a longer line is cut there and then refused.
constexpr std::size_t kMaxLine = 256;

// Turns the terminal's echo off for as long as it lives.
class NoEcho {
public:
    NoEcho()
    {
        m_active = ::tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    ~NoEcho()
    {
        if (m_active)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

std::optional<QString> readLine()
{
    std::string line;
    if (!std::getline(std::cin, line) && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    line.resize(std::min(line.size(), kMaxLine));
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

std::optional<QString> readHidden(const char* prompt)
{
    // Echo goes off before the prompt: whatever is typed after the prompt stays unseen.
    const NoEcho quiet;
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    std::optional<QString> line = readLine();
    std::fputs("\n", stderr);
    return line;
}

// Twice without echo from a terminal, once from anything else (a pipe, a file).
QString secretOrThrow(const char* prompt, const QString& what)
{
    if (!::isatty(STDIN_FILENO)) {
        const std::optional<QString> line = readLine();
        if (!line)
            throw UsageError(QStringLiteral("no %1 on standard input").arg(what));
        return *line;
    }
    const std::optional<QString> first = readHidden(prompt);
    const std::optional<QString> second = readHidden("Again: ");
    if (!first || !second)
        throw UsageError(QStringLiteral("no %1 given").arg(what));
    if (*first != *second)
        throw UsageError(QStringLiteral("the two entries differ; nothing was changed"));
    return *first;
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
