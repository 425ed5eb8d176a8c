#pragma once

#include "core/BootClock.h"

#include <QObject>

class QTimer;

// A periodic timer with the semantics the call timers rely on: starting a
// running timer leaves its countdown alone, and an enabled timer with
// interval 0 never fires (a plain QTimer would fire on every loop pass).
//
// It also keeps the instant it was started on the boot clock, so a duration
// is read from the clock rather than counted in ticks: a late or missed
// tick then never shortens it. An interval longer than a second is measured
// on that clock too, in steps of at most a second, so a stall or a suspend
// delays its tick by at most a step.
class ChannelTimer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChannelTimer)

public:
    // The longest a long interval waits before it looks at the clock again.
    static constexpr int kStepMs = 1000;

    explicit ChannelTimer(const QString &name, int interval, BootClock::Now clock = {},
                          QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_enabled; }
    int interval() const { return m_interval; }
    // A new interval on an enabled timer starts a fresh countdown; the
    // instant it was started stays.
    void setInterval(int milliseconds);

    // Milliseconds on the clock since start(); 0 while stopped.
    qint64 elapsedMs() const;

Q_SIGNALS:
    void timeout();

private:
    void arm();
    void onTimeout();

    QTimer *m_timer;
    BootClock::Now m_clock;
    int m_interval;
    bool m_enabled = false;
    qint64 m_startedMs = 0;
    qint64 m_dueMs = 0;
};
