/*
 * Runs its QTimer only while enabled with a positive interval; both setters end in update(), so
 * their order does not matter.
 */
#include "IntervalTimer.h"

IntervalTimer::IntervalTimer(QObject *parent, int interval) : QObject(parent), m_interval(interval)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &IntervalTimer::ticked);
    update();
}

void IntervalTimer::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    update();
}

void IntervalTimer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void IntervalTimer::update()
{
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}
