// tessara-ctl user, token and audit: the people and programs that may use the program (a
// user's role can change, but one administrator always stays), and the log of what each did.
// Every change and every look writes its row to the audit log, on the channel "command line"
// under the desktop user's name.

#include "cli/clicommon.h"
#include "cli/secretinput.h"

#include "core/files/settings.h"
#include "core/users/userstore.h"

#include <QDateTime>

#include <memory>

namespace tessara::cli {

namespace {

const QString kRoleOption = QStringLiteral("role");
const QString kSinceOption = QStringLiteral("since");
const QString kUserOption = QStringLiteral("user");
const QString kJsonOption = QStringLiteral("json");
const QString kCsvOption = QStringLiteral("csv");

// The data directory's settings and what tessara.db holds, opened for one verb.
struct Store {
    // Members are built in the order they are declared, whatever the order written here. users is
    // made from the settings member, not from the moved-from parameter, and the three references
    // are asked of users, so settings and users must stay declared first, in that order.
    Store(files::Settings loaded, const files::DataDir& data)
        : settings(std::move(loaded))
        , users(data, settings)
        , database(users.database())
        , accounts(users.accounts())
        , audit(users.audit())
    {
    }
    files::Settings settings;
    users::UserStore users;
    users::Database& database;
    users::Accounts& accounts;
    users::AuditLog& audit;
};

// The store, or nothing after naming why it cannot be used (exit 1). A store whose log is off
// only warns, unless [Audit] Required=1 refuses what would go unlogged.
std::unique_ptr<Store> openStore(const QString& verb, const QCommandLineParser& parser)
{
    // The steps run from the file up: settings, database, audit log. Each failure prints its own
    // message and stops, so a verb gets a store whose settings are loaded and whose database is
    // open.
    const files::DataDir data = dataDirOrThrow(parser);
    files::Settings settings(data.settingsFile());
    if (!settings.load()) {
        printError(QStringLiteral("tessara-ctl %1: cannot read %2").arg(verb, settings.error()));
        return nullptr;
    }
    auto store = std::make_unique<Store>(std::move(settings), data);
    if (!store->database.isOpen()) {
        printError(QStringLiteral("tessara-ctl %1: cannot use %2").arg(verb, store->database.error()));
        return nullptr;
    }
    // Asked before the verb reads or changes anything, so a required log that cannot be written
    // stops lists as well as changes. It stands ahead of the warning below, so a refusal prints
    // one message, not two.
    if (store->audit.refusesUnlogged()) {
        printError(QStringLiteral("tessara-ctl %1: refused: the audit log is required ([Audit] Required=1) and "
                                  "cannot be written: %2")
                       .arg(verb, store->audit.error()));
        return nullptr;
    }
    if (!store->audit.isLogging())
        printError(QStringLiteral("tessara-ctl %1: the audit log is off: %2").arg(verb, store->audit.error()));
    return store;
}

// Writes the row; a row that could not be written is said, never silently lost.
void logRow(Store& store, const QString& verb, const QString& request, users::Result result, const QString& reason = {})
{
    // A failed append is reported but changes no exit code: when finish calls this, the change has
    // already been made or refused.
    users::AuditRow row;
    row.user = users::desktopUser();
    row.channel = users::Channel::CommandLine;
    row.request = request;
    row.result = result;
    row.reason = reason;
    if (!store.audit.append(row))
        printError(QStringLiteral("tessara-ctl %1: not in the audit log: %2").arg(verb, store.audit.error()));
}

// Ends a change: its row, then the answer; the exit code says whose fault a refusal was.
int finish(
    Store& store, const QString& verb, const QString& request, bool done, const QString& problem, const QString& answer)
{
    // The error text tells the two kinds of failure apart. If the problem is the very text the
    // database reports, the file is at fault: the row says Failed and the exit code is
    // ExitPortError. With other text the request is at fault: Refused and ExitUsage. The verdict
    // is fixed before logRow runs, so writing the row cannot alter it.
    const bool fileProblem = !done && problem == store.database.error();
    logRow(store, verb, request,
        done ? users::Result::Done : (fileProblem ? users::Result::Failed : users::Result::Refused), problem);
    if (!done) {
        printError(QStringLiteral("tessara-ctl %1: %2").arg(verb, problem));
        return fileProblem ? ExitPortError : ExitUsage;
    }
    printLine(answer);
    return ExitOk;
}

// Both callers ask for the role before they open the store, so a missing or unknown role ends as a
// usage error with no audit row.
users::Role roleOrThrow(const QCommandLineParser& parser)
{
    if (!parser.isSet(kRoleOption))
        throw UsageError(QStringLiteral("--role viewer|operator|administrator is needed"));
    const std::optional<users::Role> role = users::roleFromName(parser.value(kRoleOption));
    if (!role)
        throw UsageError(
            QStringLiteral("--role: \"%1\" is none of viewer, operator, administrator").arg(parser.value(kRoleOption)));
    return *role;
}

// Cuts to the minute, in the machine's time zone: a moment 59 seconds past 12:34 still prints as
// 12:34.
QString localTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Two checks in turn: on a terminal secretOrThrow compares the two entries, then the account rules
// judge the text. Either one throws, so callers get only a password that passed both, and a
// rejected one leaves before finish could write a row.
QString newPasswordOrThrow(const QString& name)
{
    // The prompt's byte array is a temporary that lives until this whole statement ends, so the
    // pointer holds for the length of the call.
    const QString password = secretOrThrow(
        QStringLiteral("Password for %1: ").arg(name).toLocal8Bit().constData(), QStringLiteral("password"));
    if (const QString problem = users::Accounts::passwordProblem(password); !problem.isEmpty())
        throw UsageError(problem);
    return password;
}

// The first word picks the action. list is complete in itself; the other four share the checks of
// name and role, then the store, and split up after that. Name and role are judged before the
// store is opened, and each change ends in finish.
int runUser(const QStringList& arguments)
{
    const QString verb = QStringLiteral("user");
    QCommandLineParser parser;
    addDataDirOption(parser);
    parser.addOption(
        {kRoleOption, QStringLiteral("viewer, operator or administrator (add, role)."), QStringLiteral("R")});
    parseOrThrow(parser, verb, arguments);
    const QStringList words = parser.positionalArguments();
    // value(0) gives an empty string when no word was typed, so a bare "user" reaches the
    // "expected add, remove..." error instead of reading past the end of the list.
    const QString action = words.value(0);
    if (action == QLatin1String("list")) {
        positionals(parser, 1, QStringLiteral("user list"));
        const std::unique_ptr<Store> store = openStore(verb, parser);
        if (!store)
            return ExitPortError;
        const std::vector<users::UserInfo> all = store->accounts.users();
        // Lists log directly, without finish: there is no refusal to judge and no single answer
        // line. The row is written once the users are read and before they are printed.
        logRow(*store, verb, QStringLiteral("user list"), users::Result::Done);
        if (all.empty())
            printLine(
                QStringLiteral("no users: the settings file's administrator password logs in as the administrator"));
        for (const users::UserInfo& user : all) {
            printLine(
                QStringLiteral("%1\t%2\tcreated %3\tpassword set %4")
                    .arg(user.name, users::roleName(user.role), localTime(user.createdMs), localTime(user.changedMs)));
        }
        return ExitOk;
    }
    if (!QStringList{QStringLiteral("add"), QStringLiteral("remove"), QStringLiteral("passwd"), QStringLiteral("role")}
             .contains(action))
        throw UsageError(QStringLiteral("expected add, remove, list, passwd or role"));
    // at(1) needs both the action and NAME to be there, which is the count of two given to
    // positionals.
    const QString name = positionals(parser, 2, QStringLiteral("user %1 NAME").arg(action)).at(1);
    if (const QString problem = users::Accounts::nameProblem(name); !problem.isEmpty())
        throw UsageError(problem);
    const bool adding = action == QLatin1String("add");
    const bool withRole = adding || action == QLatin1String("role");
    // For remove and passwd the role is a mere filler that no later line reads.
    const users::Role role = withRole ? roleOrThrow(parser) : users::Role::Viewer;
    // Refused rather than ignored: "user passwd NAME --role operator" would otherwise look like a
    // change of role.
    if (!withRole && parser.isSet(kRoleOption))
        throw UsageError(QStringLiteral("--role goes with user add and user role only"));
    const std::unique_ptr<Store> store = openStore(verb, parser);
    if (!store)
        return ExitPortError;
    QString problem;
    if (action == QLatin1String("role")) {
        const bool done = store->accounts.setRole(name, role, &problem);
        return finish(*store, verb, QStringLiteral("user role %1 --role %2").arg(name, users::roleName(role)), done,
            problem, QStringLiteral("user %1 is now %2").arg(name, users::roleName(role)));
    }
    if (action == QLatin1String("remove")) {
        const bool done = store->accounts.removeUser(name, &problem);
        return finish(*store, verb, QStringLiteral("user remove %1").arg(name), done, problem,
            QStringLiteral("user %1 removed").arg(name));
    }
    // Only add and passwd get here. The password is asked for after the store has opened, so
    // nobody types one for a store that cannot be used. It goes into the accounts call and stays
    // out of the request text.
    const QString password = newPasswordOrThrow(name);
    if (adding) {
        const bool done = store->accounts.addUser(name, role, password, &problem);
        return finish(*store, verb, QStringLiteral("user add %1 --role %2").arg(name, users::roleName(role)), done,
            problem, QStringLiteral("user %1 added as %2").arg(name, users::roleName(role)));
    }
    const bool done = store->accounts.setPassword(name, password, &problem);
    return finish(*store, verb, QStringLiteral("user passwd %1").arg(name), done, problem,
        QStringLiteral("password of %1 changed").arg(name));
}

// Works like runUser, except that a new token is not typed in: addToken hands it back and finish
// prints it as the answer. The request text carries only the name and role, so the token stays out
// of it.
int runToken(const QStringList& arguments)
{
    const QString verb = QStringLiteral("token");
    QCommandLineParser parser;
    addDataDirOption(parser);
    parser.addOption({kRoleOption, QStringLiteral("viewer, operator or administrator (add)."), QStringLiteral("R")});
    parseOrThrow(parser, verb, arguments);
    const QString action = parser.positionalArguments().value(0);
    if (action == QLatin1String("list")) {
        positionals(parser, 1, QStringLiteral("token list"));
        const std::unique_ptr<Store> store = openStore(verb, parser);
        if (!store)
            return ExitPortError;
        const std::vector<users::TokenInfo> all = store->accounts.tokens();
        logRow(*store, verb, QStringLiteral("token list"), users::Result::Done);
        if (all.empty())
            printLine(QStringLiteral("no tokens"));
        for (const users::TokenInfo& token : all) {
            // A token kept in the settings file shows that in place of a creation time, and a dash
            // in place of its last use. "never used" is for the others, when lastUsedMs is empty.
            const QString created = token.inSettingsFile ? QStringLiteral("in the settings file")
                                                         : QStringLiteral("created ") + localTime(token.createdMs);
            const QString used = token.lastUsedMs ? QStringLiteral("last used ") + localTime(*token.lastUsedMs)
                                                  : QStringLiteral("never used");
            printLine(QStringLiteral("%1\t%2\t%3\t%4")
                          .arg(token.name, users::roleName(token.role), created,
                              token.inSettingsFile ? QStringLiteral("-") : used));
        }
        return ExitOk;
    }
    if (action != QLatin1String("add") && action != QLatin1String("revoke"))
        throw UsageError(QStringLiteral("expected add, list or revoke"));
    const QString name = positionals(parser, 2, QStringLiteral("token %1 NAME").arg(action)).at(1);
    if (action == QLatin1String("revoke")) {
        if (parser.isSet(kRoleOption))
            throw UsageError(QStringLiteral("--role goes with token add only"));
        const std::unique_ptr<Store> store = openStore(verb, parser);
        if (!store)
            return ExitPortError;
        QString problem;
        const bool done = store->accounts.revokeToken(name, &problem);
        return finish(*store, verb, QStringLiteral("token revoke %1").arg(name), done, problem,
            QStringLiteral("token %1 revoked").arg(name));
    }
    const users::Role role = roleOrThrow(parser);
    const std::unique_ptr<Store> store = openStore(verb, parser);
    if (!store)
        return ExitPortError;
    QString problem;
    // Holds the token on success and nothing on failure, so has_value() serves as finish's done
    // flag.
    const std::optional<QString> token = store->accounts.addToken(name, role, &problem);
    const QString request = QStringLiteral("token add %1 --role %2").arg(name, users::roleName(role));
    const int exitCode = finish(*store, verb, request, token.has_value(), problem, token.value_or(QString()));
    // The notice is a separate error line, so the answer line printed by finish is the bare token.
    if (token) {
        printError(QStringLiteral("tessara-ctl token: this is the only time the token of %1 (%2) is shown; only its "
                                  "hash is kept")
                       .arg(name, users::roleName(role)));
    }
    return exitCode;
}

// An ISO 8601 date (the start of that day, local time) or date and time (local unless it names
// its offset).
qint64 sinceOrThrow(const QString& text)
{
    // startOfDay gives the first moment of the day even where a clock change skips midnight.
    if (const QDate date = QDate::fromString(text, Qt::ISODate); date.isValid())
        return date.startOfDay().toMSecsSinceEpoch();
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        throw UsageError(QStringLiteral("--since: \"%1\" is no date (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS])").arg(text));
    return moment.toMSecsSinceEpoch();
}

int runAudit(const QStringList& arguments)
{
    const QString verb = QStringLiteral("audit");
    QCommandLineParser parser;
    addDataDirOption(parser);
    parser.addOptions({
        {kSinceOption, QStringLiteral("Rows from this date or time on (local time)."), QStringLiteral("DATE")},
        {kUserOption, QStringLiteral("Rows of this user or token only."), QStringLiteral("NAME")},
        {kJsonOption, QStringLiteral("Print a JSON array.")},
        {kCsvOption, QStringLiteral("Print CSV with a header line.")},
    });
    parseOrThrow(parser, verb, arguments);
    positionals(parser, 0, QStringLiteral("no arguments"));
    if (parser.isSet(kJsonOption) && parser.isSet(kCsvOption))
        throw UsageError(QStringLiteral("--json or --csv, not both"));
    users::AuditFilter filter;
    if (parser.isSet(kSinceOption))
        filter.sinceMs = sinceOrThrow(parser.value(kSinceOption));
    filter.user = parser.value(kUserOption);
    const std::unique_ptr<Store> store = openStore(verb, parser);
    if (!store)
        return ExitPortError;
    // The rows are read before this look is logged, so the output does not include the row it
    // causes; a later look can.
    const std::vector<users::AuditRow> rows = store->audit.rows(filter);
    // Rebuilds the request from the options that narrow the rows, as in "audit --since DATE --user
    // NAME". The output format and the data directory are left out.
    QStringList request{verb};
    for (const QString& option : {kSinceOption, kUserOption}) {
        if (parser.isSet(option))
            request << QStringLiteral("--%1 %2").arg(option, parser.value(option));
    }
    logRow(*store, verb, request.join(QLatin1Char(' ')), users::Result::Done,
        QStringLiteral("%1 rows shown").arg(rows.size()));
    if (parser.isSet(kJsonOption)) {
        printLine(QString::fromUtf8(users::auditJson(rows)).trimmed());
    } else if (parser.isSet(kCsvOption)) {
        // chopped(1) takes exactly one byte and needs at least one to be there, so this relies on
        // auditCsv closing its text with a one-byte line end.
        printLine(QString::fromUtf8(users::auditCsv(rows).chopped(1)));
    } else {
        for (const users::AuditRow& row : rows)
            printLine(users::auditLine(row));
    }
    return ExitOk;
}

} // namespace

// runTool matches the first text of each entry exactly, and the second is the usage line in the
// help, so a new action or option must be added to that text by hand.
std::vector<Verb> userVerbs()
{
    return {
        {QStringLiteral("user"), QStringLiteral("user add|remove|list|passwd|role [NAME] [--role R] [--data-dir DIR]"),
            runUser},
        {QStringLiteral("token"), QStringLiteral("token add|list|revoke [NAME] [--role R] [--data-dir DIR]"), runToken},
        {QStringLiteral("audit"), QStringLiteral("audit [--since DATE] [--user NAME] [--json|--csv] [--data-dir DIR]"),
            runAudit},
    };
}

} // namespace tessara::cli
