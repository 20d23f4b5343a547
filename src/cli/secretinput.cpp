#include "cli/secretinput.h"

#include "cli/clicommon.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace tessara::cli {

namespace {

// Far more than any password (at most 128 characters, 512 bytes); a longer line is cut just
// past this, so that it is still too long and refused.
constexpr std::size_t kMaxLine = 1024;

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
    line.resize(std::min(line.size(), kMaxLine + 1));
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

} // namespace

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

} // namespace tessara::cli
