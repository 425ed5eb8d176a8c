/*
 * Wraps a QTimer with a start instant and a due time, both read from an injected clock. Intervals
 * up to kStepMs repeat on the QTimer alone. Longer intervals re-arm it for at most a step each
 * time until the clock reaches the due time, then emit timeout and move the due time on.
 */
#include "monitor/ChannelTimer.h"

#include <QTimer>

ChannelTimer::ChannelTimer(const QString &name, int interval, BootClock::Now clock, QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_clock(BootClock::orSystem(std::move(clock)))
    , m_interval(qMax(0, interval))
{
    setObjectName(name);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &ChannelTimer::onTimeout);
}

void ChannelTimer::start()
{
    if (m_enabled)
        return;
    m_enabled = true;
    m_startedMs = m_clock();
    m_dueMs = m_startedMs + m_interval;
    arm();
}

void ChannelTimer::stop()
{
    m_enabled = false;
    m_timer->stop();
}

void ChannelTimer::setInterval(int milliseconds)
{
    m_interval = qMax(0, milliseconds);
    m_timer->stop();
    if (m_enabled) {
        m_dueMs = m_clock() + m_interval;
        arm();
    }
}

qint64 ChannelTimer::elapsedMs() const
{
    return m_enabled ? m_clock() - m_startedMs : 0;
}

void ChannelTimer::arm()
{
    if (m_interval <= 0)
        return;
    if (m_interval <= kStepMs) {
        // The isActive check keeps a repeated arm from resetting the phase of a running short
        // timer.
        if (!m_timer->isActive())
            m_timer->start(m_interval);
        return;
    }
    // Waits for the rest of the countdown, at most one step, or 0 when it is already due.
    m_timer->start(int(qBound(qint64(0), m_dueMs - m_clock(), qint64(kStepMs))));
}

void ChannelTimer::onTimeout()
{
    if (m_interval > kStepMs) {
        const qint64 now = m_clock();
        if (now < m_dueMs) {
            arm();
            return;
        }
        // One tick however many intervals a stall or a suspend swallowed;
        // the next stays on the grid of intervals since the start.
        m_dueMs += ((now - m_dueMs) / m_interval + 1) * m_interval;
        arm();
    }
    Q_EMIT timeout();
}
