// tessara-ctl's argument handling on any argument list (one argument a line). Nothing is sent:
// a list naming --send is passed over, and set-password, which reads the terminal, is left out.

#include "cli/clicommon.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>

using namespace tessara::cli;

namespace {

std::vector<Verb> allVerbs()
{
    std::vector<Verb> verbs;
    for (auto&& group : {linkVerbs(), fileVerbs(), matrixVerbs()})
        verbs.insert(verbs.end(), group.begin(), group.end());
    return verbs;
}

bool namesSend(const QString& argument)
{
    QString name = argument;
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    return argument.startsWith(QLatin1Char('-')) && name.section(QLatin1Char('='), 0, 0) == QLatin1String("send");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "tessara-ctl";
    static char* argv[] = {name, nullptr};
    static const QCoreApplication app(argc, argv);
    static const std::vector<Verb> verbs = allVerbs();

    QStringList arguments
        = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split(QLatin1Char('\n'));
    if (arguments.isEmpty() || std::any_of(arguments.begin(), arguments.end(), namesSend))
        return 0;
    const QString verb = arguments.takeFirst();
    for (const Verb& candidate : verbs) {
        if (candidate.name != verb)
            continue;
        try {
            candidate.run(arguments);
        } catch (const UsageError&) {
        } catch (const HelpRequested&) {
        }
    }
    flushOutput();
    return 0;
}
