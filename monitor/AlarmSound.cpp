/*
 * Rate-limits the alarm chime on a steady millisecond clock: the one set by setClock when there is
 * one, else a process-wide elapsed timer started on first use.
 */
#include "monitor/AlarmSound.h"

#include <QElapsedTimer>
#include <QSoundEffect>

namespace {
qint64 steadyMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
} // namespace

QUrl AlarmSound::defaultSource()
{
    return QUrl(QStringLiteral("qrc:/vorlan/sounds/alarme.wav"));
}

AlarmSound::AlarmSound(QObject *parent)
    : QObject(parent)
    , m_effect(new QSoundEffect(this))
{
    m_effect->setObjectName(QStringLiteral("SomAlarme"));
    // Loaded now, so the first alarm does not wait for the file.
    m_effect->setSource(defaultSource());
}

void AlarmSound::setSource(const QUrl &source)
{
    m_effect->setSource(source);
}

qint64 AlarmSound::now() const
{
    return m_clock ? m_clock() : steadyMs();
}

bool AlarmSound::play()
{
    if (!m_enabled)
        return false;
    const qint64 at = now();
    // m_playedOnce lets the first chime through whatever the clock reads; after that, a play 1500
    // ms after the last one is refused, and a refused play leaves m_last unchanged.
    if (m_playedOnce && at - m_last < kMinGapMs)
        return false;
    m_playedOnce = true;
    m_last = at;
    ++m_played;
    m_effect->play();
    Q_EMIT played();
    return true;
}
