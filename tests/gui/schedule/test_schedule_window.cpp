// The schedule window worked from the keyboard: an entry typed in lands in schedule.ics, the
// bypass box stores [Schedule] Paused and keeps a due entry from firing, a refused file is
// shown with its line and left alone, and entries that contradict each other are marked.

#include "gui/schedule/schedulewindow.h"
#include "gui/widgets/messagebox.h"
#include "support/controls.h"
#include "support/tempdatadir.h"

#include "core/control/controlprotocol.h"
#include "core/schedule/scheduleeditor.h"
#include "core/schedule/scheduler.h"
#include "core/session/session.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <ctime>
#include <memory>

using namespace tessara;
using namespace Qt::StringLiterals;
using gui::MessageBox;
using test::control;

namespace {

// Presses Tab until the control of that name has the focus: it can be reached from the keyboard.
bool tabTo(QWidget& window, const char* name)
{
    // The bound ends the search: Tab goes round the window's controls in a circle, so without it a
    // name that takes no focus would loop forever.
    for (int presses = 0; presses < 80; ++presses) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && focused->objectName() == QLatin1String(name))
            return true;
        // The focus is read again on each round because the press before moved it. With nothing
        // focused yet the key goes to the window itself.
        QTest::keyClick(focused ? focused : &window, Qt::Key_Tab);
    }
    qWarning("%s cannot be reached with Tab", name);
    return false;
}

// Text without an offset is read as local time, which initTestCase sets to Berlin:
// "2027-03-01T07:29:00" is 06:29 UTC, as March 1 is still winter time.
QDateTime local(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A new editor reads the file from disk, so the checks see what was written and not what the
// window holds in memory.
std::unique_ptr<schedule::ScheduleEditor> readBack(const test::TempDataDir& dir)
{
    auto editor = std::make_unique<schedule::ScheduleEditor>(dir.file(u"schedule.ics"_s), schedule::checkActionWords);
    editor->read();
    return editor;
}

// The summary also serves as the UID, so events joined into one calendar need different summaries.
// An empty rule leaves the RRULE line out and the event happens once.
QByteArray onceAt(
    const QByteArray& start, const QByteArray& action, const QByteArray& summary, const QByteArray& rule = {})
{
    return "BEGIN:VEVENT\r\nUID:" + summary + "@test\r\nDTSTART:" + start + "\r\n"
        + (rule.isEmpty() ? QByteArray() : "RRULE:" + rule + "\r\n") + "SUMMARY:" + summary
        + "\r\nX-TESSARA-ACTION:" + action + "\r\nEND:VEVENT\r\n";
}

// Takes whole VEVENT blocks, each ending in CRLF, and puts three lines before the first of them.
QByteArray calendar(const QByteArray& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// A loaded session and the window on it, shown and active.
struct Shown {
    // The window member is already built when this body runs, so the schedule file and the loaded
    // settings reach it only afterwards. An empty schedule writes no file at all.
    explicit Shown(const QByteArray& schedule = {})
        : dir("[Normal]\r\nProduct_Type=0\r\nLanguage_Select=1\r\n")
    {
        if (!schedule.isEmpty())
            dir.write(u"schedule.ics"_s, schedule);
        session.load();
    }
    // Separate from construction, so that a test can attach a scheduler before the window appears.
    void show()
    {
        window.show();
        window.activateWindow();
        // QApplication::focusWidget() is null until a window of the application is active, and the
        // key clicks of the tests go to that widget.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    // The order of these members matters: the session needs the directory's path and the window
    // needs the session. Destruction runs the other way, the window first.
    test::TempDataDir dir;
    session::Session session{dir.path()};
    gui::ScheduleWindow window{session, nullptr};
};

} // namespace

class TestScheduleWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The DTSTART values carry no zone, so the tests fix one. tzset makes the C library take
        // up the changed variable.
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
    }
    void init() { MessageBox::setAutoAnswer(true); }
    void cleanup()
    {
        // Takes texts nobody asked for, or they would turn up in the next test's takeShown.
        MessageBox::takeShown();
        MessageBox::setAutoAnswer(false);
    }
    void anEntryTypedInIsWrittenToTheFile();
    void bypassStoresPausedAndStopsAFiring();
    void aRefusedFileIsShownAndLeftAlone();
    void contradictingEntriesAreMarked();
    void aLanguageChangeKeepsWhatIsBeingEdited();
};

void TestScheduleWindow::anEntryTypedInIsWrittenToTheFile()
{
    Shown shown;
    shown.show();
    QWidget& window = shown.window;
    QVERIFY(tabTo(window, "scheduleSummary"));
    QTest::keyClicks(QApplication::focusWidget(), u"Morning"_s);
    QVERIFY(tabTo(window, "scheduleOperation"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // power on
    QVERIFY(tabTo(window, "scheduleBlock"));
    // The operation and this text are joined into one action, which is read back below as "power
    // on 1,1,2,2".
    QTest::keyClicks(QApplication::focusWidget(), u"1,1,2,2"_s);
    QVERIFY(tabTo(window, "scheduleTime"));
    QTest::keyClicks(QApplication::focusWidget(), u"0730"_s);
    QVERIFY(tabTo(window, "scheduleRepeat"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // on chosen weekdays
    for (const char* day : {"scheduleDay1", "scheduleDay3"}) {  // Monday, Wednesday
        QVERIFY(tabTo(window, day));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    }
    QVERIFY(tabTo(window, "scheduleFirst"));
    QTest::keyClicks(QApplication::focusWidget(), u"20270301"_s);
    QVERIFY(tabTo(window, "scheduleHasLast"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(tabTo(window, "scheduleLast"));
    QTest::keyClicks(QApplication::focusWidget(), u"20270331"_s);
    QVERIFY(tabTo(window, "scheduleExceptionDate"));
    // March 3, 2027 is a Wednesday between the first and last date, so the exception removes a day
    // on which the entry would otherwise fire.
    QTest::keyClicks(QApplication::focusWidget(), u"20270303"_s);
    QVERIFY(tabTo(window, "scheduleAddException"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(tabTo(window, "scheduleAdd"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(MessageBox::takeShown(), QStringList());

    // The pointer is kept in a variable because file and entry below refer into the editor it
    // owns.
    const std::unique_ptr<schedule::ScheduleEditor> read = readBack(shown.dir);
    const schedule::ScheduleEditor& file = *read;
    QVERIFY2(!file.refused(), qPrintable(file.loaded().message()));
    QCOMPARE(file.entries().size(), std::size_t(1));
    const schedule::Entry& entry = file.entries().front();
    QCOMPARE(entry.summary, u"Morning"_s);
    QCOMPARE(entry.action, u"power on 1,1,2,2"_s);
    QCOMPARE(entry.time, QTime(7, 30));
    QCOMPARE(entry.repeat, schedule::Repeat::Weekdays);
    // The array counts from 0 and the boxes from 1: scheduleDay1 is index 0, Monday, and
    // scheduleDay3 is index 2, Wednesday.
    QVERIFY((entry.weekdays == std::array<bool, 7>{true, false, true, false, false, false, false}));
    QCOMPARE(entry.first, QDate(2027, 3, 1));
    QCOMPARE(entry.last, QDate(2027, 3, 31));
    QCOMPARE(entry.exceptions, std::vector<QDate>{QDate(2027, 3, 3)});
    auto* list = control<QTableWidget>(window, "scheduleEntries");
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->item(0, 0)->text(), u"Morning"_s);

    // Removed from the keyboard as well.
    list->setFocus();
    list->selectRow(0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QCOMPARE(readBack(shown.dir)->entries().size(), std::size_t(0));
}

void TestScheduleWindow::bypassStoresPausedAndStopsAFiring()
{
    // Two single events a quarter of an hour apart: one falls due while paused, the other after
    // resuming.
    Shown shown(calendar(
        onceAt("20270301T073000", "scene recall 1", "Early") + onceAt("20270301T074500", "scene recall 2", "Later")));
    QDateTime now = local("2027-03-01T07:29:00");
    control::ControlProtocol protocol(shown.session);
    // The clock captures now by reference, so assigning to now moves the scheduler's time. Each
    // wake below makes it look at the new time.
    schedule::Scheduler scheduler(shown.session, protocol, [&now] { return now.toUTC(); });
    QCOMPARE(scheduler.start(), QString());
    QSignalSpy fired(&scheduler, &schedule::Scheduler::fired);
    shown.window.setScheduler(&scheduler);
    shown.show();

    QVERIFY(tabTo(shown.window, "schedulePaused"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(scheduler.paused());
    QVERIFY(shown.dir.settingsText().contains("[Schedule]\r\nPaused=1"));
    QVERIFY(control<QLabel>(shown.window, "scheduleState")->text().startsWith(u"Paused"_s));
    // Twenty seconds past the first entry: it is due, and only the pause holds it back.
    now = local("2027-03-01T07:30:20");
    scheduler.wake();
    QCOMPARE(fired.count(), 0);

    // Resumed by a control request: the box follows; what fell due while paused stays unfired.
    protocol.run("schedule resume");
    QVERIFY(!control<QCheckBox>(shown.window, "schedulePaused")->isChecked());
    QVERIFY(shown.dir.settingsText().contains("[Schedule]\r\nPaused=0"));
    now = local("2027-03-01T07:45:10");
    scheduler.wake();
    QCOMPARE(fired.count(), 1);
    // The one firing is the 07:45 entry, so resuming did not catch up on "scene recall 1".
    QCOMPARE(fired.at(0).at(0).toString(), u"scene recall 2"_s);
}

void TestScheduleWindow::aRefusedFileIsShownAndLeftAlone()
{
    const QByteArray broken = calendar(onceAt("20270301T073000", "power sideways", "Broken"));
    Shown shown(broken);
    shown.show();
    QVERIFY(control<QLabel>(shown.window, "scheduleState")->text().contains(u"line 8"_s));
    auto* startAnew = control<QPushButton>(shown.window, "scheduleStartAnew");
    QVERIFY(startAnew->isVisible());
    control<QPushButton>(shown.window, "scheduleAdd")->click();
    QVERIFY(MessageBox::takeShown().join(u' ').contains(u"not written"_s));
    QCOMPARE(shown.dir.read(u"schedule.ics"_s), broken);

    startAnew->click(); // answered Yes
    // Starting anew keeps the refused bytes under another name before schedule.ics becomes
    // readable again.
    QCOMPARE(shown.dir.read(u"schedule.ics.refused"_s), broken);
    QVERIFY(!readBack(shown.dir)->refused());
    QVERIFY(!startAnew->isVisible());
}

void TestScheduleWindow::contradictingEntriesAreMarked()
{
    // Within the next hour, a request of another kind in the same minute, and the scene three
    // hours later: the 7 days hold 7 firings of each.
    const auto hourFromNow = [](int hours) {
        // Minutes and seconds are literal zeros: at 10:40, one hour ahead gives 11:00 and four
        // give 14:00. The starts come from the real clock, as this test sets no clock of its own.
        return QDateTime::currentDateTime().addSecs(3600 * hours).toString(u"yyyyMMdd'T'HH'00'00"_s).toLatin1();
    };
    const QByteArray start = hourFromNow(1);
    Shown shown(calendar(onceAt(start, "power on", "On", "FREQ=DAILY") + onceAt(start, "power off", "Off", "FREQ=DAILY")
        + onceAt(hourFromNow(4), "scene recall 4", "Scene", "FREQ=DAILY")
        + onceAt(start, "roll-polling off", "Polling", "FREQ=DAILY")));
    shown.show();
    const auto* entries = control<QTableWidget>(shown.window, "scheduleEntries");
    QCOMPARE(entries->rowCount(), 4);
    QVERIFY(entries->item(0, 4)->text().contains(u"conflict"_s));
    QVERIFY(entries->item(1, 4)->text().contains(u"conflict"_s));
    QVERIFY(!entries->item(2, 4)->text().contains(u"conflict"_s));
    QVERIFY(!entries->item(3, 4)->text().contains(u"conflict"_s));
    const auto* forecast = control<QTableWidget>(shown.window, "scheduleForecast");
    QCOMPARE(forecast->rowCount(), 4 * 7);
    int conflicts = 0;
    // A text in column 3 marks a firing as conflicting. Only "On" and "Off" carry one, on each of
    // 7 days, which makes 14 of the 28 rows.
    for (int row = 0; row < forecast->rowCount(); ++row)
        conflicts += forecast->item(row, 3)->text().isEmpty() ? 0 : 1;
    QCOMPARE(conflicts, 2 * 7);

    // The week picture paints them: the contradicting pair in red, over the request of their
    // minute that is no conflict, the scene in the usual colour.
    control<QTabWidget>(shown.window, "scheduleTabs")->setCurrentIndex(1);
    auto* week = control<QWidget>(shown.window, "scheduleWeek");
    const QImage picture = week->grab().toImage();
    int red = 0;
    int usual = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            // Colours are compared exactly, so blended edge pixels count for neither; the filled
            // areas must supply the hits.
            red += colour == QColor(170, 0, 0) ? 1 : 0;
            usual += colour == week->palette().color(QPalette::Highlight) ? 1 : 0;
        }
    }
    QVERIFY(red > 0);
    QVERIFY(usual > 0);
}

void TestScheduleWindow::aLanguageChangeKeepsWhatIsBeingEdited()
{
    Shown shown(calendar(onceAt("20270301T073000", "power on", "Morning", "FREQ=DAILY")));
    shown.show();
    auto* entries = control<QTableWidget>(shown.window, "scheduleEntries");
    entries->selectRow(0);
    auto* summary = control<QLineEdit>(shown.window, "scheduleSummary");
    QCOMPARE(summary->text(), u"Morning"_s);
    summary->setText(u"Morning, changed"_s);
    // The changed summary has not been stored. Refilling the fields from the selected entry would
    // bring "Morning" back.
    shown.session.setLanguage(session::Chinese);
    QCOMPARE(summary->text(), u"Morning, changed"_s);
    QCOMPARE(entries->item(0, 2)->text(), u"每天 自 2027-03-01"_s);
    // One selected row of five columns: the list took the new language's text without losing the
    // selection.
    QCOMPARE(entries->selectedItems().size(), 5);
}

// Supplies main with a QApplication, which widgets need. The moc output is included below because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestScheduleWindow)
#include "test_schedule_window.moc"
