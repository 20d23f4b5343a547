// The main window's operations, clicked as the operator clicks them, each leave exactly one
// audit row when their plan has finished: the operation in words, the counts of commands sent
// and not sent and why, and the plan's ticket; a plan stopped midway and a closed port too.

#include "gui/app/unitmain.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/wallgridview.h"
#include "support/controls.h"
#include "support/mainwindow.h"
#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include "core/users/auditlog.h"
#include "core/users/database.h"
#include "core/users/windowaudit.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tessara;
using test::control;

namespace {

// A 2 x 2 wall on product type 1 with the VGA switcher linked (panel n on output n), the bus on
// COM3, opened at start-up.
QByteArray wallSettings(const test::PtyPair& bus)
{
    // The text ends on an open COM3 key so that the pseudo-terminal's device path can be appended
    // as its value. The pair must therefore exist before the settings are built.
    return "[Normal]\r\nSSCOM=1\r\nProduct_Type=1\r\nSource_Select=2\r\nVGA_MATRIX_TYPE_NO=1\r\nMatrix_delay_time=3\r\n"
           "MATRIX_ENABLED=1\r\nInputID=0\r\n[Matrix out]\r\nMatrix_VGA_Output1=1\r\nMatrix_VGA_Output2=2\r\n"
           "Matrix_VGA_Output3=3\r\nMatrix_VGA_Output4=4\r\n[Ports]\r\nCOM3="
        + QByteArray::fromStdString(bus.devicePath()) + "\r\n";
}

// The main window with the window's audit writing to tessara.db, as the program starts it.
struct Audited {
    explicit Audited(const test::TempDataDir& dir)
        : main(dir.path())
        , database(users::Database::pathIn(files::DataDir(dir.path())))
        , log(database, {})
        , audit(main.session, log)
    {
    }
    // The rows of plans: settings changes leave rows of their own.
    [[nodiscard]] std::vector<users::AuditRow> planRows() const
    {
        std::vector<users::AuditRow> rows = log.rows();
        // Two filters in one: rows from another channel go, and so do window rows whose request
        // begins with "change settings". What remains can be counted as one row per plan.
        std::erase_if(rows, [](const users::AuditRow& row) {
            return row.channel != users::Channel::Window || row.request.startsWith(QLatin1String("change settings"));
        });
        return rows;
    }
    // Declaration order matters here: the log is built on the database, and the audit on the
    // session and the log. Destruction runs in reverse, so the audit goes before everything it was
    // given.
    test::MainWindow main;
    users::Database database;
    users::AuditLog log;
    users::WindowAudit audit;
};

// Works only for a name that belongs to an action or a button. A failed lookup records the failure
// and returns from this helper alone, so the calling test runs on.
void clickControl(QObject& window, const QString& name)
{
    // Searched as QObject because a QAction is not a widget, and a menu item must be found as well
    // as a button.
    QObject* found = window.findChild<QObject*>(name);
    QVERIFY2(found, qPrintable(name));
    if (auto* action = qobject_cast<QAction*>(found))
        action->trigger();
    else
        qobject_cast<QAbstractButton*>(found)->click();
}

} // namespace

class TestWindowAudit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs init and cleanup around each data row, failed ones included, so the static
    // auto-answer setting does not outlast a case.
    void init() { gui::MessageBox::setAutoAnswer(true); }
    void cleanup() { gui::MessageBox::setAutoAnswer(false); }
    void eachOperationLeavesOneRow_data();
    void eachOperationLeavesOneRow();
    void aStoppedPlanCountsWhatWentOut();
};

void TestWindowAudit::eachOperationLeavesOneRow_data()
{
    QTest::addColumn<QString>("control"); // a button or menu item; "scene 3" a scene button
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("busOpen");
    QTest::newRow("merge") << "ToolButtonMerge"
                           << "Merge" << true;
    QTest::newRow("unmerge") << "ToolButtonUnmerge"
                             << "Unmerge" << true;
    QTest::newRow("merge with matrix switching") << "Button1"
                                                 << "Merge with matrix linkage" << true;
    QTest::newRow("source") << "input_hdmi"
                            << "Source HDMI" << true;
    QTest::newRow("power on") << "ButtonSimPowerOn"
                              << "Power on" << true;
    QTest::newRow("power off") << "ButtonSimPowerOff"
                               << "Power off" << true;
    QTest::newRow("freeze") << "ToolButton1"
                            << "Freeze" << true;
    QTest::newRow("wall power off") << "ToolButton8"
                                    << "Wall power off" << true;
    QTest::newRow("scene recall") << "scene 3"
                                  << "Scene 3 recall" << true;
    QTest::newRow("merge, port closed") << "ToolButtonMerge"
                                        << "Merge" << false;
    QTest::newRow("power on, port closed") << "ButtonSimPowerOn"
                                           << "Power on" << false;
}

void TestWindowAudit::eachOperationLeavesOneRow()
{
    // This local hides the control() helper brought in above, which is why the calls below spell
    // out test::control.
    QFETCH(QString, control);
    QFETCH(QString, request);
    QFETCH(bool, busOpen);
    test::PtyPair bus;
    // The locals are destroyed in reverse order: the window and its database go before the
    // directory holding their files, and the directory before the pair.
    const test::TempDataDir dir(wallSettings(bus));
    Audited a(dir);
    const test::PtyDrain drain(bus);
    // The edges are zero-based and inclusive: 0 to 1 both ways takes in all four panels of the 2 x
    // 2 wall.
    test::control<gui::WallGridView>(a.main.window, "DrawGrid")
        ->setSelection({.top = 0, .left = 0, .bottom = 1, .right = 1});
    // The port was opened at start-up, so one click closes it. This comes before the spy is
    // attached, which then records only what the operation itself submits.
    if (!busOpen)
        test::control<QPushButton>(a.main.window, "Button10")->click();
    // Attached before the click, since a spy misses earlier signals. Argument 0 is read below as
    // the ticket, argument 1 as the number of commands.
    QSignalSpy queued(&a.main.session, &session::Session::submitted);
    int leftOut = 0;
    connect(&a.main.session, &session::Session::closedWhenPlanned, this,
        [&leftOut](const std::vector<link::PlanStep>& commands) { leftOut += int(commands.size()); });
    // Scene buttons are reached through their handler, which counts from zero: scene 3 is index 2.
    if (control == QLatin1String("scene 3"))
        a.main.window.SpeedButtonSense(2);
    else
        clickControl(a.main.window, control);
    QTRY_COMPARE(a.planRows().size(), std::size_t{1});
    QTest::qWait(100); // a second row would come now
    const std::vector<users::AuditRow> rows = a.planRows();
    QCOMPARE(rows.size(), std::size_t{1});
    const users::AuditRow& row = rows.front();
    QCOMPARE(row.request, request);
    QCOMPARE(row.user, users::desktopUser());
    // With no submission, both the count and the ticket are expected to be 0.
    const int commands = queued.isEmpty() ? 0 : queued.first().at(1).toInt();
    QCOMPARE(row.ticket, queued.isEmpty() ? quint64{0} : queued.first().at(0).toULongLong());
    if (busOpen) {
        // Without this, a plan with no commands would pass the comparison below as 0 equal to 0.
        QVERIFY(commands > 0);
        QCOMPARE(row.result, users::Result::Done);
        QCOMPARE(row.sent, commands);
        QCOMPARE(row.notSent, 0);
        QVERIFY(row.reason.isEmpty());
    } else {
        QVERIFY(leftOut > 0);
        QCOMPARE(row.result, users::Result::Incomplete);
        QCOMPARE(row.sent, commands);
        QCOMPARE(row.notSent, leftOut);
        // For example, with 4 commands left out and none queued, the row reads sent 0, not sent 4,
        // "4 port closed" and ticket 0.
        QCOMPARE(row.reason, QStringLiteral("%1 port closed").arg(leftOut));
    }
}

// 100 switches 50 ms apart and the layout: stopped after a few went out.
void TestWindowAudit::aStoppedPlanCountsWhatWentOut()
{
    test::PtyPair bus;
    const test::TempDataDir dir(wallSettings(bus));
    Audited a(dir);
    const test::PtyDrain drain(bus);
    gui::TFormMain& window = a.main.window;
    test::control<QComboBox>(window, "cboxMatrixRow")->setCurrentIndex(15);
    test::control<QComboBox>(window, "cboxMatrixCol")->setCurrentIndex(15);
    // The new size is applied before the selection, which reaches index 15 both ways and would not
    // fit the 2 x 2 wall.
    test::control<QPushButton>(window, "btnMatrixSet")->click();
    test::control<gui::WallGridView>(window, "DrawGrid")
        ->setSelection({.top = 0, .left = 0, .bottom = 15, .right = 15});
    test::control<QPushButton>(window, "Button1")->click();
    // "Sending commands: N of 101": stopped once some went out.
    QTRY_VERIFY(window.sendingText().section(QLatin1Char(' '), 2, 2).toInt() > 0);
    // The wait above reads the third space-separated word: 7 in "Sending commands: 7 of 101". An
    // empty text converts to 0 and keeps it waiting, so the stop cannot come before something went
    // out.
    test::control<QPushButton>(window, "ButtonStopSending")->click();
    QTRY_COMPARE(a.planRows().size(), std::size_t{1});
    // Copied, because planRows() returns a temporary vector and a reference into it would dangle.
    const users::AuditRow row = a.planRows().front();
    QCOMPARE(row.request, QStringLiteral("Merge with matrix linkage"));
    QCOMPARE(row.result, users::Result::Incomplete);
    QVERIFY2(row.sent > 0 && row.notSent > 0, qPrintable(users::auditLine(row)));
    // Where the stop falls depends on timing, so only the sum is fixed: 7 sent leaves 94 not sent,
    // and the reason "94 stopped".
    QCOMPARE(row.sent + row.notSent, 101);
    QCOMPARE(row.reason, QStringLiteral("%1 stopped").arg(row.notSent));
    // The plan was queued before it was stopped, so it keeps its ticket.
    QVERIFY(row.ticket != 0);
}

QTEST_MAIN(TestWindowAudit)
#include "test_window_audit.moc"
