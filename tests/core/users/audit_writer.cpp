// Writes audit rows to the database given: "loop" writes rows 1, 2, ... for ever and prints
// each number once its row is committed; "once" writes one row and prints whether the log is
// on and, when not, why.

#include "support/auditrows.h"

#include "core/users/auditlog.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace tessara;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    users::Database database(args.at(1));
    users::AuditLog log(database, {});
    if (args.at(2) == QLatin1String("once")) {
        const bool written = log.append(test::numberedRow(1));
        std::printf("written=%d logging=%d\n%s\n", written, log.isLogging(), qPrintable(log.error()));
        return 0;
    }
    for (int n = 1;; ++n) {
        if (!log.append(test::numberedRow(n)))
            return 1;
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}
