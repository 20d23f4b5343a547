#include "core/session/pollingtimer.h"

namespace tessara::session {

PollingTimer::PollingTimer(link::PlanRunner& runner, const QString& objectName, QObject* parent)
    : QObject(parent)
{
    m_timer.setParent(this); // found by name from the window that owns the poll
    m_timer.setObjectName(objectName);
    // A coarse timer may fire up to 5 % early: the interval is counted in full.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PollingTimer::tick);
    connect(&runner, &link::PlanRunner::finished, this, &PollingTimer::planFinished);
}

void PollingTimer::start(std::chrono::milliseconds interval, Round round)
{
    m_round = std::move(round);
    m_interval = interval;
    m_roundTicket = 0;
    m_timer.start(interval);
}

void PollingTimer::stop()
{
    m_timer.stop();
    m_round = nullptr;
    m_roundTicket = 0;
}

void PollingTimer::tick()
{
    if (!m_round || roundRunning())
        return;
    // The configured interval of a running poll may have been changed from outside.
    m_interval = m_timer.intervalAsDuration();
    m_timer.setInterval(kWhileRunning);
    m_roundTicket = m_round();
    if (m_roundTicket == 0)
        restartCountDown();
}

void PollingTimer::planFinished(quint64 ticket)
{
    if (ticket == 0 || ticket != m_roundTicket)
        return;
    m_roundTicket = 0;
    if (m_timer.isActive())
        restartCountDown();
}

void PollingTimer::restartCountDown()
{
    m_roundTicket = 0;
    m_timer.setInterval(m_interval); // restarts the count-down from now
}

} // namespace tessara::session
