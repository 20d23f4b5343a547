/*
 * Turns the loaded schedule into requests to the control protocol by walking time forward from one
 * wake to the next. Three things lead to a wake: the start, the timer running out and a change of
 * the system clock. Each wake takes the span between m_lastRun and now, fires what falls in it
 * unless paused, moves m_lastRun up to now and sets the timer for the next firing. Firings that
 * meet an open message collect in m_held, which a second timer empties. start() has to restore
 * m_lastRun before the first wake, since that wake measures from it what was missed.
 */
#include "core/schedule/scheduler.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace tessara::schedule {

namespace {

Q_LOGGING_CATEGORY(lcSchedule, "tessara.schedule")

// How far ahead the timer looks; with nothing due by then it wakes to look again.
constexpr qint64 kLookAheadMs = 24LL * 3600 * 1000;
// A wake later than this after the firing it waited for (a suspended machine, a clock set
// forward) is treated as a stop: the latest of each kind is applied, not every one missed.
constexpr qint64 kLateMs = 120 * 1000;
// How often a held firing looks whether the window's message has been answered.
constexpr int kHeldRetryMs = 1000;

QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}

} // namespace

// Tells when the system clock is set: a timer of the real-time clock armed far ahead with
// TFD_TIMER_CANCEL_ON_SET is cancelled by the kernel at each change, which makes it readable.
class Scheduler::ClockWatch {
public:
    // Without a descriptor no notifier is made and the schedule still runs on its timer; a clock
    // change is then noticed only at the next wake.
    explicit ClockWatch(const std::function<void()>& changed)
        : m_fd(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (m_fd < 0) {
            qCWarning(lcSchedule) << "the schedule cannot follow changes of the system clock";
            return;
        }
        arm();
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this, changed] {
            std::uint64_t expirations = 0;
            // The result does not matter: after a clock change the read fails with ECANCELED and
            // expirations stays 0, yet the descriptor stops being readable, which would otherwise
            // activate the notifier again at once.
            [[maybe_unused]] const auto read = ::read(m_fd, &expirations, sizeof expirations);
            arm();
            changed();
        });
    }
    ~ClockWatch()
    {
        // The notifier goes before the descriptor is closed, so that it never watches a closed or
        // reused number.
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ClockWatch(const ClockWatch&) = delete;
    ClockWatch& operator=(const ClockWatch&) = delete;

private:
    void arm() const
    {
        // The zeroed interval makes the timer one-shot, hence the new arm() after each activation.
        // The kernel honours the cancel flag only for an absolute time on a real-time clock.
        itimerspec far{};
        far.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
        timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr);
    }

    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

Scheduler::Scheduler(session::Session& session, control::ControlProtocol& protocol, Clock clock, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_protocol(protocol)
    , m_clock(clock ? std::move(clock) : Clock(systemNow))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Scheduler::wake);
    // Unlike m_timer this one repeats, so it keeps looking each second until fireHeld() or a pause
    // stops it.
    m_heldTimer.setInterval(kHeldRetryMs);
    connect(&m_heldTimer, &QTimer::timeout, this, &Scheduler::fireHeld);
    m_protocol.addRequest(QStringLiteral("schedule"), [this](const QStringList& words) { return request(words); });
}

Scheduler::~Scheduler()
{
    // An invalid time means start() never got that far; writing now would then overwrite the kept
    // time and lose what the next start has to catch up on.
    if (m_lastRun.isValid())
        keepLastRun(m_clock());
}

QString Scheduler::lastRunFile() const
{
    return m_session.dataDir().path() + QStringLiteral("/schedule.lastrun");
}

QString Scheduler::start()
{
    // A refused file does not end the start: the scheduler runs on with an empty schedule and the
    // reason is returned. m_lastRun is still unset at a first call, so reload() leaves arming the
    // timer to wake() below.
    const QString problem = reload();
    QFile kept(lastRunFile());
    // A missing or unreadable time leaves m_lastRun invalid, which is treated as a first start
    // below.
    if (kept.open(QIODevice::ReadOnly))
        m_lastRun = QDateTime::fromString(QString::fromLatin1(kept.readAll().trimmed()), Qt::ISODate);
    const QDateTime now = m_clock();
    // The first start has nothing to catch up on; a time ahead of now is a clock set back.
    if (!m_lastRun.isValid() || m_lastRun > now)
        m_lastRun = now;
    m_clockWatch = std::make_unique<ClockWatch>([this] { wake(); });
    wake();
    return problem;
}

QString Scheduler::checkAction(const QString& action) const
{
    const QString words = checkActionWords(action);
    return words.isEmpty() ? m_protocol.check(action) : words;
}

QString Scheduler::reload()
{
    const QString path = scheduleFile(m_session.dataDir());
    if (!QFile::exists(path)) {
        m_schedule = Schedule();
    } else {
        const LoadResult loaded = loadFile(path, [this](const QString& action) { return checkAction(action); });
        if (!loaded) {
            const QString message
                = QStringLiteral("%1 was refused, the schedule in force stays: %2").arg(path, loaded.message());
            qCWarning(lcSchedule).noquote() << message;
            Q_EMIT refused(message);
            return message;
        }
        m_schedule = *loaded.schedule;
    }
    // Before start() has set m_lastRun there is no point in time to go on from, so the timer is
    // left alone.
    if (m_lastRun.isValid())
        rearm();
    Q_EMIT reloaded();
    return {};
}

bool Scheduler::paused() const
{
    return m_session.settings().flag(files::Setting::SchedulePaused);
}

void Scheduler::setPaused(bool paused)
{
    m_session.store(files::Setting::SchedulePaused, paused ? 1 : 0);
    if (paused) {
        // Held firings are dropped, so they do not go out on resuming. The timer goes on while
        // paused: its wakes move m_lastRun past what falls due without firing it.
        m_held.clear();
        m_heldTimer.stop();
    }
    rearm();
    Q_EMIT pausedChanged(paused);
}

void Scheduler::wake()
{
    const QDateTime now = m_clock();
    if (now < m_lastRun) {
        m_lastRun = now; // the clock was set back: what comes after now fires again
    } else if (!paused()) {
        // With m_next at 08:00:00, a wake at 08:02:00 is exactly 120000 ms behind and still fires
        // normally; one at 08:02:01 goes through catchUp. A wake ahead of m_next gives a negative
        // span and is not late. With no m_next, as at the start, the gap since the last run
        // decides.
        const bool late = m_next.isValid() ? m_next.msecsTo(now) > kLateMs : m_lastRun.msecsTo(now) > kLateMs;
        const std::vector<Firing> due = late
            ? m_schedule.catchUp(m_lastRun, now, m_session.settings().integer(files::Setting::ScheduleCatchUpHours))
            : m_schedule.firings(m_lastRun.addMSecs(1), now.addMSecs(1));
        for (const Firing& firing : due)
            fire(firing);
    }
    // Done while paused too, so that a restart does not catch up on the paused time.
    keepLastRun(now);
    m_lastRun = now;
    rearm();
}

void Scheduler::rearm()
{
    const QDateTime now = m_clock();
    // Starts 1 ms after now because a firing due exactly now belongs to the wake that has just
    // run.
    const std::vector<Firing> ahead = m_schedule.firings(now.addMSecs(1), now.addMSecs(kLookAheadMs));
    m_next = ahead.empty() ? QDateTime() : ahead.front().utc;
    const qint64 wait = m_next.isValid() ? now.msecsTo(m_next) : kLookAheadMs;
    // The upper bound of 86400000 ms fits an int, and a firing already reached while this runs
    // gives 0 instead of a negative wait.
    m_timer.start(static_cast<int>(std::clamp<qint64>(wait, 0, kLookAheadMs)));
}

void Scheduler::fire(const Firing& firing)
{
    // Tested before the hold, so a contradicting entry is dropped at once and never waits in
    // m_held.
    if (firing.conflict) {
        const QString message = QStringLiteral("Schedule: \"%1\" (%2) at %3 was skipped: it contradicts another entry "
                                               "of the same minute")
                                    .arg(firing.summary, firing.action, firing.local.toString(Qt::ISODate));
        qCWarning(lcSchedule).noquote() << message;
        Q_EMIT refused(message);
        return;
    }
    if (m_protocol.blocked()) {
        const QString message = QStringLiteral("Schedule: \"%1\" (%2) waits until the window's message is answered")
                                    .arg(firing.summary, firing.action);
        qCWarning(lcSchedule).noquote() << message;
        Q_EMIT refused(message);
        m_held.push_back(firing);
        m_heldTimer.start();
        return;
    }
    QByteArray answer;
    const control::Caller caller{
        .channel = users::Channel::Schedule, .name = QStringLiteral("schedule"), .role = users::Role::Operator};
    // answer is captured by reference and read right after run(), so it counts only if the
    // callback has been called by then. An empty or unparsable answer has no "ok" and is reported
    // as a refusal.
    m_protocol.run(
        firing.action.toUtf8(), caller, [&answer](const QByteArray& given) { answer = given; },
        session::Cause(QStringLiteral("定时任务：%1"), QStringLiteral("Schedule: %1")).arg(firing.summary));
    qCInfo(lcSchedule).noquote() << "fired" << firing.action << "(" << firing.summary << "):" << answer;
    Q_EMIT fired(firing.action, firing.summary, answer);
    const QJsonObject parsed = QJsonDocument::fromJson(answer).object();
    if (!parsed.value(QStringLiteral("ok")).toBool()) {
        const QString message
            = QStringLiteral("Schedule: \"%1\" (%2) was refused: %3")
                  .arg(firing.summary, firing.action, parsed.value(QStringLiteral("error")).toString());
        qCWarning(lcSchedule).noquote() << message;
        Q_EMIT refused(message);
    }
}

void Scheduler::fireHeld()
{
    if (m_protocol.blocked())
        return;
    m_heldTimer.stop();
    // The list is emptied before the loop because fire() may append to it again. If A, B and C are
    // held and A brings up a new message, B and C go back in their order and fire() restarts the
    // timer, which is why it is stopped first.
    for (const Firing& firing : std::exchange(m_held, {}))
        fire(firing);
}

QJsonObject Scheduler::request(const QStringList& words)
{
    const QString usage = QStringLiteral("usage: schedule pause|resume|reload");
    if (words.size() != 1)
        return control::errorAnswer(usage);
    const QString what = words[0].toLower();
    QJsonObject answer{{QStringLiteral("ok"), true}};
    if (what == QLatin1String("pause") || what == QLatin1String("resume")) {
        setPaused(what == QLatin1String("pause"));
    } else if (what == QLatin1String("reload")) {
        if (const QString problem = reload(); !problem.isEmpty())
            return control::errorAnswer(problem);
        answer.insert(QStringLiteral("events"), m_schedule.eventCount());
    } else {
        return control::errorAnswer(usage);
    }
    answer.insert(QStringLiteral("paused"), paused());
    // Left out when nothing is due within the look-ahead; pause, resume and reload have each
    // rearmed the timer by now, so the value is fresh.
    if (m_next.isValid())
        answer.insert(QStringLiteral("next"), m_next.toLocalTime().toString(Qt::ISODate));
    return answer;
}

void Scheduler::keepLastRun(const QDateTime& when)
{
    // The old file stays in place until commit() succeeds, and a failure is only logged. The text
    // is UTC in whole seconds: a wake at 08:00:00.400 is kept as 08:00:00Z, so a restart looks
    // from 08:00:00.001 and does not repeat the 08:00 firing.
    QSaveFile file(lastRunFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(when.toUTC().toString(Qt::ISODate).toLatin1() + '\n') < 0
        || !file.commit())
        qCWarning(lcSchedule).noquote() << "cannot keep the schedule's last run in" << lastRunFile() << ":"
                                        << file.errorString();
}

} // namespace tessara::schedule
