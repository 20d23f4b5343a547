// The audit rows of the window's own work: one for each plan when it has finished, none for a
// plan a remote request queued (its way in writes that row), the logged-in user's name, and the
// settings keys a write changed without their values; a log that must be written and cannot be
// refuses the window's plans.

#include "core/control/controlprotocol.h"
#include "core/display/blockcommands.h"
#include "core/session/session.h"
#include "core/system/adminpassword.h"
#include "core/users/auditlog.h"
#include "core/users/database.h"
#include "core/users/windowaudit.h"
#include "support/openport.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace tessara;

namespace {

// A session on a 2 x 2 wall whose bus (COM3) is a pseudo-terminal, open, with the window's
// audit and the control protocol writing to one log.
struct Fixture {
    // unopenable: a folder stands where the database would be.
    explicit Fixture(users::AuditLimits limits = {}, bool unopenable = false)
        : dir("[Normal]\r\nProduct_Type=0\r\n[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n")
        , session(dir.path())
        , database(databaseFile(dir, unopenable))
        , log(database, limits)
        , protocol(session)
    {
        // Order matters here: the settings name the bus port, so they are loaded before it is
        // opened, and the audit is made last, so no row can stem from the set-up.
        session.load();
        test::openPortNow(session, link::PortRole::Bus, 3, 9600);
        protocol.setAuditLog(&log);
        audit = std::make_unique<users::WindowAudit>(session, log);
    }
    // Called from the initializer list once dir exists and before database does, so the folder is
    // already in the way when the database gets its path. Static, because the fixture is only
    // partly built by then.
    static QString databaseFile(const test::TempDataDir& dir, bool unopenable)
    {
        const QString path = dir.file(QStringLiteral("tessara.db"));
        if (unopenable)
            QDir().mkdir(path);
        return path;
    }
    // Submits a plan with a single command for the whole selection. The result is the plan's
    // ticket, which the rows carry too; 0 would mean the session refused the plan.
    quint64 powerOn()
    {
        link::PlanBuilder plan = session.newPlan();
        display::sendToBlock(plan, display::kCodePowerOn, session.selectionRegion());
        return session.submit(plan.take(), QStringLiteral("Power on"));
    }
    // Leaves out the rows of other channels, such as Tcp. The tests pick rows by index and so rely
    // on their coming in the order they were written.
    [[nodiscard]] std::vector<users::AuditRow> windowRows() const
    {
        users::AuditFilter filter;
        filter.channel = users::Channel::Window;
        return log.rows(filter);
    }
    // Members are built in this order: the settings text in dir needs the bus's device path, and
    // each later member is given earlier ones. They go in reverse, so the audit ends while its
    // session and log still exist.
    test::PtyPair bus;
    test::TempDataDir dir;
    session::Session session;
    users::Database database;
    users::AuditLog log;
    control::ControlProtocol protocol;
    // A pointer, so that a test can end the audit early and still read the log.
    std::unique_ptr<users::WindowAudit> audit;
};

} // namespace

// Each test builds its own Fixture, so the row counts start from an empty log.
class TestWindowAudit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aWindowPlanAndARemoteRequestLeaveOneRowEach();
    void theLoggedInUserAnswersForTheWindow();
    void aPlanUnfinishedAtTheEndSaysSo();
    void settingsWritesNameTheKeysOnly();
    void aRequiredLogThatCannotBeWrittenRefusesWindowPlans_data();
    void aRequiredLogThatCannotBeWrittenRefusesWindowPlans();
};

void TestWindowAudit::aWindowPlanAndARemoteRequestLeaveOneRowEach()
{
    Fixture f;
    const test::PtyDrain drain(f.bus);
    const quint64 ticket = f.powerOn();
    QVERIFY(ticket != 0);
    QByteArray answer;
    // With --wait the answer may come after run() has returned, so the test waits for the callback
    // to fill it.
    f.protocol.run("power off --wait", {users::Channel::Tcp, QStringLiteral("script"), users::Role::Operator},
        [&answer](const QByteArray& given) { answer = given; });
    QTRY_VERIFY(!answer.isEmpty());
    QTRY_COMPARE(f.log.rows().size(), std::size_t{2});
    QTest::qWait(50); // a second window row would come now
    // Read again after the pause: QTRY_COMPARE stops as soon as there are two rows and could not
    // notice a third.
    const std::vector<users::AuditRow> rows = f.log.rows();
    QCOMPARE(rows.size(), std::size_t{2});
    const users::AuditRow& window = rows.at(0);
    QCOMPARE(window.channel, users::Channel::Window);
    QCOMPARE(window.user, users::desktopUser());
    QCOMPARE(window.request, QStringLiteral("Power on"));
    QCOMPARE(window.result, users::Result::Done);
    QCOMPARE(window.sent, 1);
    QCOMPARE(window.notSent, 0);
    QCOMPARE(window.ticket, ticket);
    QCOMPARE(rows.at(1).channel, users::Channel::Tcp);
    QCOMPARE(rows.at(1).request, QStringLiteral("power off --wait"));
}

void TestWindowAudit::theLoggedInUserAnswersForTheWindow()
{
    Fixture f;
    const test::PtyDrain drain(f.bus);
    f.session.setWindowUser(QStringLiteral("anna"));
    // The user is cleared right behind this submit, so the first row can only say anna if the name
    // is taken with the plan and not when its row is written.
    f.powerOn();
    f.session.setWindowUser({});
    // Closed after the first plan went in, so only the second is certain to meet a closed port.
    // The first row is therefore checked for its user alone.
    f.session.closePort(link::PortRole::Bus);
    const quint64 closed = f.powerOn(); // its pause is queued, its command left out
    QTRY_COMPARE(f.windowRows().size(), std::size_t{2});
    const std::vector<users::AuditRow> rows = f.windowRows();
    QCOMPARE(rows.at(0).user, QStringLiteral("anna")); // who clicked, though the plan ended later
    QCOMPARE(rows.at(1).user, users::desktopUser());
    QCOMPARE(rows.at(1).result, users::Result::Incomplete);
    QCOMPARE(rows.at(1).notSent, 1);
    QCOMPARE(rows.at(1).reason, QStringLiteral("1 port closed"));
    // Nothing sent and one command left out: the plan still gets a ticket and a row, but the
    // result is Incomplete.
    QCOMPARE(rows.at(1).sent, 0);
    QCOMPARE(rows.at(1).ticket, closed);
}

void TestWindowAudit::aPlanUnfinishedAtTheEndSaysSo()
{
    Fixture f;
    const test::PtyDrain drain(f.bus);
    link::PlanBuilder plan = f.session.newPlan();
    display::sendToBlock(plan, display::kCodePowerOn, f.session.selectionRegion());
    // Five seconds keep the plan running well past the checks below.
    plan.pause(std::chrono::milliseconds(5000));
    QVERIFY(f.session.submit(plan.take(), QStringLiteral("Power on")) != 0);
    // Ending the audit has to write the row for the open plan itself: the rows are read straight
    // afterwards, with no wait.
    f.audit.reset();
    const std::vector<users::AuditRow> rows = f.windowRows();
    QCOMPARE(rows.size(), std::size_t{1});
    QCOMPARE(rows.front().result, users::Result::Incomplete);
    QVERIFY2(
        rows.front().reason.contains(QLatin1String("before the plan had finished")), qPrintable(rows.front().reason));
    // The plan is still in its pause here, so the runner is stopped before the fixture goes.
    f.session.runner().stop();
}

void TestWindowAudit::settingsWritesNameTheKeysOnly()
{
    Fixture f;
    QVERIFY(system::storeAdminPassword(f.session.settings(), QStringLiteral("123abc")));
    // What the settings hold in place of the password; the log must show neither of the two.
    const QString hash = f.session.settings().text(files::Setting::Password);
    QVERIFY(f.session.settings().edit().set(files::Setting::InputId, 3).commit());
    QVERIFY(f.session.settings().edit().set(files::Setting::InputId, 3).commit()); // no change, no row
    {
        // The scope ends the remote request. Were it still alive at the failing write below, that
        // write would count as the request's and leave no window row.
        const session::Session::RemoteRequest remote(f.session); // a request's own row covers it
        QVERIFY(f.session.settings().edit().set(files::Setting::InputId, 4).commit());
    }
    // A file that cannot be written is a failed change, with the reason.
    QVERIFY(QFile::remove(f.dir.file(QStringLiteral("MWS_Cfg.ini"))));
    // A folder of the same name blocks the write. The file has to go first, as mkdir fails while
    // it exists.
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("MWS_Cfg.ini")));
    QVERIFY(!f.session.settings().edit().set(files::Setting::InputId, 5).commit());

    // Five writes, three rows: the password, InputID to 3 and the failed 5. The repeated 3 and the
    // remote 4 leave none. Rows are written during commit(), so no wait is needed.
    const std::vector<users::AuditRow> rows = f.windowRows();
    QCOMPARE(rows.size(), std::size_t{3});
    QCOMPARE(rows.at(0).request, QStringLiteral("change settings [Normal] Password"));
    QCOMPARE(rows.at(0).result, users::Result::Done);
    QCOMPARE(rows.at(1).request, QStringLiteral("change settings [Normal] InputID"));
    QCOMPARE(rows.at(2).result, users::Result::Failed);
    QVERIFY2(rows.at(2).reason.contains(QLatin1String("MWS_Cfg.ini")), qPrintable(rows.at(2).reason));
    const QByteArray csv = users::auditCsv(rows);
    QVERIFY(!csv.contains("123abc") && !csv.contains(hash.toLatin1()));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWindowAudit)
void TestWindowAudit::aRequiredLogThatCannotBeWrittenRefusesWindowPlans_data()
{
    // A plan is refused only when both are true: the log is required and cannot be written. Either
    // one alone lets it through.
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("unopenable");
    QTest::addColumn<bool>("refused");
    QTest::newRow("required, cannot be written") << true << true << true;
    QTest::newRow("not required, cannot be written") << false << true << false;
    QTest::newRow("required, written") << true << false << false;
}

void TestWindowAudit::aRequiredLogThatCannotBeWrittenRefusesWindowPlans()
{
    QFETCH(bool, required);
    QFETCH(bool, unopenable);
    QFETCH(bool, refused);
    // No PtyDrain in this test, as it reads the bus itself. The limits not named here keep their
    // defaults.
    Fixture f(users::AuditLimits{.required = required}, unopenable);
    // Set up before the submit, because the refusal is signalled during that call and counted
    // right after it.
    QSignalSpy refusals(&f.session, &session::Session::windowPlanRefused);
    const link::CellBlock panel = link::CellBlock::cell(1, 1);
    link::PlanBuilder plan = f.session.newPlan();
    display::sendToBlock(plan, display::kCodePowerOn, f.session.selectionRegion());
    link::Plan steps = plan.take();
    // Ties the first step to panel (1, 1), so that the session can be asked below why that panel's
    // command was not sent.
    steps.steps.front().shows = panel;
    const quint64 ticket = f.session.submit(std::move(steps), QStringLiteral("Power on"));
    QCOMPARE(ticket == 0, refused);
    QCOMPARE(refusals.count(), refused ? 1 : 0);
    if (!refused) {
        // A byte on the bus shows that the plan was really sent and not just given a ticket.
        QVERIFY(!f.bus.read(1).isEmpty());
        return;
    }
    // The signal's second argument is the reason as text.
    QVERIFY2(refusals.at(0).at(1).toString().contains(QStringLiteral("required")),
        qPrintable(refusals.at(0).at(1).toString()));
    // The refusal is also kept for the panel the step shows.
    QCOMPARE(f.session.notSent(1, 1), std::optional{link::NotSent::Unlogged});
    QVERIFY(f.bus.readAll(std::chrono::milliseconds(100)).isEmpty());
    // A remote request's plan is its way in's to refuse: the window's check leaves it alone.
    const session::Session::RemoteRequest remote(f.session);
    link::PlanBuilder again = f.session.newPlan();
    display::sendToBlock(again, display::kCodePowerOn, f.session.selectionRegion());
    QVERIFY(f.session.submit(again.take(), QStringLiteral("power on")) != 0);
}

#include "test_windowaudit.moc"
