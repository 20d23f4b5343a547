// The audit log window over a small log: what each filter shows, the CSV export of the rows
// shown (cells a spreadsheet would run kept as text), a row opening the command monitor's lines
// of its ticket while they are kept, and no row for anyone but an administrator.

#include "gui/link/commandmonitorwindow.h"
#include "gui/users/auditwindow.h"
#include "gui/widgets/messagebox.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/tempdatadir.h"

#include "core/users/auditlog.h"
#include "core/users/database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace tessara;
using namespace Qt::StringLiterals;
using test::control;
using users::Channel;
using users::Result;

namespace {

// Drives the audit log window through its own controls and compares what the table and the status
// line show. Log fills a fresh data directory with fixed rows, then Window opens a session and an
// audit window on that directory, so the Log has to be built first and stay alive as long as the
// Window. The rows are expected oldest first, and the row numbers, tickets and times in the tests
// follow from the list in Log. The last test goes through the main window instead, because there
// the menu item has to follow the role as well.
constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kDayMs = 24 * 60 * kMinuteMs;

// Five rows written at their times (ms before now): one older than the week the window opens
// with, the others within it.
struct Log {
    // The members now and dir are initialised before this body runs, although they are declared
    // below it. The audit log reads its time from at through the lambda, so a row can be written
    // now and dated in the past. The database and the log are locals, gone before a Window opens
    // on the directory.
    Log()
    {
        users::Database database(users::Database::pathIn(files::DataDir(dir.path())));
        qint64 at = 0;
        users::AuditLog log(database, {}, [&at] { return at; });
        const auto add = [&](qint64 before, const char* user, Channel channel, const char* request, Result result,
                             int sent, int notSent, quint64 ticket, const char* reason = "") {
            // Has to come before the append, or the row would get the time of the row before it.
            at = now - before;
            log.append({0, 0, QString::fromLatin1(user), channel, QString::fromLatin1(request), result,
                QString::fromLatin1(reason), sent, notSent, ticket});
        };
        add(10 * kDayMs, "anna", Channel::Window, "Unmerge", Result::Done, 1, 0, 2);
        add(120 * kMinuteMs, "anna", Channel::Window, "Merge", Result::Done, 2, 0, 5);
        // Both the request and the reason begin with a character that can start a formula, which
        // the export test needs. Ticket 0 means that nothing was queued.
        add(60 * kMinuteMs, "script", Channel::Tcp, "=HYPERLINK(\"x\")", Result::Refused, 0, 0, 0, "-not allowed");
        // The monitor test adds no line with ticket 9, so this row stands for commands that are no
        // longer kept.
        add(30 * kMinuteMs, "schedule", Channel::Schedule, "scene recall 2", Result::Incomplete, 1, 1, 9,
            "1 port closed");
        add(10 * kMinuteMs, "bo", Channel::CommandLine, "user list", Result::Done, 0, 0, 0);
    }
    // Read once, so that the rows and the end time set in the filter test are measured from the
    // same moment.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    test::TempDataDir dir;
};

struct Window {
    explicit Window(const Log& log)
        : session(log.dir.path())
        , audit(session, nullptr)
    {
        session.load();
        session.setLanguage(session::English);
        // Set before the window is shown, since without the role the table holds no rows.
        session.setAdministrator(true);
        audit.show();
    }
    [[nodiscard]] QTableView* table() const { return control<QTableView>(audit, "auditTable"); }
    [[nodiscard]] QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < table()->model()->rowCount(); ++row)
            texts << table()->model()->index(row, column).data().toString();
        return texts;
    }
    [[nodiscard]] QString status() const { return control<QLabel>(audit, "auditStatus")->text(); }
    // ClearAndSelect drops the row chosen before, so each call acts on one row. The number counts
    // the rows shown: with the opening filter, row 0 is Merge, as Unmerge is left out.
    void choose(int row) const
    {
        table()->selectionModel()->select(
            table()->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        control<QPushButton>(audit, "auditShowCommands")->click();
    }
    // Declared before audit, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the session outlives the window.
    session::Session session;
    gui::AuditWindow audit;
};

} // namespace

class TestAuditWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and each of its data rows, so the
    // automatic answer is switched off again even when a test fails.
    void init() { gui::MessageBox::setAutoAnswer(true); }
    void cleanup() { gui::MessageBox::setAutoAnswer(false); }
    void filtersChooseTheRows_data();
    void filtersChooseTheRows();
    void exportWritesTheRowsShownAsCsv();
    void aRowOpensItsCommandsWhileTheyAreKept();
    void onlyAnAdministratorSeesRows();
};

void TestAuditWindow::filtersChooseTheRows_data()
{
    QTest::addColumn<bool>("fromOn");
    QTest::addColumn<qint64>("untilBefore"); // ms before now; 0: no end
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("channel"); // item of the choice: 0 every one
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("requests");
    const QStringList week{u"Merge"_s, u"=HYPERLINK(\"x\")"_s, u"scene recall 2"_s, u"user list"_s};
    QTest::newRow("the last week, as it opens") << true << qint64{0} << "" << 0 << 0 << week;
    QTest::newRow("everything") << false << qint64{0} << "" << 0 << 0 << QStringList{u"Unmerge"_s} + week;
    // The limit falls between the rows at 60 and 30 minutes, so those at 120 and 60 stay and those
    // at 30 and 10 go.
    QTest::newRow("until 45 minutes ago")
        << true << 45 * kMinuteMs << "" << 0 << 0 << QStringList{u"Merge"_s, u"=HYPERLINK(\"x\")"_s};
    QTest::newRow("a user in other case")
        << false << qint64{0} << "ANNA" << 0 << 0 << QStringList{u"Unmerge"_s, u"Merge"_s};
    // Item 0 sets no filter, so a channel's item is its enum value plus one; the results are
    // shifted in the same way.
    QTest::newRow("tcp") << true << qint64{0} << "" << int(Channel::Tcp) + 1 << 0
                         << QStringList{u"=HYPERLINK(\"x\")"_s};
    QTest::newRow("incomplete") << true << qint64{0} << "" << 0 << int(Result::Incomplete) + 1
                                << QStringList{u"scene recall 2"_s};
    // The user, the channel and the result are all set here, and a row has to meet all three.
    QTest::newRow("a user and a result") << false << qint64{0} << "anna" << int(Channel::Window) + 1
                                         << int(Result::Done) + 1 << QStringList{u"Unmerge"_s, u"Merge"_s};
    QTest::newRow("nobody matches") << true << qint64{0} << "carol" << 0 << 0 << QStringList{};
}

// Each filter is set from the keyboard's side: the boxes' own signals apply it.
void TestAuditWindow::filtersChooseTheRows()
{
    QFETCH(bool, fromOn);
    QFETCH(qint64, untilBefore);
    QFETCH(QString, user);
    QFETCH(int, channel);
    QFETCH(int, result);
    QFETCH(QStringList, requests);
    const Log log;
    Window w(log);
    // Checked before a control is touched: the window opens on the last week, which leaves out one
    // of the five rows.
    QCOMPARE(w.table()->model()->rowCount(), 4);
    control<QCheckBox>(w.audit, "auditFromOn")->setChecked(fromOn);
    if (untilBefore > 0) {
        control<QCheckBox>(w.audit, "auditUntilOn")->setChecked(true);
        auto* until = control<QDateTimeEdit>(w.audit, "auditUntil");
        until->setDateTime(QDateTime::fromMSecsSinceEpoch(log.now - untilBefore));
        // Setting the time from code does not emit editingFinished, so the test emits it, as
        // leaving the field would.
        Q_EMIT until->editingFinished();
    }
    auto* name = control<QLineEdit>(w.audit, "auditUser");
    QTest::keyClicks(name, user);
    // Return finishes the edit; typing alone only reports changed text.
    QTest::keyClick(name, Qt::Key_Return);
    control<QComboBox>(w.audit, "auditChannel")->setCurrentIndex(channel);
    control<QComboBox>(w.audit, "auditResult")->setCurrentIndex(result);
    QCOMPARE(w.column(3), requests);
    QCOMPARE(w.status(), QStringLiteral("%1 rows shown").arg(requests.size()));
}

// A risky cell first gets a leading apostrophe; if it holds double quotes, it is then wrapped in
// quotes with the inner ones doubled. The reason -not allowed holds none, so it gets the
// apostrophe alone.
void TestAuditWindow::exportWritesTheRowsShownAsCsv()
{
    const Log log;
    Window w(log);
    control<QComboBox>(w.audit, "auditChannel")->setCurrentIndex(int(Channel::Tcp) + 1);
    const QString path = log.dir.file(QStringLiteral("export.csv"));
    // Takes the place of a file dialog. The path is captured by reference, so it has to live until
    // the click.
    w.audit.setFileChooser([&path](QWidget*) { return path; });
    control<QPushButton>(w.audit, "auditExport")->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3); // the header, the one row shown, the end
    QVERIFY(lines.at(0).startsWith("id,time,user,channel,request,result"));
    // A spreadsheet would run these as formulas: the leading quote keeps them text.
    QVERIFY2(lines.at(1).contains(",script,tcp,\"'=HYPERLINK(\"\"x\"\")\",refused,'-not allowed,"), lines.at(1));
    QCOMPARE(w.status(), QStringLiteral("1 rows exported to %1").arg(path));

    // A folder cannot be opened as a file for writing, so this export fails without depending on
    // permissions.
    const QString folder = log.dir.file(QStringLiteral("a folder"));
    QVERIFY(QDir().mkdir(folder));
    w.audit.setFileChooser([&folder](QWidget*) { return folder; });
    control<QPushButton>(w.audit, "auditExport")->click();
    QCOMPARE(gui::MessageBox::takeShown().size(), 1); // said, and nothing replaced
    QVERIFY(QFileInfo(folder).isDir());
}

void TestAuditWindow::aRowOpensItsCommandsWhileTheyAreKept()
{
    const Log log;
    Window w(log);
    session::CommandMonitor commands(w.session);
    gui::CommandMonitorWindow monitor(w.session, commands, nullptr);
    // These become rows 0 to 3, so ticket 5 owns rows 1 and 2, with another ticket's line on
    // either side to show that only matching lines are chosen.
    for (const quint64 ticket : {4, 5, 5, 6}) {
        session::MonitorEntry entry;
        entry.bytes = {0xE0, static_cast<std::uint8_t>(ticket)};
        entry.cause = QStringLiteral("Merge");
        entry.ticket = ticket;
        monitor.monitor().add(entry);
    }
    w.audit.setCommandLines([&monitor](quint64 ticket) { return monitor.showTicket(ticket); });
    w.choose(0); // Merge, ticket 5
    QVERIFY(monitor.isVisible());
    auto* lines = control<QTableView>(monitor, "monitorTable");
    QTRY_COMPARE(lines->model()->rowCount(), 4);
    QList<int> chosen;
    for (const QModelIndex& index : lines->selectionModel()->selectedRows())
        chosen << index.row();
    // selectedRows promises no order, so the rows are sorted before they are compared.
    std::sort(chosen.begin(), chosen.end());
    QCOMPARE(chosen, (QList<int>{1, 2}));
    QCOMPARE(w.status(), QStringLiteral("The commands of ticket 5 are shown in the command monitor."));

    w.choose(1); // refused: nothing was queued
    QCOMPARE(w.status(), QStringLiteral("Nothing was queued for this row: it has no commands to show."));
    w.choose(2); // ticket 9: its lines are gone
    QCOMPARE(w.status(),
        QStringLiteral(
            "The commands of ticket 9 are no longer kept by the command monitor (it keeps the latest only)."));
    // Enter on a row opens it too.
    w.table()->setCurrentIndex(w.table()->model()->index(0, 0));
    // The first choose already showed the monitor; hidden here, it can only be visible again
    // because of the Return key.
    monitor.hide();
    QTest::keyClick(w.table(), Qt::Key_Return);
    QVERIFY(monitor.isVisible());
}

void TestAuditWindow::onlyAnAdministratorSeesRows()
{
    const Log log;
    test::MainWindow main(log.dir.path());
    auto* item = control<QAction>(main.window, "ItemAudit");
    QVERIFY(item && !item->isEnabled());
    main.session.setAdministrator(true);
    QVERIFY(item->isEnabled());
    item->trigger();
    auto* audit = control<gui::AuditWindow>(main.window, "AuditWindow");
    QVERIFY(audit->isVisible());
    auto* table = control<QTableView>(*audit, "auditTable");
    QCOMPARE(table->model()->rowCount(), 4);

    // The role falls while the window is open: the rows go, and nothing brings them back.
    main.session.setAdministrator(false);
    QVERIFY(!item->isEnabled());
    QCOMPARE(table->model()->rowCount(), 0);
    QVERIFY(control<QLabel>(*audit, "auditStatus")->text().startsWith(QLatin1String("Only an administrator")));
    for (const char* button : {"auditRefresh", "auditExport", "auditShowCommands"})
        QVERIFY2(!control<QPushButton>(*audit, button)->isEnabled(), button);
    // A filter change and a new show could each load the rows again; without the role both have to
    // leave the table empty.
    control<QComboBox>(*audit, "auditChannel")->setCurrentIndex(1);
    audit->hide();
    audit->show();
    QCOMPARE(table->model()->rowCount(), 0);
}

QTEST_MAIN(TestAuditWindow)
#include "test_auditwindow.moc"
