/*
 * Turns each accepted alarm into a chime and, when the main window is hidden or minimised, into a
 * line queued in m_pending. The single-shot m_flush timer or a direct call sends the queue as one
 * notification. Notifications are spaced at least kMinGapMs apart, counted from m_lastShown.
 * Nothing is queued while no notifier is set.
 */
#include "app/AlarmAnnouncer.h"

#include "monitor/AlarmSound.h"

#include <QTimer>
#include <QWidget>

AlarmAnnouncer::AlarmAnnouncer(QWidget *window, AlarmSound *sound, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_sound(sound)
    , m_flush(new QTimer(this))
{
    m_flush->setSingleShot(true);
    connect(m_flush, &QTimer::timeout, this, &AlarmAnnouncer::flush);
}

QString AlarmAnnouncer::title()
{
    return QStringLiteral("Vorlan Supervisor");
}

QString AlarmAnnouncer::lineFor(int channel, Kind kind)
{
    switch (kind) {
    case Kind::OverTime:
        return QStringLiteral("Canal %1: tempo máximo de ligação excedido.").arg(channel);
    case Kind::Idle:
        return QStringLiteral("Canal %1: tempo ocioso excedido.").arg(channel);
    case Kind::AgentCall:
        return QStringLiteral("Canal %1: o usuário está chamando.").arg(channel);
    }
    return {};
}

bool AlarmAnnouncer::windowAway() const
{
    return !m_window->isVisible() || m_window->isMinimized();
}

void AlarmAnnouncer::announce(int channel, Kind kind)
{
    // A filtered-out channel gets neither chime nor notification.
    if (m_accepts && !m_accepts(channel))
        return;
    if (m_sound)
        m_sound->play();
    if (!windowAway() || !m_notifier)
        return;
    m_pending.append(lineFor(channel, kind));
    // A flush is already scheduled and will carry this line too.
    if (m_flush->isActive())
        return;
    // With no notification shown yet, the full gap counts as passed, so the first one goes at
    // once. Example: last shown 500 ms ago, so the timer is started for 1500 ms.
    const qint64 since = m_lastShown.isValid() ? m_lastShown.elapsed() : kMinGapMs;
    if (since >= kMinGapMs)
        flush();
    else
        m_flush->start(int(kMinGapMs - since));
}

void AlarmAnnouncer::flush()
{
    if (m_pending.isEmpty())
        return;
    // Example: with 8 lines pending, 5 are shown, then "e mais 3 alarmes.".
    QStringList lines = m_pending.mid(0, kMaxLines);
    if (m_pending.size() > kMaxLines)
        lines.append(QStringLiteral("e mais %1 alarmes.").arg(m_pending.size() - kMaxLines));
    m_pending.clear();
    m_lastShown.start();
    m_notifier(title(), lines.join(QLatin1Char('\n')));
}
